// What the book knows of its customers and cars, for the save dialog's completion: the likeliest name
// first. A customer of the car typed comes first; a name that starts with the text typed comes before
// one with a later word starting with it, and that before one holding it inside a word; among equals,
// the one quoted more often and more recently.

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quotes/known_details.h"
#include "quotes/quote_index.h"
#include "support/sample_quote.h"

namespace {

struct Sample {
    int count;
    const char* customer;
    const char* car;
    QDate date;
};

// Алексеев Иван: three quotes of late; Иванова Анна: two of late; Иванов Пётр: one, long ago;
// Сиваков Олег: one, the newest.
const Sample kBook[] = {
    {1, "Алексеев Иван", "Kia Rio", QDate(2026, 11, 1)},
    {2, "Алексеев Иван", "Kia Rio", QDate(2026, 11, 20)},
    {3, "Алексеев Иван", "Kia Rio", QDate(2026, 12, 10)},
    {4, "Иванов Пётр", "Лада Веста", QDate(2026, 3, 1)},
    {5, "Иванова Анна", "Лада Веста", QDate(2026, 12, 1)},
    {6, "Иванова Анна", "Skoda Octavia", QDate(2026, 12, 12)},
    {7, "Сиваков Олег", "Лада Веста", QDate(2026, 12, 13)},
};

class KnownDetailsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        for (const Sample& sample : kBook) {
            testsupport::SampleCar car;
            car.number = QStringLiteral("2026-%1").arg(sample.count, 3, 10, QLatin1Char('0'));
            car.customer = QString::fromUtf8(sample.customer);
            car.car = QString::fromUtf8(sample.car);
            car.date = sample.date;
            testsupport::WriteSampleQuote(m_folder.path(), car);
        }
        m_index.Refresh();
        m_index.WaitUntilRead();
        ASSERT_EQ(m_index.Entries().size(), std::size(kBook));
        m_known = quotes::KnownDetails(m_index);
    }

    QTemporaryDir m_folder;
    quotes::QuoteIndex m_index{m_folder.path()};
    quotes::KnownDetails m_known;
};

struct Case {
    const char* name;
    const char* typed;
    const char* other; // what the other field holds: the car for a customer, the customer for a car
    std::vector<const char*> expected;
};

QStringList Texts(const std::vector<const char*>& texts) {
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

TEST_F(KnownDetailsTest, CustomersComeLikeliestFirst) {
    const Case cases[] = {
        {"a name that starts with the text before a later word, and that before the inside of a word",
         "ив",
         "",
         {"Иванова Анна", "Иванов Пётр", "Алексеев Иван", "Сиваков Олег"}},
        {"letter case and blanks aside",
         " ИВ ",
         "",
         {"Иванова Анна", "Иванов Пётр", "Алексеев Иван", "Сиваков Олег"}},
        {"the customer of the car typed first",
         "ив",
         "kia  RIO",
         {"Алексеев Иван", "Иванова Анна", "Иванов Пётр", "Сиваков Олег"}},
        {"the car's customers first, each ranked as ever",
         "ив",
         "Лада Веста",
         {"Иванова Анна", "Иванов Пётр", "Сиваков Олег", "Алексеев Иван"}},
        {"a car nobody had changes nothing",
         "иван",
         "Газель",
         {"Иванова Анна", "Иванов Пётр", "Алексеев Иван"}},
        {"ё as е", "петр", "", {"Иванов Пётр"}},
        {"nothing typed: more often and more recently first",
         "",
         "",
         {"Алексеев Иван", "Иванова Анна", "Сиваков Олег", "Иванов Пётр"}},
        {"nothing holds it", "жук", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_known.CustomerCompletions(QString::fromUtf8(c.typed), QString::fromUtf8(c.other)),
                  Texts(c.expected))
            << c.name;
}

TEST_F(KnownDetailsTest, CarsComeLikeliestFirst) {
    const Case cases[] = {
        {"a later word's start before the inside of a word", "o", "", {"Skoda Octavia", "Kia Rio"}},
        {"the cars of the customer typed first", "o", "Алексеев Иван", {"Kia Rio", "Skoda Octavia"}},
        {"nothing typed: more often and more recently first",
         "",
         "",
         {"Kia Rio", "Лада Веста", "Skoda Octavia"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_known.CarCompletions(QString::fromUtf8(c.typed), QString::fromUtf8(c.other)),
                  Texts(c.expected))
            << c.name;
}

} // namespace
