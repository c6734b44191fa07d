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

#include <QString>
#include <QStringList>

#include <map>
#include <set>

#include "quotes/quote_index.h"

namespace quotes {

class KnownDetails {
  public:
    // A quote's age counted in halves of its weight for the ranking.
    static constexpr double kHalfLifeDays = 90;

    struct Car {
        QString name;       // as its latest quote spells it
        QString latestFile; // its latest quote (by number, then date)
        QString latestNumber;
        std::set<QString> customers; // the customers who had it (by Key)
        double weight = 0;           // its quotes, each by its age
        std::size_t latest = 0;      // the place of its latest quote in time (higher: later)
    };
    struct Customer {
        QString name;                      // as the latest quote spells it
        QString phone;                     // the latest quote's that gives one
        std::map<QString, QString> plates; // the latest plate per car (by Key)
        std::set<QString> cars;            // the cars the customer had (by Key)
        double weight = 0;
        std::size_t latest = 0;
    };

    KnownDetails() = default;
    // What the entries of `index` tell.
    explicit KnownDetails(const QuoteIndex& index);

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
    std::map<QString, Car> m_cars;
    std::map<QString, Customer> m_customers;
};

} // namespace quotes
