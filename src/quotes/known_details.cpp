#include "quotes/known_details.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace quotes {

namespace {

// The order of quotes in time: by number (year, count), then by date.
auto Age(const QuoteEntry& entry) {
    return std::make_tuple(entry.numberKey, entry.header.date);
}

QStringList Sorted(QStringList names) {
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

// A quote's weight in the ranking: 1 on the day of the book's newest quote (`newest`), halving every
// kHalfLifeDays before it; none for a quote without a date.
double WeightOf(const QuoteEntry& entry, const QDate& newest) {
    if (!entry.header.date.isValid() || !newest.isValid())
        return 0;
    const double days = std::max<qint64>(0, entry.header.date.daysTo(newest));
    return std::exp2(-days / KnownDetails::kHalfLifeDays);
}

// How `key` (a Key) holds `typed` (a Key): 0 at its start, 1 at the start of a later word, 2 only
// inside a word; none when it does not hold it.
std::optional<int> MatchOf(const QString& key, const QString& typed) {
    if (typed.isEmpty())
        return 0;
    int best = -1;
    for (qsizetype at = key.indexOf(typed); at >= 0; at = key.indexOf(typed, at + 1)) {
        const int match = at == 0 ? 0 : key.at(at - 1).isLetterOrNumber() ? 2 : 1;
        if (best < 0 || match < best)
            best = match;
    }
    return best < 0 ? std::nullopt : std::optional<int>(best);
}

// The names of `known` (Car or Customer by Key) holding `typed`, best first; `preferred` says which
// come before all others.
template <class Known, class Preferred>
QStringList Ranked(const std::map<QString, Known>& known, const QString& typed, Preferred preferred) {
    struct Candidate {
        bool preferred;
        int match;
        const Known* item;
    };
    const QString folded = KnownDetails::Key(typed);
    std::vector<Candidate> candidates;
    for (const auto& [key, item] : known)
        if (const std::optional<int> match = MatchOf(key, folded))
            candidates.push_back({preferred(key), *match, &item});
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(candidates.begin(), candidates.end(), [&collator](const Candidate& a, const Candidate& b) {
        if (a.preferred != b.preferred)
            return a.preferred;
        if (a.match != b.match)
            return a.match < b.match;
        if (a.item->weight != b.item->weight)
            return a.item->weight > b.item->weight;
        if (a.item->latest != b.item->latest)
            return a.item->latest > b.item->latest;
        return collator.compare(a.item->name, b.item->name) < 0;
    });
    QStringList names;
    for (const Candidate& candidate : candidates)
        names << candidate.item->name;
    return names;
}

} // namespace

QString KnownDetails::Key(const QString& name) {
    return SearchFolded(name.simplified());
}

KnownDetails::KnownDetails(const QuoteIndex& index) {
    // Oldest first, so that a later quote's spelling, phone and plate win.
    std::vector<const QuoteEntry*> entries;
    for (const QuoteEntry& entry : index.Entries())
        if (entry.Trusted() && entry.header.present)
            entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QuoteEntry* a, const QuoteEntry* b) { return Age(*a) < Age(*b); });
    QDate newest;
    for (const QuoteEntry* entry : entries)
        if (entry->header.date.isValid() && (!newest.isValid() || entry->header.date > newest))
            newest = entry->header.date;
    std::size_t place = 0;
    for (const QuoteEntry* entry : entries) {
        const storage::QuoteHeader& h = entry->header;
        const double weight = WeightOf(*entry, newest);
        ++place;
        const QString car = Key(h.car);
        const QString customer = Key(h.customer);
        if (!car.isEmpty()) {
            Car& known = m_cars[car];
            known.name = h.car.simplified();
            known.latestFile = entry->file;
            known.latestNumber = h.number;
            known.weight += weight;
            known.latest = place;
            if (!customer.isEmpty())
                known.customers.insert(customer);
        }
        if (customer.isEmpty())
            continue;
        Customer& known = m_customers[customer];
        known.name = h.customer.simplified();
        known.weight += weight;
        known.latest = place;
        if (!car.isEmpty())
            known.cars.insert(car);
        if (!h.phone.trimmed().isEmpty())
            known.phone = h.phone.trimmed();
        if (!car.isEmpty() && !h.plate.trimmed().isEmpty())
            known.plates[car] = h.plate.trimmed();
    }
}

QStringList KnownDetails::CarNames() const {
    QStringList names;
    for (const auto& [key, car] : m_cars)
        names << car.name;
    return Sorted(names);
}

QStringList KnownDetails::CustomerNames() const {
    QStringList names;
    for (const auto& [key, customer] : m_customers)
        names << customer.name;
    return Sorted(names);
}

QStringList KnownDetails::CustomerCompletions(const QString& typed, const QString& car) const {
    const Car* known = FindCar(car);
    return Ranked(m_customers, typed, [known](const QString& key) {
        return known != nullptr && known->customers.count(key) > 0;
    });
}

QStringList KnownDetails::CarCompletions(const QString& typed, const QString& customer) const {
    const Customer* known = FindCustomer(customer);
    return Ranked(m_cars, typed,
                  [known](const QString& key) { return known != nullptr && known->cars.count(key) > 0; });
}

const KnownDetails::Car* KnownDetails::FindCar(const QString& name) const {
    const auto it = m_cars.find(Key(name));
    return it == m_cars.end() ? nullptr : &it->second;
}

const KnownDetails::Customer* KnownDetails::FindCustomer(const QString& name) const {
    const auto it = m_customers.find(Key(name));
    return it == m_customers.end() ? nullptr : &it->second;
}

QString KnownDetails::PlateOf(const QString& customer, const QString& car) const {
    const Customer* known = FindCustomer(customer);
    if (known == nullptr)
        return {};
    const auto it = known->plates.find(Key(car));
    return it == known->plates.end() ? QString() : it->second;
}

} // namespace quotes
