// Quote files: what is saved comes back, a settings file opens as a quote and a quote as settings,
// damaged and newer files are refused and left as they are, numbers are never given twice (not even to
// several copies of the program saving into one folder at once), files are never written through links,
// and file names are safe on any file system.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <ios>
#include <set>
#include <string>
#include <utility>
#include <vector>
#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include "storage/file_write.h"
#include "storage/folder_lock.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#ifndef Q_OS_WIN
#include "support/as_nobody.h"
#endif
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/qt_print.h"
#include "support/scoped_env.h"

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

StorageFault FaultOf(const QString& file, std::string* message = nullptr) {
    try {
        storage::ReadQuote(file);
    } catch (const StorageError& e) {
        if (message != nullptr)
            *message = e.what();
        return e.Fault();
    }
    ADD_FAILURE() << "read without an error: " << file.toStdString();
    return StorageFault::Missing;
}

// The files of a folder, hidden ones too.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A text replaced in a written quote, and what the message then says.
struct HeaderFaultLike {
    const char* name;
    QByteArray from;
    QByteArray to;
    const char* why;
};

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

// Works of every kind a workshop types: fractions, a name with the INI's own characters, a unit of
// its own, a free line.
calc::QuoteWorks SomeWorks() {
    calc::QuoteWorks works;
    works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500},
                   {"Пол; багажник = \"под ключ\"\nс разбором", "м²", 2.75, 480.5},
                   {"Работа мастера", "ч", 0.333, 1234.56},
                   {"Осмотр", "", 1, 0}};
    works.discount = {7.5, calc::DiscountBase::Works};
    return works;
}

QuoteHeader SomeHeaderWithWorks() {
    QuoteHeader h = SomeHeader();
    h.formatVersion = 2;
    h.totalWorks = QStringLiteral("8731.15");
    h.totalDiscount = QStringLiteral("654.84");
    h.totalToPay = QStringLiteral("9310.81");
    return h;
}

TEST_F(QuoteFile, WorksAndTheDiscountComeBackInFormat2) {
    const Quote quote{SomeHeaderWithWorks(), SomeValues(), SomeWorks()};
    storage::WriteQuote(Path("a.raschet"), quote);
    const QByteArray text = ReadAll(Path("a.raschet"));
    EXPECT_TRUE(text.startsWith("[Quote]\nFormatVersion=2\nNumber=2026-007\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nTotalWeight=12.345\nTotalWorks=8731.15\nTotalDiscount=654.84\n"
                              "TotalToPay=9310.81\nDecimalSeparator=\",\"\n"))
        << text.toStdString();
    EXPECT_LT(text.indexOf("[General]"), text.indexOf("[Works]"));
    EXPECT_TRUE(text.contains("Quantity3=0.333\nPrice3=1234.56\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("DiscountPercent=7.5\nDiscountBase=Works\n\n[End]\n")) << text.toStdString();
    const Quote read = storage::ReadQuote(Path("a.raschet"));
    EXPECT_EQ(read.header, quote.header);
    EXPECT_EQ(read.values, quote.values);
    EXPECT_EQ(read.works, quote.works);
    // Still a settings file to whatever reads one.
    EXPECT_EQ(storage::FormStorage(Path("a.raschet")).Restore(), SomeValues());
}

TEST_F(QuoteFile, EachDiscountBaseAndADiscountAloneComeBack) {
    for (const calc::DiscountBase base :
         {calc::DiscountBase::Materials, calc::DiscountBase::Works, calc::DiscountBase::Both}) {
        Quote quote{SomeHeaderWithWorks(), SomeValues(), {}};
        quote.works.discount = {100, base};
        storage::WriteQuote(Path("a.raschet"), quote);
        const Quote read = storage::ReadQuote(Path("a.raschet"));
        EXPECT_EQ(read.header.formatVersion, 2);
        EXPECT_EQ(read.works, quote.works);
    }
}

// A quote of materials alone is written byte for byte as before the works came, so that an older
// program opens it; totals of works it may carry are not written.
TEST_F(QuoteFile, AQuoteWithoutWorksIsFormat1AsBefore) {
    QuoteHeader h;
    h.number = QStringLiteral("2026-001");
    h.date = QDate(2026, 1, 2);
    h.customer = QStringLiteral("Петров");
    h.car = QStringLiteral("Нива");
    h.totalCost = QStringLiteral("10.50");
    h.totalWeight = QStringLiteral("1.000");
    h.totalWorks = QStringLiteral("5.00");
    h.totalToPay = QStringLiteral("15.50");
    storage::WriteQuote(Path("a.raschet"), {h, {{"EdRoofL.Text", "1500"}}, {}});
    EXPECT_EQ(ReadAll(Path("a.raschet")).toStdString(), "[Quote]\n"
                                                        "FormatVersion=1\n"
                                                        "Number=2026-001\n"
                                                        "Date=2026-01-02\n"
                                                        "Customer=\u041f\u0435\u0442\u0440\u043e\u0432\n"
                                                        "Phone=\n"
                                                        "Car=\u041d\u0438\u0432\u0430\n"
                                                        "Plate=\n"
                                                        "Note=\n"
                                                        "TotalCost=10.50\n"
                                                        "TotalWeight=1.000\n"
                                                        "DecimalSeparator=.\n"
                                                        "\n"
                                                        "[General]\n"
                                                        "EdRoofL.Text=1500\n"
                                                        "\n"
                                                        "[End]\n");
    const Quote read = storage::ReadQuote(Path("a.raschet"));
    EXPECT_EQ(read.header.formatVersion, 1);
    EXPECT_TRUE(read.header.totalWorks.isEmpty());
    EXPECT_TRUE(read.works.Empty());
}

TEST_F(QuoteFile, ANewerFormatIsRefusedAndLeftAsItIs) {
    for (const Quote& quote :
         {Quote{SomeHeader(), SomeValues(), {}}, Quote{SomeHeaderWithWorks(), SomeValues(), SomeWorks()}}) {
        storage::WriteQuote(Path("a.raschet"), quote);
        QByteArray bytes = ReadAll(Path("a.raschet"));
        bytes.replace(QByteArray("FormatVersion=") + QByteArray::number(quote.header.formatVersion),
                      "FormatVersion=3");
        WriteAll(Path("a.raschet"), bytes);
        std::string message;
        EXPECT_EQ(FaultOf(Path("a.raschet"), &message), StorageFault::NewerFormat);
        EXPECT_EQ(message, "Расчет " + Path("a.raschet").toStdString() +
                               " создан более новой версией программы (формат 3); эта версия читает "
                               "расчеты форматов 1–2");
        EXPECT_EQ(ReadAll(Path("a.raschet")), bytes);
    }
}

// Works that cannot be the program's: every fault reported, the file left as it was.
const HeaderFaultLike kWorksFaults[] = {
    {"CountNoNumber", "Count=4", "Count=четыре", "неверное число работ «четыре»"},
    {"CountNegative", "Count=4", "Count=-1", "неверное число работ"},
    {"CountBeyondTheLimit", "Count=4", "Count=1001", "неверное число работ"},
    {"CountBeyondTheLines", "Count=4", "Count=5", "в разделе работ нет ключа Name5"},
    {"NoCount", "Count=4\n", "", "в разделе работ нет ключа Count"},
    {"ALineWithoutItsUnit", "Unit2=", "Unjt2=", "в разделе работ нет ключа Unit2"},
    {"QuantityWithAComma", "Quantity3=0.333", "Quantity3=0,333", "неверное количество работы 3 «0,333»"},
    {"QuantityNegative", "Quantity1=4", "Quantity1=-4", "неверное количество работы 1"},
    {"QuantityInfinite", "Quantity1=4", "Quantity1=inf", "неверное количество работы 1"},
    {"PriceNoNumber", "Price1=1500", "Price1=1500р", "неверная цена работы 1 «1500р»"},
    {"PriceTooHigh", "Price1=1500", "Price1=1E10", "неверная цена работы 1"},
    {"DiscountOver100", "DiscountPercent=7.5", "DiscountPercent=100.5", "неверная скидка «100.5»"},
    {"DiscountNegative", "DiscountPercent=7.5", "DiscountPercent=-5", "неверная скидка"},
    {"DiscountBaseOther", "DiscountBase=Works", "DiscountBase=Labour", "неверная база скидки «Labour»"},
    {"NoWorksSection", "[Works]", "[Other]", "нет раздела работ"},
    {"NoTotalToPay", "TotalToPay=9310.81\n", "", "в заголовке нет ключа TotalToPay"},
    {"NoTotalWorks", "TotalWorks=8731.15\n", "", "в заголовке нет ключа TotalWorks"},
    {"WorksInFormat1", "FormatVersion=2", "FormatVersion=1", "работы в расчете формата 1"},
};

class DamagedWorks : public QuoteFile, public ::testing::WithParamInterface<HeaderFaultLike> {};

TEST_P(DamagedWorks, AreReportedAndTheFileLeftAsItIs) {
    QByteArray bytes = storage::QuoteText({SomeHeaderWithWorks(), SomeValues(), SomeWorks()});
    ASSERT_TRUE(bytes.contains(GetParam().from));
    bytes.replace(GetParam().from, GetParam().to);
    WriteAll(Path("bad.raschet"), bytes);
    std::string message;
    EXPECT_EQ(FaultOf(Path("bad.raschet"), &message), StorageFault::Damaged);
    EXPECT_NE(message.find(GetParam().why), std::string::npos) << message;
    EXPECT_EQ(ReadAll(Path("bad.raschet")), bytes);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedWorks, ::testing::ValuesIn(kWorksFaults), testsupport::CaseName{});

TEST_F(QuoteFile, AQuoteWithWorksCutAnywhereIsReported) {
    const QByteArray text = storage::QuoteText({SomeHeaderWithWorks(), SomeValues(), SomeWorks()});
    for (qsizetype size = text.indexOf("[Works]") - 1; size < text.size() - 1; ++size) {
        const QByteArray cut = text.left(size);
        WriteAll(Path("cut.raschet"), cut);
        std::string message;
        ASSERT_EQ(FaultOf(Path("cut.raschet"), &message), StorageFault::Damaged)
            << "cut after " << size << " bytes: " << message;
    }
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
    {"OlderLayoutCutAfterItsHeaderLine", "[General]\nEdRoofL.Text=1500\n\n[Quote]\n"},
};

class DamagedQuote : public QuoteFile, public ::testing::WithParamInterface<BadQuote> {};

TEST_P(DamagedQuote, IsReportedAndLeftUntouched) {
    WriteAll(Path("bad.raschet"), GetParam().content);
    EXPECT_EQ(FaultOf(Path("bad.raschet")), StorageFault::Damaged);
    EXPECT_EQ(ReadAll(Path("bad.raschet")), GetParam().content);
    EXPECT_EQ(QDir(config.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.raschet"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedQuote, ::testing::ValuesIn(kBadQuotes), testsupport::CaseName{});

#ifndef Q_OS_WIN
// Unix file permissions (Wine runs the Windows tests as this machine's root, whom they do not stop).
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
#endif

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
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-003");
    WriteAll(folder + QStringLiteral("/2026-003 Петров.raschet"), "[Quote]\nFormatVersion=1\n");
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/2026-003 Петров.raschet")));
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-004");
    // A new year starts again from the names of its files, and the old year's count stays.
    WriteAll(folder + QStringLiteral("/2027-004.raschet"), "[Quote]\nFormatVersion=1\n");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2027, 1, 2)), "2027-005");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-005");
}

// The record decides: a save never lists the folder's names for a year it has counted (a book of
// thousands of quotes on a share would pay a round trip for each). Without a record, the names do.
TEST_F(QuoteFile, TheNamesDecideOnlyWhatTheRecordHasNotCounted) {
    const QString folder = Path("book");
    const QDate day(2026, 12, 12);
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-001");
    WriteAll(folder + QStringLiteral("/2026-017.raschet"), "[Quote]\nFormatVersion=1\n");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-002") << "the names were listed";
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/.raschet-numbers")));
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, day), "2026-018");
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

