// The shop's lists as the seats of one book share them: the folder's lists made from the first seat's
// (each list from the first seat that has it), read by a second seat with nothing of its own, a row stored
// without touching the prices another seat stored meanwhile, and, without the book's folder, the seat's own
// settings file as before.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "model/shop_lists.h"
#include "prices/price_list_csv.h"
#include "storage/form_storage.h"
#include "storage/shop_lists_file.h"
#include "support/files.h"

namespace {

using prices::MaterialPrices;
using prices::PriceTable;

// A seat's settings file holding the price list "row 1 at 420 a sheet, row 18 at 45.5 a m²" and one
// work.
const QByteArray kSeatWithPrices = "[General]\n"
                                   "StStorePrice.Caption=\"0:420;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;"
                                   "0:0;0:0;0:0;0:0;0:0;45.5:0;\"\n"
                                   "\n"
                                   "[ShopWorks]\n"
                                   "Count=1\n"
                                   "Name1=Снятие обшивки\n"
                                   "Unit1=шт.\n"
                                   "Price1=1500\n";

PriceTable SeatPrices() {
    PriceTable table;
    table[0].PriceN = 420;
    table[17].PriceS = 45.5;
    return table;
}

class ShopListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Book()));
        testsupport::WriteAll(SeatFile("first"), kSeatWithPrices);
    }
    QString Book() const { return m_dir.path() + QStringLiteral("/Расчёты"); }
    QString SeatFile(const char* seat) const {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(seat) + QStringLiteral(".ini");
    }
    QTemporaryDir m_dir;
};

TEST_F(ShopListsTest, ASecondSeatReadsTheListsTheFirstSeatSeeded) {
    storage::FormStorage first(SeatFile("first"));
    model::ShopLists firstLists(Book(), first);
    ASSERT_TRUE(firstLists.InBook());
    EXPECT_TRUE(firstLists.Seed());
    EXPECT_FALSE(firstLists.Seed()) << "seeded once";

    storage::FormStorage second(SeatFile("second")); // a seat with nothing stored
    const model::ShopLists secondLists(Book(), second);
    EXPECT_EQ(secondLists.Prices(), SeatPrices());
    const prices::StoredShopWorks works = secondLists.Works();
    EXPECT_TRUE(works.damage.isEmpty()) << works.damage.toStdString();
    ASSERT_EQ(works.works.size(), 1u);
    EXPECT_EQ(works.works[0].name, QStringLiteral("Снятие обшивки"));
    EXPECT_EQ(works.works[0].price, 1500);
    EXPECT_FALSE(QFileInfo::exists(SeatFile("second"))) << "reading writes nothing of the seat's";
}

TEST_F(ShopListsTest, EachListIsSeededByTheFirstSeatThatHasIt) {
    // A seat without prices stored the book's works first.
    storage::FormStorage second(SeatFile("second"));
    model::ShopLists secondLists(Book(), second);
    secondLists.StoreWorks({{QStringLiteral("Мойка"), QStringLiteral("шт."), std::nullopt}});
    EXPECT_FALSE(secondLists.Seed()) << "it has nothing the book lacks";
    EXPECT_EQ(secondLists.Prices(), PriceTable{});

    // The seat with prices gives the book its price list, and takes the book's works.
    storage::FormStorage first(SeatFile("first"));
    model::ShopLists firstLists(Book(), first);
    EXPECT_TRUE(firstLists.Seed());
    EXPECT_EQ(secondLists.Prices(), SeatPrices());
    const prices::StoredShopWorks works = firstLists.Works();
    ASSERT_EQ(works.works.size(), 1u);
    EXPECT_EQ(works.works[0].name, QStringLiteral("Мойка"));
}

TEST_F(ShopListsTest, ARowIsStoredWithoutThePricesStoredMeanwhile) {
    storage::FormStorage first(SeatFile("first"));
    model::ShopLists window(Book(), first);
    ASSERT_TRUE(window.Seed());
    // Meanwhile another seat (or the headless command) gives row 5 a price...
    storage::FormStorage second(SeatFile("second"));
    model::ShopLists other(Book(), second);
    PriceTable imported = other.Prices();
    imported[4].PriceS = 310;
    other.StoreChanges(other.Prices(), imported, '.');
    // ...and the window stores the row its user posted, from a list read before.
    window.StoreRow(1, MaterialPrices{std::nullopt, 900}, ',');

    PriceTable expected = SeatPrices();
    expected[1].PriceN = 900;
    expected[4].PriceS = 310;
    EXPECT_EQ(window.Prices(), expected);
    EXPECT_EQ(other.Prices(), expected);
    // The seat's own file is as it was.
    EXPECT_EQ(testsupport::ReadAll(SeatFile("first")), kSeatWithPrices);
}

TEST_F(ShopListsTest, WithoutTheBooksFolderTheSeatsOwnFileHoldsThem) {
    ASSERT_TRUE(QDir(Book()).removeRecursively());
    storage::FormStorage seat(SeatFile("first"));
    model::ShopLists lists(Book(), seat);
    EXPECT_FALSE(lists.InBook());
    EXPECT_FALSE(lists.Seed());
    lists.StoreRow(2, MaterialPrices{120, std::nullopt}, '.');

    PriceTable expected = SeatPrices();
    expected[2].PriceS = 120;
    storage::FormStorage reread(SeatFile("first"));
    EXPECT_EQ(model::ShopLists(Book(), reread).Prices(), expected);
    EXPECT_FALSE(QFileInfo::exists(Book())) << "no folder made";
    EXPECT_EQ(lists.FileName(), SeatFile("first"));
}

} // namespace
