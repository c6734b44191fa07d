/*
 * Keeps, for the quotes of a QuoteIndex, the cars and customers they name, so that fields can
 * offer known names, a customer's cars and a car's plate. Each trusted entry with a header is
 * filed under its folded car and customer keys, in maps ordered by its Place (number key, date,
 * sequence). Drop and Take change those maps, and Settle then rebuilds the Car and Customer
 * summaries of just the keys they touched. The weights count from the newest date, so a change of
 * that date resettles everything. Follow keeps the whole in step with the index's signals.
 */
#include "quotes/known_details.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace quotes {

namespace {

// Names in Russian collation order, with case ignored, so "абв" and "Абв" sit together and
// Cyrillic letters sort by the alphabet rather than by code point.
QStringList Sorted(QStringList names) {
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

// A quote's weight in the ranking: 1 on the day of the book's newest quote (`newest`), halving every
// kHalfLifeDays before it; none for a quote without a date.
double WeightOf(const QDate& date, const QDate& newest) {
    if (!date.isValid() || !newest.isValid())
        return 0;
    // A date after `newest` counts as 0 days and so weighs 1; a quote kHalfLifeDays before it
    // weighs 0.5, and one twice that far back weighs 0.25.
    const double days = std::max<qint64>(0, date.daysTo(newest));
    return std::exp2(-days / KnownDetails::kHalfLifeDays);
}

// How `key` (a Key) holds `typed` (a Key): 0 at its start, 1 at the start of a later word, 2 only
// inside a word; none when it does not hold it.
std::optional<int> MatchOf(const QString& key, const QString& typed) {
    if (typed.isEmpty())
        return 0;
    int best = -1;
    // Each occurrence of `typed` is tried, and the best kind wins. With key "иван петров", "пет"
    // is found after a space and gives 1, while "ван" is found after "и" and gives 2. indexOf is
    // case-sensitive here, since both strings are already folded by Key.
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
    // Typed text is folded the same way the map's keys were, so matching compares like with like.
    const QString folded = KnownDetails::Key(typed);
    std::vector<Candidate> candidates;
    for (const auto& [key, item] : known)
        if (const std::optional<int> match = MatchOf(key, folded))
            candidates.push_back({preferred(key), *match, &item});
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Order: preferred names first, then the better match kind, then the heavier weight, then the
    // greater latest Place, and last the collated name, so that equal candidates still come out in
    // a fixed order.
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
    // Whitespace is collapsed before folding, so "Иван  Петров " and "Иван Петров" share one key.
    return SearchFolded(name.simplified());
}

KnownDetails::KnownDetails(const QuoteIndex& index) {
    std::set<QString> cars;
    std::set<QString> customers;
    for (const QuoteEntry& entry : index.Entries())
        Take(entry, m_nextSequence++, cars, customers);
    // m_newest must be set before SettleAll, because every weight is counted from it.
    m_newest = m_dates.empty() ? QDate() : *m_dates.rbegin();
    SettleAll();
}

void KnownDetails::Take(const QuoteEntry& entry, std::uint64_t sequence, std::set<QString>& cars,
                        std::set<QString>& customers) {
    // The sequence is recorded even for an entry that is skipped, so that a later Learn of the
    // same file reuses its place.
    m_sequence[entry.file] = sequence;
    if (!entry.Trusted() || !entry.HeaderPresent())
        return;
    const QString car = entry.Car().toString().simplified();
    const QString customer = entry.Customer().toString().simplified();
    // The Place orders a key's quotes by number key, then date, then sequence. Its greatest
    // element is what SettleCar and SettleCustomer treat as the latest.
    const Place place{entry.NumberKey(), entry.Date(), sequence};
    Entry known{place, Key(car), Key(customer)};
    const Told told{entry.file,
                    entry.Number().toString(),
                    car,
                    customer,
                    entry.Phone().trimmed().toString(),
                    entry.Plate().trimmed().toString(),
                    entry.Date(),
                    known.car};
    if (!known.car.isEmpty()) {
        m_carQuotes[known.car].emplace(place, told);
        cars.insert(known.car);
    }
    if (!known.customer.isEmpty()) {
        m_customerQuotes[known.customer].emplace(place, told);
        customers.insert(known.customer);
    }
    // Counts how many quotes pair this car with this customer; Drop lowers the count and erases
    // the pair at zero.
    if (!known.car.isEmpty() && !known.customer.isEmpty())
        ++m_carCustomers[known.car][known.customer];
    if (entry.Date().isValid())
        m_dates.insert(entry.Date());
    m_entries.emplace(entry.file, std::move(known));
}

// Undoes what Take recorded for `file` and adds each key it touched to `cars` or `customers`, so
// that Settle refreshes them. A file with no entry changes nothing.
void KnownDetails::Drop(const QString& file, std::set<QString>& cars, std::set<QString>& customers) {
    const auto it = m_entries.find(file);
    if (it == m_entries.end())
        return;
    const Entry& known = it->second;
    for (auto [quotes, key, keys] : {std::tuple{&m_carQuotes, &known.car, &cars},
                                     std::tuple{&m_customerQuotes, &known.customer, &customers}}) {
        if (key->isEmpty())
            continue;
        const auto of = quotes->find(*key);
        if (of == quotes->end())
            continue;
        of->second.erase(known.place);
        keys->insert(*key);
    }
    if (!known.car.isEmpty() && !known.customer.isEmpty()) {
        const auto of = m_carCustomers.find(known.car);
        if (of != m_carCustomers.end()) {
            const auto count = of->second.find(known.customer);
            if (count != of->second.end() && --count->second == 0)
                of->second.erase(count);
            if (of->second.empty())
                m_carCustomers.erase(of);
        }
    }
    // Removes one element found for the quote's date, mirroring the insert in Take.
    if (const QDate date = std::get<QDate>(known.place); date.isValid())
        if (const auto at = m_dates.find(date); at != m_dates.end())
            m_dates.erase(at);
    m_entries.erase(it);
}

void KnownDetails::Learn(const QuoteEntry& entry) {
    std::set<QString> cars;
    std::set<QString> customers;
    const auto known = m_sequence.find(entry.file);
    // A file already seen keeps its old sequence, so its Place, and its order among equal number
    // keys and dates, stays the same across edits.
    const std::uint64_t sequence = known == m_sequence.end() ? m_nextSequence++ : known->second;
    // Drop must come before Take: otherwise the old Place would stay in the key maps next to the
    // new one.
    Drop(entry.file, cars, customers);
    Take(entry, sequence, cars, customers);
    Settle(cars, customers);
}

// A batch gathers every touched key first and settles once, so a name shared by many added quotes
// is worked out a single time.
void KnownDetails::Learn(const std::vector<const QuoteEntry*>& entries) {
    std::set<QString> cars;
    std::set<QString> customers;
    for (const QuoteEntry* entry : entries) {
        const auto known = m_sequence.find(entry->file);
        const std::uint64_t sequence = known == m_sequence.end() ? m_nextSequence++ : known->second;
        Drop(entry->file, cars, customers);
        Take(*entry, sequence, cars, customers);
    }
    Settle(cars, customers);
}

void KnownDetails::Forget(const QString& file) {
    std::set<QString> cars;
    std::set<QString> customers;
    Drop(file, cars, customers);
    // Only a forgotten file loses its sequence; a relearned one keeps it.
    m_sequence.erase(file);
    Settle(cars, customers);
}

void KnownDetails::Settle(const std::set<QString>& cars, const std::set<QString>& customers) {
    const QDate newest = m_dates.empty() ? QDate() : *m_dates.rbegin();
    // A new newest date changes every weight, so a partial settle would leave stale weights on
    // untouched names.
    if (newest != m_newest) {
        // Every weight counts from the newest quote.
        m_newest = newest;
        SettleAll();
        return;
    }
    // Only the names the change touched: a look at every name would cost as much as learning anew.
    for (const QString& key : cars) {
        SettleCar(key);
        // An emptied list is erased only after SettleCar, which also needs to see it empty so that
        // it drops the summary from m_cars.
        if (const auto it = m_carQuotes.find(key); it != m_carQuotes.end() && it->second.empty())
            m_carQuotes.erase(it);
    }
    for (const QString& key : customers) {
        SettleCustomer(key);
        if (const auto it = m_customerQuotes.find(key); it != m_customerQuotes.end() && it->second.empty())
            m_customerQuotes.erase(it);
    }
}

void KnownDetails::SettleAll() {
    for (const auto& [key, told] : m_carQuotes)
        SettleCar(key);
    for (const auto& [key, told] : m_customerQuotes)
        SettleCustomer(key);
    std::erase_if(m_carQuotes, [](const auto& item) { return item.second.empty(); });
    std::erase_if(m_customerQuotes, [](const auto& item) { return item.second.empty(); });
}

// A car's and a customer's details as its quotes give them, oldest first, so that a later quote's
// spelling, phone and plate win.
void KnownDetails::SettleCar(const QString& key) {
    const auto quotes = m_carQuotes.find(key);
    if (quotes == m_carQuotes.end() || quotes->second.empty()) {
        m_cars.erase(key);
        return;
    }
    Car car;
    // The weight is the sum over the car's quotes. Two quotes on the newest day give 2, and quotes
    // without a date add nothing.
    for (const auto& [place, told] : quotes->second)
        car.weight += WeightOf(told.date, m_newest);
    // Customers are listed only while their pair count is above zero, because Drop erases a pair
    // when its count reaches zero.
    if (const auto customers = m_carCustomers.find(key); customers != m_carCustomers.end())
        for (const auto& [customer, count] : customers->second)
            car.customers.insert(car.customers.end(), customer); // in order: each at the end
    // The greatest Place supplies the shown spelling and the latest file and number.
    const auto& [place, latest] = *quotes->second.rbegin();
    car.name = latest.car;
    car.latestFile = latest.file;
    car.latestNumber = latest.number;
    car.latest = place;
    m_cars[key] = std::move(car);
}

void KnownDetails::SettleCustomer(const QString& key) {
    const auto quotes = m_customerQuotes.find(key);
    if (quotes == m_customerQuotes.end() || quotes->second.empty()) {
        m_customers.erase(key);
        return;
    }
    Customer customer;
    // Quotes run from the smallest Place to the greatest, so a later non-empty phone or plate
    // overwrites an earlier one. Plates are kept under the car key, which PlateOf looks up after
    // folding.
    for (const auto& [place, told] : quotes->second) {
        customer.weight += WeightOf(told.date, m_newest);
        const QString& car = told.carKey;
        if (!car.isEmpty())
            customer.cars.insert(car);
        if (!told.phone.isEmpty())
            customer.phone = told.phone;
        if (!car.isEmpty() && !told.plate.isEmpty())
            customer.plates[car] = told.plate;
    }
    const auto& [place, latest] = *quotes->second.rbegin();
    customer.name = latest.customer;
    customer.latest = place;
    m_customers[key] = std::move(customer);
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
    // Customers already paired with the named car come first; an unknown car prefers none.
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
    // The car name is folded, so any spacing or case of a known car finds its plate.
    const auto it = known->plates.find(Key(car));
    return it == known->plates.end() ? QString() : it->second;
}

void Follow(const QuoteIndex& index, KnownDetails& known, QObject* context) {
    // Holds the range announced before an insertion. It is shared by the two lambdas so that
    // entriesAdded reads the entries once they exist.
    const auto adding = std::make_shared<std::pair<int, int>>(0, -1); // the entries being added
    QObject::connect(&index, &QuoteIndex::entriesAboutToBeAdded, context, [adding](int first, int last) {
        *adding = {first, last};
    });
    QObject::connect(&index, &QuoteIndex::entriesAdded, context, [adding, &index, &known] {
        // A batch of the book's reading at once: each car and customer worked out once for all of it.
        std::vector<const QuoteEntry*> added;
        // The range {0, -1} adds nothing, so entriesAdded without an announced range learns no
        // entries.
        for (int i = adding->first; i <= adding->second; ++i)
            added.push_back(&index.Entries()[static_cast<std::size_t>(i)]);
        known.Learn(added);
        *adding = {0, -1};
    });
    QObject::connect(&index, &QuoteIndex::entriesAboutToBeRemoved, context,
                     [&index, &known](int first, int last) {
                         // This runs before removal, while the entries are still in the index and
                         // their file names can be read.
                         for (int i = first; i <= last; ++i)
                             known.Forget(index.Entries()[static_cast<std::size_t>(i)].file);
                     });
    QObject::connect(&index, &QuoteIndex::entryChanged, context, [&index, &known](int at) {
        // An edited entry is relearned in place: Learn keeps its sequence and replaces its old
        // Place.
        known.Learn(index.Entries()[static_cast<std::size_t>(at)]);
    });
}

} // namespace quotes