// ---------------------------------------------------------------------------------------------------
// The layout: the header first, the end last, so that a quote cut anywhere is known.

TEST_F(QuoteFile, TheHeaderComesFirstAndTheFileEndsWithItsEnd) {
    storage::WriteQuote(Path("a.raschet"), {SomeHeader(), SomeValues()});
    const QByteArray text = ReadAll(Path("a.raschet"));
    EXPECT_TRUE(text.startsWith("[Quote]\nFormatVersion=1\nNumber=2026-007\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n[End]\n")) << text.toStdString();
    EXPECT_LT(text.indexOf("[Quote]"), text.indexOf("[General]"));
}

// A quote as the program wrote it before: the values first, the header last, no end.
TEST_F(QuoteFile, AQuoteWrittenTheOlderWayOpensAsBefore) {
    const QuoteHeader h = SomeHeader();
    {
        QSettings ini(Path("old.raschet"), QSettings::IniFormat);
        for (const auto& [key, text] : SomeValues())
            ini.setValue(QString::fromStdString(key), QString::fromStdString(text));
        ini.beginGroup(QStringLiteral("Quote"));
        ini.setValue(QStringLiteral("FormatVersion"), 1);
        ini.setValue(QStringLiteral("Number"), h.number);
        ini.setValue(QStringLiteral("Date"), h.date.toString(Qt::ISODate));
        ini.setValue(QStringLiteral("Customer"), h.customer);
        ini.setValue(QStringLiteral("Phone"), h.phone);
        ini.setValue(QStringLiteral("Car"), h.car);
        ini.setValue(QStringLiteral("Plate"), h.plate);
        ini.setValue(QStringLiteral("Note"), h.note);
        ini.setValue(QStringLiteral("TotalCost"), h.totalCost);
        ini.setValue(QStringLiteral("TotalWeight"), h.totalWeight);
        ini.setValue(QStringLiteral("DecimalSeparator"), QStringLiteral(","));
        ini.endGroup();
    }
    ASSERT_TRUE(ReadAll(Path("old.raschet")).startsWith("[General]"));
    const Quote read = storage::ReadQuote(Path("old.raschet"));
    EXPECT_EQ(read.header, h);
    EXPECT_EQ(read.values, SomeValues());
}

// The same file cut right after its "[Quote]" line: the values without a header are no settings file
// but a damaged quote.
TEST_F(QuoteFile, AQuoteWrittenTheOlderWayCutAfterItsHeaderLineIsDamage) {
    {
        QSettings ini(Path("old.raschet"), QSettings::IniFormat);
        for (const auto& [key, text] : SomeValues())
            ini.setValue(QString::fromStdString(key), QString::fromStdString(text));
        ini.setValue(QStringLiteral("Quote/Number"), QStringLiteral("2026-007"));
    }
    const QByteArray whole = ReadAll(Path("old.raschet"));
    // Cut after the line's end, whichever Qt wrote (CR LF on Windows).
    const QByteArray cut = whole.left(whole.indexOf('\n', whole.indexOf("\n[Quote]") + 1) + 1);
    ASSERT_TRUE(cut.trimmed().endsWith("\n[Quote]")) << whole.toStdString();
    WriteAll(Path("old.raschet"), cut);
    std::string message;
    EXPECT_EQ(FaultOf(Path("old.raschet"), &message), StorageFault::Damaged);
    EXPECT_EQ(message, "Расчет " + Path("old.raschet").toStdString() +
                           " поврежден (нет заголовка расчета: раздел [Quote] пуст)");
    EXPECT_EQ(ReadAll(Path("old.raschet")), cut);
}

