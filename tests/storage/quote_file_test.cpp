// Quote files: what is saved comes back, a settings file opens as a quote and a quote as settings,
// damaged and newer files are refused and left as they are, numbers are never given twice, and file
// names are safe on any file system.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <string>

#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "support/as_nobody.h"
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/qt_print.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

using testsupport::PrintTo;

using storage::Quote;
using storage::QuoteHeader;
using storage::StorageError;
using storage::StorageFault;
using storage::StoredValues;

StoredValues SomeValues() {
    return {{"EdRoofL.Text", " 1500"},          {"EdRoofW.Text", " 1200"},
            {"CbRoofVibro.Text", "КД plus 2"},  {"CbDoorVibro.Text", "КД duo-lam 2.7"},
            {"CbHoodNoise.Text", "ФН ЛМ 12,5"}, {"ChSeal.Checked", "true"},
            {"SpNumDoors.Value", "4"},          {"StStorePrice.Caption", "0:0;12,5:0;0:900,75;"}};
}

QuoteHeader SomeHeader() {
    QuoteHeader h;
    h.present = true;
    h.number = QStringLiteral("2026-007");
    h.date = QDate(2026, 12, 12);
    h.customer = QStringLiteral("Иванов, \"Иван\" Иванович");
    h.phone = QStringLiteral("+7 (912) 345-67-89");
    h.car = QStringLiteral("Лада Веста; седан");
    h.plate = QStringLiteral("XTA210990Y2765432");
    h.note = QStringLiteral("Шумка дверей\nи пола = 50% скидка #1");
    h.totalCost = QStringLiteral("1234.50");
    h.totalWeight = QStringLiteral("12.345");
    h.decimalSeparator = ',';
    return h;
}

StorageFault FaultOf(const QString& file) {
    try {
        storage::ReadQuote(file);
    } catch (const StorageError& e) {
        return e.Fault();
    }
    ADD_FAILURE() << "read without an error: " << file.toStdString();
    return StorageFault::Damaged;
}

class QuoteFile : public ::testing::Test {
  protected:
    testsupport::ScopedConfigDir config;
    QString Path(const char* name) const {
        return config.Path() + QLatin1Char('/') + QString::fromUtf8(name);
    }
};

TEST_F(QuoteFile, WhatIsSavedComesBack) {
    const Quote quote{SomeHeader(), SomeValues()};
    storage::WriteQuote(Path("a.raschet"), quote);
    const Quote read = storage::ReadQuote(Path("a.raschet"));
    EXPECT_EQ(read.values, quote.values);
    EXPECT_EQ(read.header, quote.header);
}

