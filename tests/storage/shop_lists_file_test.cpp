// The shop's lists in the book's folder: what is written reads back as it was written, a file that is
// not there is made from the seed (and only then), and a damaged file is never written over but can
// be set aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "storage/form_storage.h"
#include "storage/shop_lists_file.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/qt_print.h"

namespace {

using storage::ShopTexts;
using testsupport::PrintTo;
using testsupport::ReadAll;
using testsupport::WriteAll;

// Each test gets its own fresh temporary folder, removed when the test ends; File() is the path
// that storage derives from that folder.
class ShopListsFile : public ::testing::Test {
  protected:
    QString Folder() const { return m_dir.path(); }
    QString File() const { return storage::ShopListsFileName(Folder()); }
    QTemporaryDir m_dir;
};

TEST_F(ShopListsFile, WhatIsWrittenReadsBackAsWritten) {
    ShopTexts written;
    // The empty group name holds keys outside any section, and the value's separators (colon,
    // semicolon, comma) must survive the round trip.
    written[QString()][QStringLiteral("StStorePrice.Caption")] = QStringLiteral("0:420;150,5:0;");
    // Cyrillic letters, quotes, a semicolon, a leading equals sign and brackets are characters an
    // INI writer has to escape or quote to read them back unchanged.
    written[QStringLiteral("ShopWorks")] = {
        {QStringLiteral("Count"), QStringLiteral("2")},
        {QStringLiteral("Name1"), QStringLiteral("Снятие \"обшивки\"; дверей")},
        {QStringLiteral("Name2"), QStringLiteral("=1+2, [крыша]")},
        {QStringLiteral("Price1"), QStringLiteral("1500.5")}};
    // With no file yet, the read gives no value at all rather than empty lists.
    ASSERT_FALSE(storage::ReadShopLists(Folder()).has_value()) << "no file yet";
    // The change assigns the whole texts, so nothing the empty seed could give survives into the
    // file.
    storage::ChangeShopLists(Folder(), {}, [&](ShopTexts& texts) { texts = written; });
    const std::optional<ShopTexts> read = storage::ReadShopLists(Folder());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, written);
    // Hidden, and nothing else left in the folder (no temporary file, no lock).
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral(".raschet-shop")});
}

TEST_F(ShopListsFile, TheSeedIsTakenOnlyWhileThereIsNoFile) {
    int seeded = 0;
    // Counts its calls, so the test can prove the seed is taken just once across both changes.
    const auto seed = [&seeded] {
        ++seeded;
        ShopTexts texts;
        texts[QString()][QStringLiteral("StStorePrice.Caption")] = QStringLiteral("0:420;");
        return texts;
    };
    // There is no file yet, so this change starts from the seed (seeded becomes 1) and adds
    // "Other" to it.
    storage::ChangeShopLists(Folder(), seed, [](ShopTexts& texts) {
        texts[QString()][QStringLiteral("Other")] = QStringLiteral("1");
    });
    // Another seat's seed comes too late: the folder's lists stay as they are, changed only by the change.
    storage::ChangeShopLists(Folder(), seed, [](ShopTexts& texts) {
        // A file now exists, so the seed is not called again and this appends to the stored value:
        // "0:420;" + "0:900;" gives "0:420;0:900;".
        texts[QString()][QStringLiteral("StStorePrice.Caption")] += QStringLiteral("0:900;");
    });
    EXPECT_EQ(seeded, 1);
    const std::optional<ShopTexts> read = storage::ReadShopLists(Folder());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at(QString()).at(QStringLiteral("StStorePrice.Caption")), QStringLiteral("0:420;0:900;"));
    EXPECT_EQ(read->at(QString()).at(QStringLiteral("Other")), QStringLiteral("1"));
}

// The name comes first so that testsupport::CaseName and PrintTo can use it.
struct DamagedCase {
    const char* name;
    QByteArray bytes;
};

class DamagedShopListsFile : public ShopListsFile, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedShopListsFile, IsNeverWrittenOverAndCanBeSetAside) {
    const QByteArray damaged = GetParam().bytes;
    // Written straight to the path, past storage, so the bytes are exactly the damaged ones.
    WriteAll(File(), damaged);
    try {
        // Any returned value, even an empty one, counts as a failure: a damaged file must throw.
        storage::ReadShopLists(Folder());
        ADD_FAILURE() << "a damaged file was read";
    } catch (const storage::StorageError& error) {
        EXPECT_EQ(error.Fault(), storage::StorageFault::Damaged);
        EXPECT_NE(std::string(error.what()).find(".raschet-shop"), std::string::npos) << error.what();
    }
    bool changed = false;
    // The change must throw before its function runs, and the file's bytes must stay as they were.
    EXPECT_THROW(storage::ChangeShopLists(Folder(), {}, [&](ShopTexts&) { changed = true; }),
                 storage::StorageError);
    EXPECT_FALSE(changed);
    EXPECT_EQ(ReadAll(File()), damaged);

    // The file is moved to a name starting ".raschet-shop.damaged-" with its bytes kept, so the
    // next read finds no file.
    const std::optional<QString> kept = storage::SetDamagedShopListsAside(Folder());
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(QFileInfo(*kept).fileName().startsWith(QStringLiteral(".raschet-shop.damaged-")))
        << kept->toStdString();
    EXPECT_EQ(ReadAll(*kept), damaged);
    EXPECT_FALSE(QFileInfo::exists(File()));
    EXPECT_FALSE(storage::ReadShopLists(Folder()).has_value());
}

// Each case is damaged in one way: a NUL byte, an @Variant value, an unclosed section header, or a
// value of kMaxSettingsFileSize bytes that pushes the file past that size.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedShopListsFile,
    ::testing::Values(
        DamagedCase{"NotText",
                    QByteArray("[General]\nStStorePrice.Caption=0:4") + QByteArray(1, '\0') + ";\n"},
        DamagedCase{"SerializedObject", "[General]\nStStorePrice.Caption=@Variant(\\0\\0\\0\\x7f)\n"},
        DamagedCase{"FormatError", "[General\nStStorePrice.Caption=0:420;\n"},
        DamagedCase{"LargerThanAnyOfOurs", "[General]\nStStorePrice.Caption=" +
                                               QByteArray(storage::kMaxSettingsFileSize, '1') + "\n"}),
    testsupport::CaseName{});

} // namespace