TEST_F(QuoteFile, AQuoteWithoutADateIsNoDamage) {
    QuoteHeader h = SomeHeader();
    h.date = {};
    storage::WriteQuote(Path("a.raschet"), {h, SomeValues()});
    EXPECT_EQ(storage::ReadQuote(Path("a.raschet")).header, h);
}

// Every cut of a quote's file, at any byte but the last line break, is damage, and reading it changes
// nothing.
TEST_F(QuoteFile, ACutAnywhereIsReportedAndTheFileLeftAsItIs) {
    const QByteArray text = storage::QuoteText({SomeHeader(), SomeValues()});
    for (qsizetype size = 0; size < text.size() - 1; ++size) {
        const QByteArray cut = text.left(size);
        WriteAll(Path("cut.raschet"), cut);
        std::string message;
        ASSERT_EQ(FaultOf(Path("cut.raschet"), &message), StorageFault::Damaged)
            << "cut after " << size << " bytes: " << message;
        ASSERT_EQ(ReadAll(Path("cut.raschet")), cut);
    }
    WriteAll(Path("cut.raschet"), text.chopped(1));
    EXPECT_EQ(storage::ReadQuote(Path("cut.raschet")).values, SomeValues());
    EXPECT_EQ(FilesIn(config.Path()), QStringList{"cut.raschet"});
}

TEST_F(QuoteFile, ACutInTheValuesIsCalledSo) {
    const QByteArray text = storage::QuoteText({SomeHeader(), SomeValues()});
    WriteAll(Path("cut.raschet"), text.left(text.indexOf("EdRoofW.Text=") + 16)); // width 1200 cut to 12
    std::string message;
    EXPECT_EQ(FaultOf(Path("cut.raschet"), &message), StorageFault::Damaged);
    EXPECT_EQ(message,
              "Расчет " + Path("cut.raschet").toStdString() + " поврежден (файл обрезан: нет его конца)");
}

// A header changed so that it cannot be the program's: every fault reported, the file left byte for
// byte as it was.
struct HeaderFault {
    const char* name;
    QByteArray from;
    QByteArray to;
    const char* why;
};

const HeaderFault kHeaderFaults[] = {
    {"FormatVersionZero", "FormatVersion=1", "FormatVersion=0", "неверная версия формата «0»"},
    {"FormatVersionNegative", "FormatVersion=1", "FormatVersion=-1", "неверная версия формата"},
    {"FormatVersionText", "FormatVersion=1", "FormatVersion=one", "неверная версия формата"},
    {"FormatVersionEmpty", "FormatVersion=1", "FormatVersion=", "нет версии формата"},
    {"NumberBeyondAnyInteger", "Number=2026-007", "Number=2026-99999999999999999999", "неверный номер"},
    {"NumberBeyond32Bits", "Number=2026-007", "Number=2026-2147483648", "неверный номер"},
    {"NumberBeyondTheLimit", "Number=2026-007", "Number=2026-1000000", "неверный номер"},
    {"NumberNegative", "Number=2026-007", "Number=2026--49", "неверный номер «2026--49»"},
    {"NumberZero", "Number=2026-007", "Number=2026-000", "неверный номер"},
    {"NumberOfTwoDigits", "Number=2026-007", "Number=2026-07", "неверный номер"},
    {"NumberWithAShortYear", "Number=2026-007", "Number=26-007", "неверный номер"},
    {"NumberWithMore", "Number=2026-007", "Number=2026-007a", "неверный номер"},
    {"NumberOfOtherDigits", "Number=2026-007", "Number=\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6-007",
     "неверный номер"},
    {"NumberEmpty", "Number=2026-007", "Number=", "неверный номер"},
    {"DateNoDate", "Date=2026-12-12", "Date=2026-13-45", "неверная дата «2026-13-45»"},
    {"DateCut", "Date=2026-12-12", "Date=2026-1", "неверная дата"},
    {"SeparatorOther", "DecimalSeparator=\",\"", "DecimalSeparator=x", "неверный десятичный разделитель"},
    {"NoEnd", "\n[End]\n", "\n", "файл обрезан"},
    {"ValuesAfterTheEnd", "\n[End]\n", "\n[End]\nEdRoofL.Text=1\n",
     "файл изменен вне программы: после [End] есть текст"},
    {"CommentAfterTheEnd", "\n[End]\n", "\n[End]\n; проверено\n", "файл изменен вне программы: после [End]"},
    {"LinesEndedByCarriageReturns", "\n", "\r", "файл изменен вне программы: строки разделены символом CR"},
};

class DamagedHeader : public QuoteFile, public ::testing::WithParamInterface<HeaderFault> {};

TEST_P(DamagedHeader, IsReportedAndTheFileLeftAsItIs) {
    QByteArray bytes = storage::QuoteText({SomeHeader(), SomeValues()});
    ASSERT_TRUE(bytes.contains(GetParam().from));
    bytes.replace(GetParam().from, GetParam().to);
    WriteAll(Path("bad.raschet"), bytes);
    std::string message;
    EXPECT_EQ(FaultOf(Path("bad.raschet"), &message), StorageFault::Damaged);
    EXPECT_EQ(message.rfind("Расчет " + Path("bad.raschet").toStdString() + " поврежден (", 0), 0u)
        << message;
    EXPECT_NE(message.find(GetParam().why), std::string::npos) << message;
    EXPECT_EQ(ReadAll(Path("bad.raschet")), bytes);
    EXPECT_EQ(FilesIn(config.Path()), QStringList{"bad.raschet"});
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedHeader, ::testing::ValuesIn(kHeaderFaults), testsupport::CaseName{});

// A header without one of its keys, each in turn, in a quote written either way.
TEST_F(QuoteFile, AHeaderMissingAnyKeyIsDamage) {
    const QByteArray text = storage::QuoteText({SomeHeader(), SomeValues()});
    const QByteArray header = text.left(text.indexOf("\n\n[General]") + 1);
    int keys = 0;
    for (const QByteArray& line : header.split('\n')) {
        if (!line.contains('='))
            continue;
        ++keys;
        QByteArray bytes = text;
        bytes.replace(line + '\n', "");
        WriteAll(Path("bad.raschet"), bytes);
        std::string message;
        EXPECT_EQ(FaultOf(Path("bad.raschet"), &message), StorageFault::Damaged) << line.toStdString();
        const std::string key = line.left(line.indexOf('=')).toStdString();
        if (key != "FormatVersion") {
            EXPECT_NE(message.find("в заголовке нет ключа " + key), std::string::npos) << message;
        }
        EXPECT_EQ(ReadAll(Path("bad.raschet")), bytes);
    }
    EXPECT_EQ(keys, 11);
}

TEST_F(QuoteFile, AMissingQuoteIsNotFound) {
    std::string message;
    EXPECT_EQ(FaultOf(Path("gone.raschet"), &message), StorageFault::Missing);
    EXPECT_EQ(message, "Расчет " + Path("gone.raschet").toStdString() + " не найден");
    EXPECT_TRUE(FilesIn(config.Path()).isEmpty());
}

