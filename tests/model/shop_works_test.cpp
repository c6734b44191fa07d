// The shop's list of works in the settings file: stored under its own section beside the window's
// values, which stay as they were; a settings file that cannot be read is never written.

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "model/shop_works.h"
#include "support/config_dir.h"
#include "support/files.h"

namespace {

prices::ShopWorks SomeWorks() {
    return {{QStringLiteral("Шумоизоляция дверей"), QStringLiteral("шт."), 1500},
            {QStringLiteral("Осмотр"), QString(), std::nullopt}};
}

TEST(ShopWorksFile, IsStoredBesideTheWindowsValuesAndComesBack) {
    testsupport::ScopedConfigDir config;
    const storage::StoredValues values{{"EdRoofL.Text", "1500"}, {"StStorePrice.Caption", "0:0;0:420;"}};
    storage::FormStorage(config.IniFile()).Store(values);
    {
        storage::FormStorage stored(config.IniFile());
        EXPECT_EQ(model::ReadShopWorks(stored).works, prices::StarterShopWorks()) << "never stored yet";
        model::StoreShopWorks(stored, SomeWorks());
    }
    storage::FormStorage again(config.IniFile());
    EXPECT_EQ(again.Restore(), values);
    const prices::StoredShopWorks read = model::ReadShopWorks(again);
    EXPECT_TRUE(read.damage.isEmpty());
    EXPECT_EQ(read.works, SomeWorks());
    // Stored again with fewer works: nothing of the longer list is left.
    model::StoreShopWorks(again, {SomeWorks()[1]});
    EXPECT_EQ(model::ReadShopWorks(storage::FormStorage(config.IniFile())).works,
              (prices::ShopWorks{SomeWorks()[1]}));
    EXPECT_FALSE(testsupport::ReadAll(config.IniFile()).contains("Name2"));
}

TEST(ShopWorksFile, ADamagedSettingsFileIsNeverWritten) {
    testsupport::ScopedConfigDir config;
    const QByteArray damaged("[General\nEdRoofL.Text=1500\n");
    testsupport::WriteAll(config.IniFile(), damaged);
    storage::FormStorage stored(config.IniFile());
    EXPECT_THROW(model::ReadShopWorks(stored), storage::StorageError);
    EXPECT_THROW(model::StoreShopWorks(stored, SomeWorks()), storage::StorageError);
    EXPECT_EQ(testsupport::ReadAll(config.IniFile()), damaged);
}

// `count` works named "<n> " and `nameLength` letters more.
prices::ShopWorks ManyWorks(int count, int nameLength) {
    prices::ShopWorks works;
    for (int n = 1; n <= count; ++n)
        works.push_back({QString::number(n) + QLatin1Char(' ') + QString(nameLength, u'ш'),
                         QStringLiteral("шт."), 100.0 + n});
    return works;
}

// A list the reader would take for damage (more works than a list holds, or a file over the size
// limit) is refused with the reason, and the settings file stays as it was: the list stored before
// still comes back. A full list of short names is stored.
TEST(ShopWorksFile, AListTheReaderWouldRefuseIsNeverStored) {
    testsupport::ScopedConfigDir config;
    storage::FormStorage(config.IniFile()).Store({{"EdRoofL.Text", "1500"}});
    {
        storage::FormStorage stored(config.IniFile());
        model::StoreShopWorks(stored, SomeWorks());
    }
    const QByteArray before = testsupport::ReadAll(config.IniFile());
    const struct {
        const char* name;
        prices::ShopWorks works;
        const char* why;
    } refused[] = {
        {"OneWorkTooMany", ManyWorks(prices::kMaxShopWorks + 1, 5), "больше 1000"},
        // A thousand works with names of 520 letters (1 040 bytes each): over 1 MiB.
        {"NamesTooLong", ManyWorks(prices::kMaxShopWorks, 520), "не больше 1 МБ"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        storage::FormStorage stored(config.IniFile());
        try {
            model::StoreShopWorks(stored, c.works);
            ADD_FAILURE() << "stored";
        } catch (const storage::StorageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_EQ(testsupport::ReadAll(config.IniFile()), before);
        const prices::StoredShopWorks read = model::ReadShopWorks(storage::FormStorage(config.IniFile()));
        EXPECT_TRUE(read.damage.isEmpty()) << read.damage.toStdString();
        EXPECT_EQ(read.works, SomeWorks());
    }

    const prices::ShopWorks full = ManyWorks(prices::kMaxShopWorks, 5);
    {
        storage::FormStorage stored(config.IniFile());
        model::StoreShopWorks(stored, full);
    }
    EXPECT_EQ(model::ReadShopWorks(storage::FormStorage(config.IniFile())).works, full);
}

TEST(ShopWorksFile, TheCsvFileIsWrittenWithAByteOrderMark) {
    testsupport::ScopedConfigDir config;
    const QString file = config.Path() + QStringLiteral("/works.csv");
    QString error;
    ASSERT_TRUE(model::WriteShopWorksFile(file, SomeWorks(), ',', &error)) << error.toStdString();
    EXPECT_EQ(testsupport::ReadAll(file).toStdString(), "\xEF\xBB\xBFРабота;Ед.;Цена\r\n"
                                                        "Шумоизоляция дверей;шт.;1500\r\n"
                                                        "Осмотр;;\r\n");
    EXPECT_FALSE(model::WriteShopWorksFile(config.Path(), SomeWorks(), ',', &error));
    EXPECT_TRUE(error.contains(QStringLiteral("это папка"))) << error.toStdString();
}

} // namespace
