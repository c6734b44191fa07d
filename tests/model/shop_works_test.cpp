// The shop's list of works in the settings file: stored under its own section beside the window's
// values, which stay as they were; a settings file that cannot be read is never written.

#include <gtest/gtest.h>

#include <QFile>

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