// A damaged quote is called a quote; a damaged copy of the settings file opened as one, a settings
// file.
TEST_F(QuoteFile, MessagesNameAQuoteAQuote) {
    WriteAll(Path("bad.raschet"), "[General\nEdRoofL.Text=1500\n");
    WriteAll(Path("bad.ini"), "[General\nEdRoofL.Text=1500\n");
    std::string message;
    FaultOf(Path("bad.raschet"), &message);
    EXPECT_EQ(message, "Расчет " + Path("bad.raschet").toStdString() + " поврежден (ошибка формата)");
    FaultOf(Path("bad.ini"), &message);
    EXPECT_EQ(message, "Файл настроек " + Path("bad.ini").toStdString() + " поврежден (ошибка формата)");
}

// A customer's note can never make the quote look like a file of serialized objects.
TEST_F(QuoteFile, ANoteThatLooksLikeASerializedObjectIsKept) {
    QuoteHeader h = SomeHeader();
    h.note = QStringLiteral("@Variant(\\0\\0\\0\\x7f) и почта a@Variant(");
    h.customer = QStringLiteral("@Иванов");
    storage::WriteQuote(Path("a.raschet"), {h, SomeValues()});
    EXPECT_EQ(storage::ReadQuote(Path("a.raschet")).header, h);
}

// ---------------------------------------------------------------------------------------------------
// Numbers.

TEST(QuoteNumber, IsTheYearAndACountFromOne) {
    EXPECT_EQ(storage::ParseQuoteNumber(QStringLiteral("2026-001")), (storage::QuoteNumber{2026, 1}));
    EXPECT_EQ(storage::ParseQuoteNumber(QStringLiteral("2026-1000")), (storage::QuoteNumber{2026, 1000}));
    EXPECT_EQ(storage::ParseQuoteNumber(QStringLiteral("2026-999999")), (storage::QuoteNumber{2026, 999999}));
    for (const char* bad : {"2026-000", "2026-01", "2026--49", "2026-1000000", "2026-2147483648",
                            "2026-99999999999999999999", "26-001", " 2026-001", "2026-001 ", ""})
        EXPECT_EQ(storage::ParseQuoteNumber(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(storage::QuoteNumberText({2026, 7}), QStringLiteral("2026-007"));
    EXPECT_EQ(storage::QuoteNumberText({2026, 12345}), QStringLiteral("2026-12345"));
}

TEST(QuoteNumber, SortsByYearThenCountAsNumbers) {
    std::vector<storage::QuoteNumber> numbers;
    for (const char* text : {"2026-1001", "2026-999", "2025-5000", "2026-1000", "2026-998"})
        numbers.push_back(*storage::ParseQuoteNumber(QString::fromLatin1(text)));
    std::sort(numbers.begin(), numbers.end());
    QStringList sorted;
    for (const storage::QuoteNumber& number : numbers)
        sorted << storage::QuoteNumberText(number);
    EXPECT_EQ(sorted, (QStringList{"2025-5000", "2026-998", "2026-999", "2026-1000", "2026-1001"}));
}

TEST(QuoteNumber, RepeatedNumbersAreFound) {
    EXPECT_EQ(
        storage::RepeatedNumbers({"2026-005", "2026-006", "2026-005", "2026-0007", "2026-007", "x", "x"}),
        (std::set<QString>{"2026-005", "2026-0007", "2026-007"}));
    EXPECT_TRUE(storage::RepeatedNumbers({"2026-005", "2027-005"}).empty());
}

// Numbers in file names that are out of range are no numbers of the program: never counted on from.
TEST_F(QuoteFile, ANumberOutOfRangeInTheFolderGivesNoNumber) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"2026-2147483647 Петров.raschet", "2026-99999999999999999999 x.raschet",
                             "2026-1000000 y.raschet", "2026-004 Сидоров.raschet"})
        WriteAll(folder + QLatin1Char('/') + QString::fromUtf8(name), "x");
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2026, 5, 1)), "2026-005");
}

// A record of numbers that cannot be the program's is set aside as it is, the user told, and the
// numbers taken from the files' names.
struct RecordFault {
    const char* name;
    QByteArray content;
    const char* why;
};

const RecordFault kRecordFaults[] = {
    {"NegativeCount", "[Numbers]\n2026=-50\n", "счет не число"},
    {"CountBeyondAnyInteger", "[Numbers]\n2026=99999999999999999999\n", "счет вне диапазона"},
    {"CountBeyond32Bits", "[Numbers]\n2026=2147483647\n", "счет вне диапазона"},
    {"CountNoNumber", "[Numbers]\n2026=abc\n", "счет не число"},
    {"YearTwice", "[Numbers]\n2026=5\n2026=9\n", "год 2026 записан дважды"},
    {"FormatError", "[Numbers\n2026=40\n", "лишняя строка"},
    {"OtherSection", "[Other]\n2026=3\n", "лишняя строка"},
};

class DamagedNumberRecord : public QuoteFile, public ::testing::WithParamInterface<RecordFault> {};

TEST_P(DamagedNumberRecord, IsSetAsideAndTheNamesDecide) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(folder + QStringLiteral("/.raschet-numbers"), GetParam().content);
    WriteAll(folder + QStringLiteral("/2026-009 x.raschet"), "x");
    const storage::SavedQuote saved =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 5, 1));
    EXPECT_EQ(saved.header.number, "2026-010");
    EXPECT_TRUE(saved.notice.contains(QString::fromUtf8(GetParam().why))) << saved.notice.toStdString();
    const QStringList kept =
        QDir(folder).entryList({".raschet-numbers.damaged-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(saved.notice.contains(kept.first())) << saved.notice.toStdString();
    EXPECT_EQ(ReadAll(folder + QLatin1Char('/') + kept.first()), GetParam().content);
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2026, 5, 1)), "2026-011") << "the new record counts";
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedNumberRecord, ::testing::ValuesIn(kRecordFaults),
                         testsupport::CaseName{});

TEST_F(QuoteFile, AYearsNumbersUsedUpAreReportedAndNothingIsSaved) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(folder + QStringLiteral("/2026-999999 x.raschet"), "x");
    try {
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 5, 1));
        ADD_FAILURE() << "saved";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("исчерпаны"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FilesIn(folder), QStringList{"2026-999999 x.raschet"});
}

// ---------------------------------------------------------------------------------------------------
// Saving new quotes and saving them again.

TEST_F(QuoteFile, ANewQuoteGetsTheNextNumberAndAFileOfItsOwn) {
    const QString folder = Path("Документы/Расчёты"); // made when missing
    QuoteHeader h = SomeHeader();
    h.number.clear();
    h.date = {};
    h.present = false;
    const storage::SavedQuote first = storage::SaveNewQuote(folder, {h, SomeValues()}, QDate(2026, 12, 12));
    QuoteHeader expected = SomeHeader();
    expected.number = QStringLiteral("2026-001");
    EXPECT_EQ(first.header, expected);
    EXPECT_EQ(first.file,
              folder + QStringLiteral("/2026-001 Иванов, _Иван_ Иванович - Лада Веста; седан.raschet"));
    EXPECT_TRUE(first.notice.isEmpty());
    const storage::SavedQuote second = storage::SaveNewQuote(folder, {h, SomeValues()}, QDate(2026, 12, 12));
    EXPECT_EQ(second.header.number, "2026-002");
    const Quote read = storage::ReadQuote(second.file);
    EXPECT_EQ(read.header, second.header);
    EXPECT_EQ(read.values, SomeValues());
    EXPECT_EQ(storage::QuoteFiles(folder).size(), 2);
}

