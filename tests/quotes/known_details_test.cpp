// What the book knows of its customers and cars, for the save dialog's completion: the likeliest name
// first. A customer of the car typed comes first; a name that starts with the text typed comes before
// one with a later word starting with it, and that before one holding it inside a word; among equals,
// the one quoted more often and more recently.

#include <QDate>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "quotes/known_details.h"
#include "quotes/quote_index.h"
#include "storage/file_write.h"
#include "storage/quote_file.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"

namespace {

// `count` gives the quote number, for example 7 as "2026-007".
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
        // Refresh starts reading the folder; Entries is only complete after WaitUntilRead.
        m_index.Refresh();
        m_index.WaitUntilRead();
        ASSERT_EQ(m_index.Entries().size(), std::size(kBook));
        m_known = quotes::KnownDetails(m_index);
    }

    // Members are built in declaration order: `m_cache` before the environment variable that names
    // its path, and `m_folder` before the index that takes its path.
    QTemporaryDir m_cache; // the index's cache between runs
    // XDG_CACHE_HOME points into `m_cache` while the fixture lives, so the index's cache is
    // written there.
    testsupport::ScopedEnv m_cacheHome{"XDG_CACHE_HOME", m_cache.path().toUtf8()};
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
    // With "ив", the two Иванов names start with the text, «Алексеев Иван» has a later word
    // starting with it, and «Сиваков Олег» holds it inside a word. «Иванова Анна» (two quotes,
    // December) comes before «Иванов Пётр» (one, March).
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
    // Latin "o": «Skoda Octavia» has a later word starting with it, «Kia Rio» holds it inside
    // «Rio», and «Лада Веста» has none.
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

// Everything `known` offers: each name's details and every ranking, with any name in the other field.
QString Offered(const quotes::KnownDetails& known) {
    QStringList lines;
    const QStringList cars = known.CarNames();
    const QStringList customers = known.CustomerNames();
    for (const QString& name : cars) {
        const quotes::KnownDetails::Car* car = known.FindCar(name);
        lines << QStringLiteral("car %1 %2 %3 %4")
                     .arg(car->name, car->latestFile, car->latestNumber)
                     .arg(car->weight, 0, 'g', 17);
        for (const QString& customer : car->customers)
            lines << QStringLiteral("  customer ") + customer;
        lines << QStringLiteral("  ") + known.CustomerCompletions({}, name).join(QLatin1Char('|'));
    }
    for (const QString& name : customers) {
        const quotes::KnownDetails::Customer* customer = known.FindCustomer(name);
        lines << QStringLiteral("customer %1 %2 %3")
                     .arg(customer->name, customer->phone)
                     .arg(customer->weight, 0, 'g', 17);
        for (const auto& [car, plate] : customer->plates)
            lines << QStringLiteral("  plate %1 %2").arg(car, plate);
        for (const QString& car : customer->cars)
            lines << QStringLiteral("  car ") + car;
        lines << QStringLiteral("  ") + known.CarCompletions({}, name).join(QLatin1Char('|'));
    }
    for (const char* typed : {"", "ив", "o", "а"})
        lines << known.CustomerCompletions(QString::fromUtf8(typed)).join(QLatin1Char('|'))
              << known.CarCompletions(QString::fromUtf8(typed)).join(QLatin1Char('|'));
    return lines.join(QLatin1Char('\n'));
}

// The book changes (as another seat or this program changes it); what was learnt once and then
// followed entry by entry offers exactly what learning the whole book again does.
struct Change {
    const char* name;
    // Changes the book of `folder`, whose quote files are `files` (by number's count, from 1).
    std::function<void(const QString& folder, const std::vector<QString>& files, quotes::QuoteIndex& index)>
        make;
    // Gives the change's name in googletest's output.
    friend void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }
};

