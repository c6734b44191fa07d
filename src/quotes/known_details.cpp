#include "quotes/known_details.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <tuple>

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
    for (const QuoteEntry* entry : entries) {
        const storage::QuoteHeader& h = entry->header;
        const QString car = Key(h.car);
        if (!car.isEmpty())
            m_cars[car] = Car{h.car.simplified(), entry->file, h.number};
        const QString customer = Key(h.customer);
        if (customer.isEmpty())
            continue;
        Customer& known = m_customers[customer];
        known.name = h.customer.simplified();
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