// A quote of a thousand works with long names would be larger than a quote may be when read: it is
// refused, whether new or saved again, without a file, a number given or the old file changed.
TEST_F(QuoteFile, AQuoteTooLargeToBeReadIsNeverWritten) {
    const QString folder = Path("book");
    const storage::SavedQuote first =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 5, 1));
    const QStringList files = FilesIn(folder);
    const QByteArray before = ReadAll(first.file);
    calc::QuoteWorks works;
    for (int i = 1; i <= storage::kMaxQuoteWorkLines; ++i)
        works.lines.push_back({std::to_string(i) + " " + std::string(1100, 'w'), "шт.", 1, 100});
    const Quote large{SomeHeaderWithWorks(), SomeValues(), works};
    const std::vector<std::pair<const char*, std::function<void()>>> saves{
        {"New", [&] { storage::SaveNewQuote(folder, large, QDate(2026, 5, 1)); }},
        {"Again", [&] { storage::SaveQuoteAgain(first.file, large); }},
        {"Write", [&] { storage::WriteQuote(first.file, large); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        try {
            save();
            ADD_FAILURE() << "saved";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.Fault(), StorageFault::Inaccessible);
            EXPECT_NE(std::string(e.what()).find("не больше 1 МБ"), std::string::npos) << e.what();
        }
        EXPECT_EQ(FilesIn(folder), files);
        EXPECT_EQ(ReadAll(first.file), before);
    }
    // No number was spent on it.
    EXPECT_EQ(storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 5, 1)).header.number,
              "2026-002");
}

// Works the reader would take for damage are never written: the quote would open as damaged.
struct UnreadableWorks {
    const char* name;
    std::function<void(calc::QuoteWorks&)> change;
    const char* why;
};

class WorksNeverWritten : public QuoteFile, public ::testing::WithParamInterface<UnreadableWorks> {};

TEST_P(WorksNeverWritten, AreRefusedWithTheReason) {
    calc::QuoteWorks works = SomeWorks();
    GetParam().change(works);
    const QString file = Path("a.raschet");
    try {
        storage::WriteQuote(file, {SomeHeaderWithWorks(), SomeValues(), works});
        ADD_FAILURE() << "written";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Inaccessible);
        EXPECT_NE(std::string(e.what()).find(std::string("Расчет не записан: ") + GetParam().why),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Quote, WorksNeverWritten,
    ::testing::Values(
        UnreadableWorks{
            "OneLineTooMany",
            [](calc::QuoteWorks& w) { w.lines.resize(storage::kMaxQuoteWorkLines + 1, w.lines[0]); },
            "в нем 1001 работ"},
        UnreadableWorks{"QuantityAtTheBound", [](calc::QuoteWorks& w) { w.lines[1].quantity = 1e6; },
                        "количество работы «Пол; багажник"},
        // Below the bound, but written with 15 digits it reads back as the bound.
        UnreadableWorks{"QuantityRoundedUpToTheBound",
                        [](calc::QuoteWorks& w) { w.lines[0].quantity = 999999.9999999999; },
                        "количество работы «Шумоизоляция дверей» 1000000"},
        UnreadableWorks{"PriceNegative", [](calc::QuoteWorks& w) { w.lines[2].price = -1; },
                        "цена работы «Работа мастера» -1"},
        UnreadableWorks{"PriceNotANumber", [](calc::QuoteWorks& w) { w.lines[3].price = std::nan(""); },
                        "цена работы «Осмотр»"},
        UnreadableWorks{"DiscountOverAHundred", [](calc::QuoteWorks& w) { w.discount.percent = 100.5; },
                        "скидка 100.5%"}),
    testsupport::CaseName{});

// Whatever has a new quote's name already (a file, a folder, a link, even one pointing nowhere) is
// left alone: the quote takes the next free name, and nothing appears where a link points.
TEST_F(QuoteFile, ANewQuoteNeverTakesANameThatIsThere) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/2026-001 А.raschet")));
#ifdef Q_OS_WIN
    // Making a symbolic link takes a right of its own on Windows: a file holds the name here.
    WriteAll(folder + QStringLiteral("/2026-001 А (2).raschet"), "another copy");
#else
    ASSERT_TRUE(QFile::link(Path("outside.raschet"), folder + QStringLiteral("/2026-001 А (2).raschet")));
#endif
    WriteAll(folder + QStringLiteral("/2026-001 А (3).raschet"), "someone else's");
    WriteAll(folder + QStringLiteral("/.raschet-numbers"), "[Numbers]\n2025=4\n"); // 2026 counts from 1
    QuoteHeader h = SomeHeader();
    h.customer = QStringLiteral("А");
    h.car.clear();
    const storage::SavedQuote saved = storage::SaveNewQuote(folder, {h, SomeValues()}, QDate(2026, 1, 5));
    EXPECT_EQ(saved.header.number, "2026-002") << "the folder's name shows 2026-001";
    const storage::SavedQuote next = storage::SaveNewQuote(folder, {h, SomeValues()}, QDate(2026, 1, 5));
    EXPECT_EQ(QFileInfo(saved.file).fileName(), "2026-002 А.raschet");
    h.number = QStringLiteral("2026-001");
    storage::SaveQuoteAgain(next.file, {h, SomeValues()}); // now named 2026-001 А: every variant is taken
    EXPECT_FALSE(QFileInfo::exists(Path("outside.raschet"))) << "written through a dangling link";
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/2026-001 А (3).raschet")), "someone else's");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/2026-001 А (4).raschet")));
}

TEST_F(QuoteFile, SavingAgainKeepsTheFileWhileItsNameFits) {
    const QString folder = Path("book");
    const storage::SavedQuote saved =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 2, 3));
    StoredValues changed = SomeValues();
    changed["EdRoofL.Text"] = " 1600";
    QuoteHeader h = saved.header;
    h.note = QStringLiteral("другая заметка");
    EXPECT_EQ(storage::SaveQuoteAgain(saved.file, {h, changed}), saved.file);
    EXPECT_EQ(storage::ReadQuote(saved.file).header, h);
    EXPECT_EQ(storage::ReadQuote(saved.file).values, changed);
    // A "(2)" name of the same details fits too.
    const QString second = saved.file.chopped(8) + QStringLiteral(" (2).raschet");
    ASSERT_TRUE(QFile::rename(saved.file, second));
    EXPECT_EQ(storage::SaveQuoteAgain(second, {h, changed}), second);
    EXPECT_EQ(storage::QuoteFiles(folder), QStringList{second});
}

// The quote's folder removed (by another seat) while the quote was open: saved again all the same.
TEST_F(QuoteFile, SavingAgainIntoAFolderRemovedMeanwhileMakesItAgain) {
    const QString folder = Path("book");
    const storage::SavedQuote saved =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 2, 3));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(storage::SaveQuoteAgain(saved.file, {saved.header, SomeValues()}), saved.file);
    EXPECT_EQ(storage::ReadQuote(saved.file).header, saved.header);
}

