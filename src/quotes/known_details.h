#pragma once
// What the quote book knows of the workshop's cars and customers, for the details dialog: the cars'
// names as the workshop typed them, each with its latest quote (whose dimensions a new quote of the
// same car may take), and the customers' names with their latest phone and the plate of each of their
// cars. Only quotes that can be trusted count; a name is known whatever its letter case, blanks and
// «ё» or «е». Nothing is invented: a car is known only from the book.

#include <QString>
#include <QStringList>

#include <map>

#include "quotes/quote_index.h"

namespace quotes {

class KnownDetails {
  public:
    struct Car {
        QString name;       // as its latest quote spells it
        QString latestFile; // its latest quote (by number, then date)
        QString latestNumber;
    };
    struct Customer {
        QString name;                      // as the latest quote spells it
        QString phone;                     // the latest quote's that gives one
        std::map<QString, QString> plates; // the latest plate per car (by Key)
    };

    KnownDetails() = default;
    // What the entries of `index` tell.
    explicit KnownDetails(const QuoteIndex& index);

    // The names, in Russian order, for completion.
    QStringList CarNames() const;
    QStringList CustomerNames() const;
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
