// The workshop's details kept with the shop's lists: stored by one seat in the book's folder and read
// back by another (the logo's bytes too), beside the prices it leaves as they were; the seat's own file
// without the folder; texts that cannot be read give the field's default; the VAT inside a total and
// the date an estimate is valid to.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "model/shop_lists.h"
#include "model/workshop_details.h"
#include "storage/form_storage.h"
#include "storage/shop_lists_file.h"
#include "support/files.h"

namespace {

// Every field differs from the default, so a round trip that loses any field fails the comparison.
model::WorkshopDetails SampleDetails() {
    model::WorkshopDetails details;
    details.name = QStringLiteral("ИП Соколов А. В. «Тихий салон»");
    details.address = QStringLiteral("г. Казань, ул. Техническая, 12, бокс 4");
    details.phone = QStringLiteral("+7 (843) 200-10-20");
    details.email = QStringLiteral("tihiy-salon@example.ru");
    details.inn = QStringLiteral("165012345678");
    details.otherLines = {QStringLiteral("ОГРНИП 316169000012345"),
                          QStringLiteral("Р/с 40802810 в ПАО «Банк»")};
    // Bytes that are every value once, as a picture's may be.
    for (int i = 0; i < 256; ++i)
        details.logo.append(static_cast<char>(i));
    details.signer = QStringLiteral("Мастер Соколов А. В.");
    details.vat = model::VatMode::Included;
    details.vatRate = 20;
    details.validDays = 10;
    return details;
}

// Each test gets its own temporary directory; SetUp makes only the book's folder, and seat files
// sit beside it, outside the book.
class WorkshopDetailsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Book())); }
    QString Book() const { return m_dir.path() + QStringLiteral("/Расчёты"); }
    QString Seat(const char* name) const {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".ini");
    }
    QTemporaryDir m_dir;
};

// The group lands in the book's shared lists under "Workshop", and a seat with its own file reads
// equal details back, logo bytes included.
TEST_F(WorkshopDetailsTest, OneSeatStoresThemInTheBookAndAnotherReadsThem) {
    storage::FormStorage first(Seat("first"));
    model::ShopLists(Book(), first).StoreDetails(SampleDetails());
    EXPECT_TRUE(storage::ReadShopLists(Book())->contains(QStringLiteral("Workshop")));

    storage::FormStorage second(Seat("second"));
    EXPECT_EQ(model::ShopLists(Book(), second).Details(), SampleDetails());
}

// Storing details after a price row leaves row 0's price at 420.
TEST_F(WorkshopDetailsTest, StoringThemKeepsTheShopsPrices) {
    storage::FormStorage seat(Seat("first"));
    model::ShopLists lists(Book(), seat);
    prices::MaterialPrices row;
    row.PriceN = 420;
    lists.StoreRow(0, row, '.');
    lists.StoreDetails(SampleDetails());
    EXPECT_EQ(lists.Prices()[0].PriceN, 420);
    model::WorkshopDetails changed = SampleDetails();
    changed.otherLines.clear();
    changed.logo.clear();
    // The cleared lines and logo must not keep their old values.
    lists.StoreDetails(changed);
    EXPECT_EQ(lists.Details(), changed) << "the whole group is replaced";
}

// The book's path is never created, so details go to the seat file and a fresh storage on that
// file reads them back.
TEST_F(WorkshopDetailsTest, WithoutTheBooksFolderTheSeatsFileHoldsThem) {
    storage::FormStorage seat(Seat("first"));
    const QString noBook = m_dir.path() + QStringLiteral("/нет");
    model::ShopLists(noBook, seat).StoreDetails(SampleDetails());
    EXPECT_FALSE(QDir(noBook).exists());
    storage::FormStorage again(Seat("first"));
    EXPECT_EQ(model::ShopLists(noBook, again).Details(), SampleDetails());
}

// Details stored while the folder is missing are held by the seat; once the folder exists, Seed
// copies them into the book for other seats.
TEST_F(WorkshopDetailsTest, DetailsEnteredBeforeTheBookExistedSeedIt) {
    storage::FormStorage seat(Seat("first"));
    const QString later = m_dir.path() + QStringLiteral("/Позже");
    model::ShopLists(later, seat).StoreDetails(SampleDetails());
    ASSERT_TRUE(QDir().mkpath(later));
    EXPECT_TRUE(model::ShopLists(later, seat).Seed());
    storage::FormStorage second(Seat("second"));
    EXPECT_EQ(model::ShopLists(later, second).Details(), SampleDetails());

    // The folder's own details are kept: a seat with others seeds nothing over them.
    model::WorkshopDetails other = SampleDetails();
    other.name = QStringLiteral("Другая мастерская");
    storage::FormStorage third(Seat("third"));
    model::ShopLists(m_dir.path() + QStringLiteral("/нет"), third).StoreDetails(other);
    // The book already holds details, so this seed must leave them; its return value is not
    // checked.
    model::ShopLists(later, third).Seed();
    EXPECT_EQ(model::ShopLists(later, second).Details().name, SampleDetails().name);
}

// With nothing stored, the details equal a default WorkshopDetails and report Empty.
TEST_F(WorkshopDetailsTest, NoneStoredIsEmpty) {
    storage::FormStorage seat(Seat("first"));
    const model::WorkshopDetails details = model::ShopLists(Book(), seat).Details();
    EXPECT_TRUE(details.Empty());
    EXPECT_EQ(details, model::WorkshopDetails{});
}

// Each unreadable text falls back on its own: the logo becomes empty, a negative ValidDays gives
// 14 and Lines "x" gives no lines, while the untouched Name survives.
TEST(WorkshopDetails, TextsThatCannotBeReadGiveTheDefaults) {
    storage::IniGroup texts = model::DetailsTexts(SampleDetails());
    texts[QStringLiteral("Logo")] = QStringLiteral("не base64!");
    texts[QStringLiteral("VatRate")] = QStringLiteral("много");
    texts[QStringLiteral("ValidDays")] = QStringLiteral("-3");
    texts[QStringLiteral("Lines")] = QStringLiteral("x");
    const model::WorkshopDetails read = model::DetailsOf(texts);
    EXPECT_TRUE(read.logo.isEmpty());
    EXPECT_EQ(read.vatRate, 20);
    EXPECT_EQ(read.validDays, 14);
    EXPECT_TRUE(read.otherLines.isEmpty());
    EXPECT_EQ(read.name, SampleDetails().name);
}

TEST(WorkshopDetails, VatIncludedAndTheDateValidTo) {
    // The values fit total·rate/(100+rate) rounded to cents: 100·20/120 = 16.666… gives 16.67, and
    // 110·10/110 = 10.
    EXPECT_EQ(model::VatIncluded(100, 20), 16.67);
    EXPECT_EQ(model::VatIncluded(110, 10), 10);
    EXPECT_EQ(model::VatIncluded(120, 20), 20);
    EXPECT_EQ(model::VatIncluded(0, 20), 0);
    model::WorkshopDetails details;
    details.validDays = 10;
    // Ten days are added across a year's end; zero days give an invalid date, meaning no date to
    // show.
    EXPECT_EQ(model::ValidUntil(QDate(2026, 12, 25), details), QDate(2027, 1, 4));
    details.validDays = 0;
    EXPECT_FALSE(model::ValidUntil(QDate(2026, 12, 25), details).isValid());
}

} // namespace