// Another customer for an opened quote: the file's name follows, under the same number; a file that
// has the new name already is never replaced.
TEST_F(QuoteFile, SavingAgainWithOtherDetailsRenamesTheFile) {
    const QString folder = Path("book");
    QuoteHeader h = SomeHeader();
    h.customer = QStringLiteral("Петров");
    h.car = QStringLiteral("Нива");
    const storage::SavedQuote saved = storage::SaveNewQuote(folder, {h, SomeValues()}, QDate(2026, 2, 3));
    ASSERT_EQ(QFileInfo(saved.file).fileName(), "2026-001 Петров - Нива.raschet");
    WriteAll(folder + QStringLiteral("/2026-001 Сидоров - Нива.raschet"), "a copy made by hand");
    h = saved.header;
    h.customer = QStringLiteral("Сидоров");
    const QString moved = storage::SaveQuoteAgain(saved.file, {h, SomeValues()});
    EXPECT_EQ(QFileInfo(moved).fileName(), "2026-001 Сидоров - Нива (2).raschet");
    EXPECT_FALSE(QFileInfo::exists(saved.file));
    EXPECT_EQ(storage::ReadQuote(moved).header, h);
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/2026-001 Сидоров - Нива.raschet")), "a copy made by hand");
}

// The old file cannot be removed to give the quote its new name (a folder with something in it
// stands under the old name here; no right of the user stops root, who runs the tests): the save is
// refused, and the file already made under the new name goes again, so that no number is left with
// two files.
TEST_F(QuoteFile, ARenameThatCannotRemoveTheOldFileLeavesNoSecondFile) {
    const QString folder = Path("book");
    QuoteHeader h = SomeHeader();
    h.number = QStringLiteral("2026-001");
    h.customer = QStringLiteral("Петров");
    h.car = QStringLiteral("Нива");
    const QString old = folder + QLatin1Char('/') + storage::QuoteFileName(h.number, h.customer, h.car);
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("/inside")));
    h.customer = QStringLiteral("Сидоров");
    try {
        storage::SaveQuoteAgain(old, {h, SomeValues()});
        ADD_FAILURE() << "saved";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Inaccessible);
        EXPECT_NE(std::string(e.what()).find("старый файл расчета не удается удалить"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(FilesIn(folder), QStringList()) << "a second file of the number";
    EXPECT_TRUE(QFileInfo(old + QStringLiteral("/inside")).isDir());
}

#ifndef Q_OS_WIN
// A quote the user keeps to himself (or shares with his group) stays so when it is saved again:
// the file written aside takes the quote's permissions, not those a new file gets.
TEST_F(QuoteFile, SavingAgainKeepsTheQuotesPermissions) {
    const mode_t umask = ::umask(022); // a new file would be readable by everybody
    const QuoteHeader h = SomeHeader();
    const QString quote = Path("") + storage::QuoteFileName(h.number, h.customer, h.car); // keeps its name
    for (const mode_t mode : {mode_t(0600), mode_t(0660)}) {
        storage::WriteQuote(quote, {h, SomeValues()});
        ASSERT_EQ(::chmod(QFile::encodeName(quote).constData(), mode), 0);
        const auto modeNow = [&quote] {
            struct stat info {};
            EXPECT_EQ(::stat(QFile::encodeName(quote).constData(), &info), 0);
            return info.st_mode & 07777;
        };
        storage::WriteQuote(quote, {h, SomeValues()});
        EXPECT_EQ(modeNow(), mode) << "written again, mode " << std::oct << mode;
        storage::SaveQuoteAgain(quote, {h, SomeValues()});
        EXPECT_EQ(modeNow(), mode) << "saved again, mode " << std::oct << mode;
    }
    ::umask(umask);
}
#endif

// ---------------------------------------------------------------------------------------------------
// Links and temporary files.

#ifndef Q_OS_WIN
// Symbolic links (making one takes a right of its own on Windows).
// A link planted in place of the record of numbers or of a quote: replaced, its target never written.
TEST_F(QuoteFile, ALinkInPlaceOfTheNumberRecordIsNotWrittenThrough) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(Path("precious.txt"), "[Numbers]\n2026=3\n");
    ASSERT_TRUE(QFile::link(Path("precious.txt"), folder + QStringLiteral("/.raschet-numbers")));
    const storage::SavedQuote saved =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 1, 1));
    EXPECT_EQ(saved.header.number, "2026-001") << "the link's target is not the folder's record";
    EXPECT_EQ(ReadAll(Path("precious.txt")), "[Numbers]\n2026=3\n");
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/.raschet-numbers")).isSymLink());
    EXPECT_FALSE(saved.notice.isEmpty());
}

TEST_F(QuoteFile, ADanglingLinkInPlaceOfTheNumberRecordCreatesNothingElsewhere) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(Path("created.txt"), folder + QStringLiteral("/.raschet-numbers")));
    EXPECT_EQ(storage::TakeNextQuoteNumber(folder, QDate(2026, 1, 1)), "2026-001");
    EXPECT_FALSE(QFileInfo::exists(Path("created.txt")));
}

TEST_F(QuoteFile, ALinkInPlaceOfAQuoteIsReplacedNotWrittenThrough) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(Path("precious.txt"), "not a quote");
    const QString quote =
        folder + QStringLiteral("/2026-007 Иванов, _Иван_ Иванович - Лада Веста; седан.raschet");
    ASSERT_TRUE(QFile::link(Path("precious.txt"), quote));
    EXPECT_EQ(storage::SaveQuoteAgain(quote, {SomeHeader(), SomeValues()}), quote);
    EXPECT_EQ(ReadAll(Path("precious.txt")), "not a quote");
    EXPECT_FALSE(QFileInfo(quote).isSymLink());
    EXPECT_EQ(storage::ReadQuote(quote).header, SomeHeader());

    ASSERT_TRUE(QFile::link(Path("nowhere.txt"), Path("link.raschet")));
    storage::WriteQuote(Path("link.raschet"), {SomeHeader(), SomeValues()});
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere.txt")));
    EXPECT_EQ(storage::ReadQuote(Path("link.raschet")).header, SomeHeader());
}
#endif

// Temporary files go beside the quote, never to $TMPDIR (which may be full, or shared with others):
// a save works with $TMPDIR unusable and leaves nothing behind.
TEST_F(QuoteFile, NothingGoesToTheTemporaryFolderAndNothingIsLeftBeside) {
    const testsupport::ScopedEnv tmpdir("TMPDIR", Path("no-such-folder").toUtf8());
    const QString folder = Path("book");
    const storage::SavedQuote saved =
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 1, 1));
    storage::SaveQuoteAgain(saved.file, {saved.header, SomeValues()});
    storage::WriteQuote(saved.file, {saved.header, SomeValues()});
    EXPECT_EQ(FilesIn(folder), (QStringList{".raschet-numbers", QFileInfo(saved.file).fileName()}));
    EXPECT_FALSE(QFileInfo::exists(Path("no-such-folder")));
}

// A save killed while writing leaves its temporary file; a save that lists the folder's names (the
// first of a year) removes it once it is old (the book's list removes it too: quote_index_test).
TEST_F(QuoteFile, TemporaryFilesLeftByAKilledSaveAreRemoved) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + QLatin1Char('/') + QLatin1String(storage::kTemporaryFilePrefix) + "old12345";
    const QString fresh =
        folder + QLatin1Char('/') + QLatin1String(storage::kTemporaryFilePrefix) + "new12345";
    WriteAll(old, "customer data");
    WriteAll(fresh, "being written");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    file.close();
    storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 1, 1));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "a save of another copy may be writing it";
}

