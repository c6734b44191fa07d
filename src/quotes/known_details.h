#pragma once
// What the quote book knows of the workshop's cars and customers, for the details dialog: the cars'
// names as the workshop typed them, each with its latest quote (whose dimensions a new quote of the
// same car may take), and the customers' names with their latest phone and the plate of each of their
// cars. Only quotes that can be trusted count; a name is known whatever its letter case, blanks and
// «ё» or «е». Nothing is invented: a car is known only from the book.
//
// Completions come best first, so that the first one offered is the likeliest: a customer who had the
// car already typed (a car the customer already typed had), then a name that starts with the text
// typed, then one with a word that starts with it, then one that only holds it; among equals the one
// quoted more often and more recently. How often and how recently weigh together: each quote counts
// by its age, halving every kHalfLifeDays, counted back from the book's newest quote (not from today,
// so that a book read again, or a test, ranks the same).
//
// What is known follows the book entry by entry (Learn, Forget), as its list tells each change: only
// the cars and customers of the entry changed are worked out again, from their own quotes, just as
// reading the whole book would (all of them when the book's newest date moved, since every weight
// counts from it).

#include <QString>
#include <QStringList>

#include <QDate>

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quotes/quote_index.h"

namespace quotes {

class KnownDetails {
  public:
    // A quote's age counted in halves of its weight for the ranking.
    static constexpr double kHalfLifeDays = 90;
    // A quote's place in time: by number (year, count), then by date, then in the book's order.
    using Place = std::tuple<std::pair<int, qint64>, QDate, std::uint64_t>;

    struct Car {
        QString name;       // as its latest quote spells it
        QString latestFile; // its latest quote (by number, then date)
        QString latestNumber;
        std::set<QString> customers; // the customers who had it (by Key)
        double weight = 0;           // its quotes, each by its age
        Place latest{};              // the place of its latest quote in time (higher: later)
    };
    struct Customer {
        QString name;                      // as the latest quote spells it
        QString phone;                     // the latest quote's that gives one
        std::map<QString, QString> plates; // the latest plate per car (by Key)
        std::set<QString> cars;            // the cars the customer had (by Key)
        double weight = 0;
        Place latest{};
    };

    KnownDetails() = default;
    // What the entries of `index` tell.
    explicit KnownDetails(const QuoteIndex& index);

    // `entry` was added to the book (at its end) or changed in its place.
    void Learn(const QuoteEntry& entry);
    // `entries` were added to the book, in this order: learnt as one change, each name worked out once.
    void Learn(const std::vector<const QuoteEntry*>& entries);
    // The quote `file` left the book.
    void Forget(const QString& file);

    // The names, in Russian order, for completion.
    QStringList CarNames() const;
    QStringList CustomerNames() const;
    // The names that hold `typed` (letter case, «ё» and blanks aside), best first as above; all names,
    // best first, for an empty text. `car` (`customer`) is what the other field holds.
    QStringList CustomerCompletions(const QString& typed, const QString& car = {}) const;
    QStringList CarCompletions(const QString& typed, const QString& customer = {}) const;
    const Car* FindCar(const QString& name) const;
    const Customer* FindCustomer(const QString& name) const;
    // The plate `customer` had for `car`; empty when none is known.
    QString PlateOf(const QString& customer, const QString& car) const;

    // How names are told apart: letter case, «ё» and blanks aside.
    static QString Key(const QString& name);

  private:
    // What a trusted quote tells, by its place in time.
    struct Told {
        QString file;
        QString number;
        QString car;
        QString customer;
        QString phone;
        QString plate;
        QDate date;
        QString carKey; // Key(car)
    };
    struct Entry {
        Place place;
        QString car;      // Key of its car
        QString customer; // Key of its customer
    };
    // Takes `entry` in at `sequence` in the book's order, without working anything out yet; the keys
    // whose names it touches are added to `cars` and `customers`.
    void Take(const QuoteEntry& entry, std::uint64_t sequence, std::set<QString>& cars,
              std::set<QString>& customers);
    // Drops the quote `file`, noting the keys it touched.
    void Drop(const QString& file, std::set<QString>& cars, std::set<QString>& customers);
    // Works out again the cars and customers of `cars` and `customers` (all of them when the newest
    // date moved since they were worked out).
    void Settle(const std::set<QString>& cars, const std::set<QString>& customers);
    // Every name worked out again (the newest date, which every weight counts from, moved).
    void SettleAll();
    void SettleCar(const QString& key);
    void SettleCustomer(const QString& key);

    std::unordered_map<QString, Entry> m_entries;          // the trusted quotes by file
    std::unordered_map<QString, std::uint64_t> m_sequence; // every entry's place in the book's order
    std::uint64_t m_nextSequence = 0;
    std::map<QString, std::map<Place, Told>> m_carQuotes;      // by Key of the car
    std::map<QString, std::map<Place, Told>> m_customerQuotes; // by Key of the customer
    // By Key of the car: the Keys of its customers, each with how many of the car's quotes name it, so
    // that a car of thousands of quotes is worked out again without going through their names.
    std::map<QString, std::map<QString, int>> m_carCustomers;
    std::multiset<QDate> m_dates; // of the quotes that have one
    QDate m_newest;               // as the weights were worked out
    std::map<QString, Car> m_cars;
    std::map<QString, Customer> m_customers;
};

// Keeps `known` (learnt from `index`) following the entries of `index`, change by change, for as long
// as `context` lives.
void Follow(const QuoteIndex& index, KnownDetails& known, QObject* context);

} // namespace quotes