void SaveQuote(const QString& file, int count, const char* customer, const char* car, QDate date,
               const char* plate = "А123ВС 77") {
    testsupport::SampleCar sample;
    sample.number = QStringLiteral("2026-%1").arg(count, 3, 10, QLatin1Char('0'));
    sample.customer = QString::fromUtf8(customer);
    sample.car = QString::fromUtf8(car);
    sample.date = date;
    sample.plate = QString::fromUtf8(plate);
    // Each quote gets a phone of its own, so a customer's phone shows which quote is their latest.
    sample.phone = QStringLiteral("+7 900 %1").arg(count);
    storage::WriteQuote(file, testsupport::SampleQuote(sample));
}

QString NewFile(const QString& folder, int count) {
    return folder + QStringLiteral("/новый-%1.raschet").arg(count);
}

const Change kChanges[] = {
    {"NewestQuoteOfAKnownCustomer",
     [](const QString& folder, const std::vector<QString>&, quotes::QuoteIndex&) {
         // The lowercase name with a doubled space must join the known «Иванов Пётр», as letter
         // case, blanks and ё are set aside.
         SaveQuote(NewFile(folder, 8), 8, "иванов  петр", "Kia Rio", QDate(2026, 12, 20), "В456ОР 99");
     }},
    {"OlderQuoteOfANewCustomer",
     [](const QString& folder, const std::vector<QString>&, quotes::QuoteIndex&) {
         SaveQuote(NewFile(folder, 9), 9, "Петров Олег", "Газель", QDate(2026, 6, 1));
     }},
    {"QuoteDeleted", [](const QString&, const std::vector<QString>& files,
                        quotes::QuoteIndex&) { EXPECT_TRUE(QFile::remove(files[2])); }},
    {"NewestQuoteDeleted", [](const QString&, const std::vector<QString>& files,
                              quotes::QuoteIndex&) { EXPECT_TRUE(QFile::remove(files[6])); }},
    {"QuoteChangedInItsPlace",
     [](const QString&, const std::vector<QString>& files, quotes::QuoteIndex&) {
         SaveQuote(files[4], 5, "ИВАНОВА анна", "Kia  Rio", QDate(2026, 12, 2), "Е777КХ 50");
     }},
    {"QuoteDamaged", [](const QString&, const std::vector<QString>& files,
                        quotes::QuoteIndex&) { storage::ReplaceFile(files[1], "not a quote"); }},
    {"QuoteRenamedByTheProgram",
     [](const QString& folder, const std::vector<QString>& files, quotes::QuoteIndex& index) {
         const QString renamed = NewFile(folder, 7);
         EXPECT_TRUE(QFile::rename(files[6], renamed));
         // Unlike the other changes, the program itself tells the index of the rename, with the
         // new path first.
         index.Update(renamed, files[6]);
     }},
};

class FollowingTheBook : public KnownDetailsTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FollowingTheBook, OffersWhatLearningItAgainDoes) {
    // Files are matched to their numbers, so `files[i]` holds the quote counted i + 1: `files[6]`
    // is the newest, «Сиваков Олег».
    std::vector<QString> files;
    for (const Sample& sample : kBook)
        for (const quotes::QuoteEntry& entry : m_index.Entries())
            if (entry.Number() == QStringLiteral("2026-%1").arg(sample.count, 3, 10, QLatin1Char('0')))
                files.push_back(entry.file);
    ASSERT_EQ(files.size(), std::size(kBook));
    QObject context;
    // From here `m_known` follows `m_index` by its updates, with `context` living to the end of
    // the test.
    quotes::Follow(m_index, m_known, &context);
    const QString before = Offered(m_known);

    GetParam().make(m_folder.path(), files, m_index);
    // Look::Always makes the index look at the files again, not trust its cache.
    m_index.Refresh(quotes::QuoteIndex::Look::Always);
    m_index.WaitUntilRead();
    const QString relearnt = Offered(quotes::KnownDetails(m_index));
    // Each change must alter what is offered, or the comparison below would prove nothing.
    EXPECT_NE(relearnt, before) << "the change changes nothing known";
    // Compared as std::string so a failure prints both texts in full.
    EXPECT_EQ(Offered(m_known).toStdString(), relearnt.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Changes, FollowingTheBook, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