#ifndef Q_OS_WIN
// The folder lets anybody add files but only their owners replace them (as /tmp does), and the quote
// belongs to somebody else: the new text is written aside but cannot take the quote's name. The save
// must say so, and the quote stays as it was.
TEST_F(QuoteFile, ASaveThatCannotReplaceTheQuoteIsReported) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a quote of another user";
    const QuoteHeader h = SomeHeader();
    const QString quote = Path("") + storage::QuoteFileName(h.number, h.customer, h.car); // keeps its name
    storage::WriteQuote(quote, {h, SomeValues()});
    const QByteArray before = ReadAll(quote);
    ASSERT_EQ(::chmod(QFile::encodeName(config.Path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(quote).constData(), 0666), 0);
    const int result = testsupport::RunAsOrdinaryUser([&] {
        StoredValues changed = SomeValues();
        changed["EdRoofL.Text"] = " 1600";
        for (const bool again : {true, false}) {
            try {
                if (again)
                    storage::SaveQuoteAgain(quote, {h, changed});
                else
                    storage::WriteQuote(quote, {h, changed});
                return 1;
            } catch (const StorageError& e) {
                if (std::string(e.what()).find("Не удается записать файл " + quote.toStdString()) != 0)
                    return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: reported as saved, 2: no message naming the quote";
    EXPECT_EQ(ReadAll(quote), before);
    EXPECT_EQ(FilesIn(config.Path()), QStringList{QFileInfo(quote).fileName()}) << "left beside";
    ::chmod(QFile::encodeName(config.Path()).constData(), 0700);
}
#endif

// ---------------------------------------------------------------------------------------------------
// Several copies of the program saving into one folder at once.

class SharedFolder : public QuoteFile {
  protected:
    // Two copies saving `count` quotes each at once; every quote gets a number of its own and a file.
    void SaveFromTwoCopiesAtOnce(const QString& folder, int count) {
        QProcess copies[2];
        for (QProcess& copy : copies)
            copy.start(QStringLiteral(QUOTE_SAVER), {folder, QString::number(count), QStringLiteral("2026")});
        QStringList numbers;
        for (QProcess& copy : copies) {
            ASSERT_TRUE(copy.waitForFinished(120000));
            ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
            // Lines end in "\r\n" on Windows.
            numbers += QString::fromUtf8(copy.readAllStandardOutput())
                           .remove(QLatin1Char('\r'))
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        ASSERT_EQ(numbers.size(), 2 * count);
        const std::set<QString> distinct(numbers.cbegin(), numbers.cend());
        EXPECT_EQ(distinct.size(), std::size_t(2 * count)) << "a number was given twice";
        EXPECT_EQ(*distinct.rbegin(), storage::QuoteNumberText({2026, 2 * count}));
        const QStringList files = storage::QuoteFiles(folder);
        ASSERT_EQ(files.size(), 2 * count) << "a quote was overwritten";
        std::set<QString> inFiles;
        for (const QString& file : files)
            inFiles.insert(storage::ReadQuote(file).header.number);
        EXPECT_EQ(inFiles, distinct);
        EXPECT_EQ(FilesIn(folder).size(), 2 * count + 1)
            << "left beside: " << FilesIn(folder).join(' ').toStdString();
    }
};

TEST_F(SharedFolder, TwoCopiesSavingAtOnceGiveEveryQuoteItsOwnNumber) {
    SaveFromTwoCopiesAtOnce(Path("book"), 200);
}

#ifndef Q_OS_WIN
// The same on a folder of another file system (a mount of its own, as a network share is).
TEST_F(SharedFolder, OnAFolderOfAnotherFileSystemToo) {
    const QString mountPoint = Path("mounted");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=16m,mode=0700") != 0)
        GTEST_SKIP() << "no right to mount a file system here";
    SaveFromTwoCopiesAtOnce(mountPoint + QStringLiteral("/book"), 100);
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
}
#endif

// A lock that cannot be removed is reported within a few seconds; nothing is saved or numbered.
TEST_F(SharedFolder, AnUndeletableLockIsReportedWithinSeconds) {
    const QString folder = Path("book");
    ASSERT_TRUE(QDir().mkpath(storage::QuoteFolderLock::LockFileName(folder) + QStringLiteral("/x")));
    QElapsedTimer clock;
    clock.start();
    try {
        storage::SaveNewQuote(folder, {SomeHeader(), SomeValues()}, QDate(2026, 1, 1));
        ADD_FAILURE() << "saved";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.Fault(), StorageFault::Busy);
        EXPECT_NE(std::string(e.what()).find("Папка расчетов"), std::string::npos) << e.what();
    }
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(FilesIn(folder), QStringList());
}

// ---------------------------------------------------------------------------------------------------
// Two seats with one quote open: a save replaces the quote's file only while it is the one this seat
// read; the other seat's save is never lost without a word.

class TwoSeats : public QuoteFile {
  protected:
    void SetUp() override {
        m_saved = storage::SaveNewQuote(Folder(), {SomeHeader(), SomeValues()}, QDate(2026, 12, 12));
        m_mine = storage::ReadQuote(m_saved.file, &m_read); // this seat opens it
    }
    QString Folder() const { return Path("book"); }
    // The other seat (another process) opens the quote `file`, sets `key` to `value` (and the
    // customer, when given) and saves it again; the file it saved.
    static QString OtherSeatSaves(const QString& file, const char* key, const char* value,
                                  const QString& customer = {}) {
        QProcess other;
        QStringList args{QStringLiteral("--again"), file, QString::fromUtf8(key), QString::fromUtf8(value)};
        if (!customer.isEmpty())
            args << customer;
        other.start(QStringLiteral(QUOTE_SAVER), args);
        EXPECT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    }
    // This seat saves what it shows again, as it read it; the conflict met.
    std::optional<storage::QuoteConflict> MineSaved(const QString& file, const QByteArray& identity) {
        try {
            m_savedAgain = storage::SaveQuoteAgain(file, m_mine, identity);
        } catch (const storage::QuoteConflict& conflict) {
            EXPECT_EQ(conflict.Fault(), StorageFault::Conflict);
            return conflict;
        }
        return std::nullopt;
    }

    storage::SavedQuote m_saved;
    QByteArray m_read;
    Quote m_mine;
    storage::SavedQuote m_savedAgain;
};

TEST_F(TwoSeats, TheSecondSaveIsRefusedNamingWhatHappenedAndNothingIsLost) {
    ASSERT_EQ(m_read, m_saved.identity) << "what is read is what was written";
    EXPECT_EQ(OtherSeatSaves(m_saved.file, "EdRoofL.Text", " 1600"), m_saved.file);
    m_mine.values["EdRoofW.Text"] = " 1300";
    const QByteArray theirs = ReadAll(m_saved.file);

    const std::optional<storage::QuoteConflict> conflict = MineSaved(m_saved.file, m_read);
    ASSERT_TRUE(conflict.has_value()) << "saved over the other seat's save";
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Changed);
    EXPECT_EQ(conflict->File(), m_saved.file);
    EXPECT_EQ(conflict->ChangedAt(), QFileInfo(m_saved.file).lastModified());
    const QString at = QFileInfo(m_saved.file).lastModified().toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(QString::fromUtf8(conflict->what()),
              QStringLiteral("Расчет № 2026-001 изменен на другом рабочем месте в %1").arg(at));
    EXPECT_EQ(ReadAll(m_saved.file), theirs) << "the other seat's save is kept";
    EXPECT_EQ(storage::QuoteFiles(Folder()), QStringList{m_saved.file});

    // The user chose to replace it: saved over what the other seat saved, in the same file.
    ASSERT_FALSE(MineSaved(conflict->File(), conflict->Identity()).has_value());
    EXPECT_EQ(m_savedAgain.file, m_saved.file);
    EXPECT_EQ(storage::ReadQuote(m_saved.file).values, m_mine.values);
    EXPECT_EQ(storage::QuoteFiles(Folder()), QStringList{m_saved.file});
}

TEST_F(TwoSeats, ASeatSavesAgainAndAgainOverItsOwnSaves) {
    m_mine.values["EdRoofL.Text"] = " 1600";
    ASSERT_FALSE(MineSaved(m_saved.file, m_read).has_value());
    m_mine.values["EdRoofL.Text"] = " 1700";
    ASSERT_FALSE(MineSaved(m_savedAgain.file, m_savedAgain.identity).has_value());
    EXPECT_EQ(storage::ReadQuote(m_saved.file).values.at("EdRoofL.Text"), " 1700");
    // An identity that was never read (a stale one) is refused even when the time is the same.
    const QDateTime time = QFileInfo(m_saved.file).lastModified();
    m_mine.values["EdRoofL.Text"] = " 1800";
    ASSERT_TRUE(MineSaved(m_saved.file, m_read).has_value());
    EXPECT_EQ(QFileInfo(m_saved.file).lastModified(), time);
    EXPECT_EQ(storage::ReadQuote(m_saved.file).values.at("EdRoofL.Text"), " 1700");
}

// Deleted on the other seat (its file, or the whole folder): the save is refused and the quote is not
// brought back.
TEST_F(TwoSeats, AQuoteDeletedOnTheOtherSeatIsNotBroughtBack) {
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the folder removed" : "the file removed");
        SetUp();
        if (wholeFolder)
            ASSERT_TRUE(QDir(Folder()).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(m_saved.file));
        const std::optional<storage::QuoteConflict> conflict = MineSaved(m_saved.file, m_read);
        ASSERT_TRUE(conflict.has_value());
        EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Deleted);
        EXPECT_EQ(QString::fromUtf8(conflict->what()),
                  QStringLiteral("Расчет № %1 удален на другом рабочем месте").arg(m_saved.header.number));
        EXPECT_TRUE(conflict->File().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_saved.file));
        EXPECT_EQ(QFileInfo::exists(Folder()), !wholeFolder);
    }
}