TEST_F(QuoteFile, SavingAgainReplacesTheFileAndLeavesNothingBeside) {
    storage::WriteQuote(Path("a.raschet"), {SomeHeader(), SomeValues()});
    StoredValues changed = SomeValues();
    changed["EdRoofL.Text"] = " 1600";
    changed.erase("ChSeal.Checked");
    storage::WriteQuote(Path("a.raschet"), {SomeHeader(), changed});
    EXPECT_EQ(storage::ReadQuote(Path("a.raschet")).values, changed);
    EXPECT_EQ(QDir(config.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.raschet"});
}

TEST_F(QuoteFile, ASettingsFileOpensAsAQuoteWithoutAHeader) {
    storage::FormStorage(Path("copy.ini")).Store(SomeValues());
    const Quote read = storage::ReadQuote(Path("copy.ini"));
    EXPECT_FALSE(read.header.present);
    EXPECT_EQ(read.values, SomeValues());
}

TEST_F(QuoteFile, AQuoteIsReadAsASettingsFile) {
    storage::WriteQuote(Path("a.raschet"), {SomeHeader(), SomeValues()});
    EXPECT_EQ(storage::FormStorage(Path("a.raschet")).Restore(), SomeValues());
}

TEST_F(QuoteFile, ANewerFormatIsRefusedAndLeftAsItIs) {
    storage::WriteQuote(Path("a.raschet"), {SomeHeader(), SomeValues()});
    QByteArray bytes = ReadAll(Path("a.raschet"));
    bytes.replace("FormatVersion=1", "FormatVersion=2");
    WriteAll(Path("a.raschet"), bytes);
    try {
        storage::ReadQuote(Path("a.raschet"));
        ADD_FAILURE() << "read a newer format";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::NewerFormat);
        EXPECT_NE(std::string(e.what()).find("более новой версией"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(Path("a.raschet")), bytes);
}

struct BadQuote {
    const char* name;
    QByteArray content;
};

const BadQuote kBadQuotes[] = {
    {"FormatError", "[General\nEdRoofL.Text=1500\n[Quote]\nFormatVersion=1\n"},
    {"SerializedObject", "[Quote]\nFormatVersion=1\nCustomer=@Variant(\\0\\0\\0\\x7f)\n"},
    {"HeaderWithoutVersion", "[General]\nEdRoofL.Text=1500\n[Quote]\nNumber=2026-001\n"},
    {"NothingOfOurs", "[Other]\nkey=value\n"},
    {"NotText", QByteArray("\0\1\2\3", 4)},
};

class DamagedQuote : public QuoteFile, public ::testing::WithParamInterface<BadQuote> {};

TEST_P(DamagedQuote, IsReportedAndLeftUntouched) {
    WriteAll(Path("bad.raschet"), GetParam().content);
    EXPECT_EQ(FaultOf(Path("bad.raschet")), StorageFault::Damaged);
    EXPECT_EQ(ReadAll(Path("bad.raschet")), GetParam().content);
    EXPECT_EQ(QDir(config.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.raschet"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedQuote, ::testing::ValuesIn(kBadQuotes), testsupport::CaseName{});

TEST_F(QuoteFile, AFolderThatTakesNoFilesGivesAMessageAndNoFile) {
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(testsupport::OpenFolderForReading(config.Path()));
    ASSERT_TRUE(testsupport::OpenFolderForReading(folder)); // readable by all, writable by its owner only
    const int result = testsupport::RunAsOrdinaryUser([&] {
        try {
            storage::WriteQuote(folder + QStringLiteral("/a.raschet"), {SomeHeader(), SomeValues()});
            return 1;
        } catch (const StorageError& e) {
            return std::string(e.what()).find("Не удается записать") != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: written, 2: no message for the user";
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(QuoteFile, TheBookIsTheFolderOfQuotesInTheDocuments) {
    EXPECT_EQ(storage::QuoteBookFolder(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                  QStringLiteral("/Расчёты"));
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    storage::WriteQuote(folder + QStringLiteral("/2026-002 Б.raschet"), {SomeHeader(), SomeValues()});
    storage::WriteQuote(folder + QStringLiteral("/2026-001 А.raschet"), {SomeHeader(), SomeValues()});
    WriteAll(folder + QStringLiteral("/notes.txt"), "x");
    EXPECT_EQ(storage::QuoteFiles(folder), (QStringList{folder + QStringLiteral("/2026-001 А.raschet"),
                                                        folder + QStringLiteral("/2026-002 Б.raschet")}));
}

TEST_F(QuoteFile, NumbersCountPerYearAndAreNeverGivenTwice) {
    const QString folder = Path("book");
    const QDate day(2026, 12, 12);
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-001");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-002");
    // A quote saved under the last number and deleted: its number is not given again.
    WriteAll(folder + QStringLiteral("/2026-003 Петров.raschet"), "[Quote]\nFormatVersion=1\n");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-004");
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/2026-003 Петров.raschet")));
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-005");
    // Files brought from elsewhere count too; a new year starts again, and the old year's count stays.
    WriteAll(folder + QStringLiteral("/2026-017.raschet"), "[Quote]\nFormatVersion=1\n");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-018");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2027, 1, 2)), "2027-001");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-019");
}

TEST_F(QuoteFile, ADamagedNumberRecordLeavesTheFileNamesToDecide) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(folder + QStringLiteral("/.raschet-numbers"), "[Numbers\n2026=40\n");
    WriteAll(folder + QStringLiteral("/2026-009 x.raschet"), "[Quote]\nFormatVersion=1\n");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2026, 5, 1)), "2026-010");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2026, 5, 1)), "2026-011");
}

struct NameCase {
    const char* name;
    QString customer;
    QString car;
    QString expected;
};

class QuoteName : public ::testing::TestWithParam<NameCase> {};

TEST_P(QuoteName, IsSafeOnAnyFileSystem) {
    const QString name =
        storage::QuoteFileName(QStringLiteral("2026-001"), GetParam().customer, GetParam().car);
    EXPECT_EQ(name, GetParam().expected);
    EXPECT_LE(name.toUtf8().size(), 200);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuoteName,
    ::testing::Values(
        NameCase{"CyrillicKept", "Иванов И.И.", "Лада Веста", "2026-001 Иванов И.И. - Лада Веста.raschet"},
        NameCase{"RefusedCharacters", "A/B\\C:D*E?F\"G<H>I|J", "", "2026-001 A_B_C_D_E_F_G_H_I_J.raschet"},
        NameCase{"ControlsAndRunsOfBlanks", "  Петров\t\n  Пётр  ", " ВАЗ\x01 ",
                 "2026-001 Петров Пётр - ВАЗ_.raschet"},
        NameCase{"NoCustomerNoCar", "", "", "2026-001.raschet"},
        NameCase{"TrailingDots", "ООО Ромашка...", "", "2026-001 ООО Ромашка.raschet"},
        NameCase{"VeryLong", QString(300, u'Ж'), "", "2026-001 " + QString(85, u'Ж') + ".raschet"}),
    testsupport::CaseName{});

} // namespace