// The other seat changed the customer, which renamed the file: this seat's save finds the quote by its
// number, and replacing it leaves one file of that number, under this seat's name.
TEST_F(TwoSeats, ARenameOnTheOtherSeatLeavesOneFilePerNumber) {
    const QString renamed = OtherSeatSaves(m_saved.file, "EdRoofL.Text", " 1600", QStringLiteral("Петров"));
    ASSERT_EQ(QFileInfo(renamed).fileName(), "2026-001 Петров - Лада Веста; седан.raschet");
    ASSERT_FALSE(QFileInfo::exists(m_saved.file));

    const std::optional<storage::QuoteConflict> conflict = MineSaved(m_saved.file, m_read);
    ASSERT_TRUE(conflict.has_value()) << "written under the old name";
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Changed);
    EXPECT_EQ(conflict->File(), renamed);
    EXPECT_EQ(storage::QuoteFiles(Folder()), QStringList{renamed});

    ASSERT_FALSE(MineSaved(conflict->File(), conflict->Identity()).has_value());
    EXPECT_EQ(m_savedAgain.file, m_saved.file) << "named after this seat's details";
    EXPECT_EQ(storage::QuoteFiles(Folder()), QStringList{m_saved.file});
    EXPECT_EQ(storage::ReadQuote(m_saved.file).header.customer, SomeHeader().customer);
}

// Renamed in the file manager, nothing else changed: found by its number and saved, one file remaining;
// a file whose name starts with the number but whose header carries another is no copy of it.
TEST_F(TwoSeats, AQuoteRenamedByHandIsFoundByItsNumber) {
    const QString byHand = Folder() + QStringLiteral("/2026-001 переименован.raschet");
    ASSERT_TRUE(QFile::rename(m_saved.file, byHand));
    QuoteHeader other = SomeHeader();
    other.number = QStringLiteral("2026-008");
    storage::WriteQuote(Folder() + QStringLiteral("/2026-001 чужой.raschet"), {other, SomeValues()});
    m_mine.values["EdRoofL.Text"] = " 1600";
    ASSERT_FALSE(MineSaved(m_saved.file, m_read).has_value());
    EXPECT_EQ(m_savedAgain.file, m_saved.file);
    EXPECT_FALSE(QFileInfo::exists(byHand));
    EXPECT_EQ(storage::ReadQuote(m_saved.file).values.at("EdRoofL.Text"), " 1600");
    EXPECT_EQ(storage::ReadQuote(Folder() + QStringLiteral("/2026-001 чужой.raschet")).header, other);
}

// The check a window makes when it is activated tells the same as a save would meet.
TEST_F(TwoSeats, TheCheckOfTheShownFileTellsWhatHappened) {
    EXPECT_FALSE(storage::CheckQuoteFile(m_saved.file, m_mine.header.number, m_read).has_value());
    const QString renamed = OtherSeatSaves(m_saved.file, "EdRoofL.Text", " 1600", QStringLiteral("Петров"));
    std::optional<storage::QuoteConflict> conflict =
        storage::CheckQuoteFile(m_saved.file, m_mine.header.number, m_read);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Changed);
    EXPECT_EQ(conflict->File(), renamed);
    ASSERT_TRUE(QFile::remove(renamed));
    conflict = storage::CheckQuoteFile(m_saved.file, m_mine.header.number, m_read);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Deleted);
}

// Changed on another day: the day is named with the time.
TEST_F(TwoSeats, AChangeOfAnotherDayNamesTheDay) {
    OtherSeatSaves(m_saved.file, "EdRoofL.Text", " 1600");
    QFile file(m_saved.file);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2026, 1, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
    file.close();
    const std::optional<storage::QuoteConflict> conflict =
        storage::CheckQuoteFile(m_saved.file, m_mine.header.number, m_read);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->WhatHappened(), QStringLiteral("изменен на другом рабочем месте 05.01.2026 в 09:07"));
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
        NameCase{"VeryLong", QString(300, u'Ж'), "", "2026-001 " + QString(85, u'Ж') + ".raschet"},
        // Four bytes each: 42 fit after the number.
        NameCase{"Emoji", QStringLiteral("😀").repeated(100), "",
                 "2026-001 " + QStringLiteral("😀").repeated(42) + ".raschet"},
        // A family is one character of 18 bytes: never cut inside.
        NameCase{"JoinedEmoji", QStringLiteral("👨‍👩‍👧").repeated(20), "",
                 "2026-001 " + QStringLiteral("👨‍👩‍👧").repeated(9) + ".raschet"},
        // "й" as a letter and its mark: never cut between them.
        NameCase{"LetterAndMark", QStringLiteral("и\u0306").repeated(100), "",
                 "2026-001 " + QStringLiteral("и\u0306").repeated(42) + ".raschet"},
        NameCase{"LoneSurrogate", QString(QChar(0xd83d)) + QStringLiteral("Петров"), "",
                 "2026-001 _Петров.raschet"}),
    testsupport::CaseName{});

// A customer of a hundred thousand characters (a paste gone wrong): a name of whole characters,
// quickly (the time is in bench/storage_bench.cpp).
TEST(QuoteName, AHundredThousandCharactersGiveAWholeName) {
    const QString customer = QStringLiteral("Ёлкин😀").repeated(20000) + QStringLiteral("!");
    ASSERT_GE(customer.size(), 100000);
    const QString name = storage::QuoteFileName(QStringLiteral("2026-001"), customer, QStringLiteral("Нива"));
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_TRUE(name.startsWith(QStringLiteral("2026-001 Ёлкин😀Ёлкин😀"))) << name.toStdString();
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "half a character";
    EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
}

} // namespace
