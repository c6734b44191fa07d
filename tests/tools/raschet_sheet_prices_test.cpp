// raschet-sheet --export-prices and --import-prices on the user's own stored state: the CSV a
// spreadsheet reads under the user's number settings, an import that changes exactly the prices its
// usable lines give, a round trip that changes nothing, a file with unusable lines refused unless
// --skip-bad-lines, and a settings file that could not be read never written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/sheet_tool.h"

namespace {

using testsupport::PrintTo;
using testsupport::ReadAll;
using testsupport::RunSheet;
using testsupport::SheetRun;
using testsupport::WriteAll;

// The UTF-8 byte order mark; exports to a file start with it, while exports to standard output do
// not.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// A settings file as a hand would write it: the comment goes when the program writes the file, so a
// file still holding it was not written.
const QByteArray kStoredState =
    "; the workshop's own\r\n"
    "[General]\r\n"
    "EdRoofL.Text=1500\r\n"
    "EdRoofW.Text=1200\r\n"
    "CbRoofVibro.Text=КД plus 2\r\n"
    "StStorePrice.Caption=\"0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;"
    "0:0;0:0;0:0;0:0;45.5:0;\"\r\n"
    "\r\n"
    "[MainForm]\r\n"
    "Placement=@ByteArray(xyz)\r\n";

// The prices of kStoredState as the export writes them under the decimal point.
const std::string kExportedWithPoints = "НАИМЕНОВАНИЕ,Размер,ЦЕНА за м2,ЦЕНА за лист\r\n"
                                        "Кордилат 'Тормель plus',\"530*750*1,6\",,420\r\n"
                                        "Кордилат 'Тормель plus',530*750*2,300,\r\n"
                                        "Кордилат 'Тормель plus',\"350*570*2,3\",,\r\n"
                                        "Кордилат 'Тормель plus',350*570*3,,\r\n"
                                        "Кордилат 'Тормель plus',350*570*4,,\r\n"
                                        "Кордилат 'duo-lam',\"530*750*2,7\",,\r\n"
                                        "Кордилат 'duo-nil',530*750*2,,\r\n"
                                        "Кордилат 'duo-nil',\"530*750*3,5\",,\r\n"
                                        "\"Фенсалин ЛМ 12,5\",\"1200*2000*12,5\",,\r\n"
                                        "Фенсалин ЛМ 15,1200*2000*15,,\r\n"
                                        "Гравокс 5,1000*1000*5,,\r\n"
                                        "Гравокс 10,1000*1000*10,,\r\n"
                                        "Сальмерон 3002,1000*1000*2,,\r\n"
                                        "Сальмерон 3004,1000*1000*4,,\r\n"
                                        "Сальмерон 3008,1000*1000*8,,\r\n"
                                        "Сальмерон ЛМ 3004,1000*1000*4,,\r\n"
                                        "Сальмерон ЛМ 3008,1000*1000*8,,\r\n"
                                        "Рузелин,\"1000*1250*1,5\",45.5,\r\n";

// A supplier's list as a Russian spreadsheet saves it: a byte order mark, ';' and the decimal comma,
// rows in its own order, one row with both prices.
const QByteArray kSupplierList = kByteOrderMark + "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                                                  "Рузелин;1000*1250*1,5;47,25;\r\n"
                                                  "Гравокс 5;1000*1000*5;120;950\r\n"
                                                  "Кордилат 'Тормель plus';530*750*1,6;;420\r\n"
                                                  "Кордилат 'Тормель plus';530*750*2;;1 150,5\r\n";

// locale -a prints one name a line; after lower-casing, only the "utf8" spelling of the Russian
// UTF-8 locale matches. A missing command or a 10-second timeout counts as not installed, and the
// tests that need the locale then skip.
bool RussianLocaleInstalled() {
    QProcess locale;
    locale.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    if (!locale.waitForFinished(10000))
        return false;
    const QString all = QString::fromUtf8(locale.readAllStandardOutput()).toLower();
    return all.split(QLatin1Char('\n')).contains(QStringLiteral("ru_ru.utf8"));
}

// The text of a stored value as the settings file holds it (quote marks aside), read without QSettings,
// which keeps what it parsed once.
std::string StoredValue(const QString& iniFile, const std::string& key) {
    // Splitting on runs of CR and LF handles both line ends and drops blank lines. The first line
    // starting "key=" in any section wins. One enclosing pair of quotes is stripped, so
    // `StStorePrice.Caption="0:420;…"` gives `0:420;…`.
    const QString text = QString::fromUtf8(ReadAll(iniFile));
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (!line.startsWith(QString::fromStdString(key) + QLatin1Char('=')))
            continue;
        line = line.mid(static_cast<qsizetype>(key.size()) + 1);
        if (line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
            line = line.mid(1, line.size() - 2);
        return line.toStdString();
    }
    // A readable placeholder makes a missing key fail the comparison with a clear message.
    return "(none)";
}

class RaschetSheetPrices : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running.
        if (!QFileInfo(testsupport::SheetToolPath()).isExecutable())
            FAIL() << "raschet-sheet is not built";
    }
    // Paths inside the test's own settings folder, so Files() and the folder listings see
    // everything a test makes.
    QString File(const char* name) const {
        return config.Path() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    // Runs the tool against the test's settings folder under `locale`; the two empty slots are
    // used only by the pipe test, which puts a hook in the second.
    SheetRun Run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) const {
        return RunSheet(args, config.Path(), {locale, {}, {}});
    }
    // The folder holds only what the test made (no file set aside, no stray copy).
    QStringList Files() const { return QDir(config.Path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // A settings folder of the test's own; IniFile() is the settings file inside it.
    testsupport::ScopedConfigDir config;
};

TEST_F(RaschetSheetPrices, ExportWritesTheHeaderAndEveryMaterialWithItsPrices) {
    // The exported text below follows from the stored pairs: "0:420" exports as an empty per-m2
    // cell and 420 per sheet, and "300:0" as 300 per m2 and nothing per sheet. Sizes containing a
    // comma are quoted because the comma is also the separator.
    WriteAll(config.IniFile(), kStoredState);
    const SheetRun run = Run({QStringLiteral("--export-prices"), QStringLiteral("-")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kExportedWithPoints); // no byte order mark on standard output
    EXPECT_EQ(run.err, "");
    // The comment in kStoredState is still there byte for byte, so the export read the settings
    // file and never wrote it.
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

// Under Russian settings the CSV uses ';' and the decimal comma: 45.5 becomes "45,5", and sizes
// containing a comma no longer need quotes.
TEST_F(RaschetSheetPrices, ExportUnderRussianSettingsIsWhatARussianSpreadsheetReads) {
    if (!RussianLocaleInstalled())
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    WriteAll(config.IniFile(), kStoredState);
    const SheetRun run =
        Run({QStringLiteral("--export-prices"), QStringLiteral("-")}, QStringLiteral("ru_RU.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                                    "Кордилат 'Тормель plus';530*750*1,6;;420\r\n"
                                    "Кордилат 'Тормель plus';530*750*2;300;\r\n"))
        << run.out;
    EXPECT_TRUE(run.out.ends_with("\r\nРузелин;1000*1250*1,5;45,5;\r\n")) << run.out;
}

TEST_F(RaschetSheetPrices, ExportToAFileReplacesItWithAByteOrderMarkFirst) {
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("prices.csv");
    // The older content is longer than nothing; comparing the whole file afterwards shows no tail
    // of it survived.
    WriteAll(csv, "an earlier list that is much longer than nothing\n");
    const SheetRun run = Run({QStringLiteral("--export-prices"), csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(csv), kByteOrderMark + QByteArray::fromStdString(kExportedWithPoints));
    // The exact listing shows that no temporary or backup file was left next to the export.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Brovalin.ini"), QStringLiteral("prices.csv")}));
}

TEST_F(RaschetSheetPrices, ExportIntoAFifoWritesInPlace) {
    WriteAll(config.IniFile(), kStoredState);
    const QString fifo = File("prices.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader is there before the command opens the FIFO; the list fits into the pipe's buffer.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const SheetRun run = Run({QStringLiteral("--export-prices"), fifo});
    QByteArray got(65536, '\0');
    // One read of up to 64 KiB picks up everything buffered; it must return more than 0 bytes.
    const ssize_t size = ::read(reader, got.data(), static_cast<std::size_t>(got.size()));
    ::close(reader);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GT(size, 0);
    got.truncate(size);
    EXPECT_EQ(got, kByteOrderMark + QByteArray::fromStdString(kExportedWithPoints));
    struct stat st {};
    // lstat confirms the entry is still a FIFO, not a regular file put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

TEST_F(RaschetSheetPrices, ExportNeverWritesOverTheSettingsFile) {
    WriteAll(config.IniFile(), kStoredState);
    // Naming the settings file itself as the export target is refused with exit 2, and the file
    // keeps its bytes.
    const SheetRun run = Run({QStringLiteral("--export-prices"), config.IniFile()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("файл настроек программы"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

TEST_F(RaschetSheetPrices, RoundTripChangesNothingAndWritesNothing) {
    // The C locale always runs; the Russian one is added only when it is installed.
    std::vector<QString> locales{QStringLiteral("C.UTF-8")};
    if (RussianLocaleInstalled())
        locales.push_back(QStringLiteral("ru_RU.UTF-8"));
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        // Written again for each locale only; since no import may write, the bytes stay equal to
        // kStoredState through both formats.
        WriteAll(config.IniFile(), kStoredState);
        for (const char* name : {"prices.csv", "prices.xlsx"}) {
            SCOPED_TRACE(name);
            const QString file = File(name);
            ASSERT_EQ(Run({QStringLiteral("--export-prices"), file}, locale).exitCode, 0);
            // An .xlsx is written as a workbook (a ZIP archive), whatever the locale.
            EXPECT_EQ(ReadAll(file).startsWith("PK\3\4"), file.endsWith(QLatin1String(".xlsx")));
            const SheetRun run = Run({QStringLiteral("--import-prices"), file}, locale);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            // Importing the program's own export must find every price equal and report no change.
            EXPECT_EQ(run.out, "Цены не изменились.\n");
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
        }
    }
}

TEST_F(RaschetSheetPrices, ImportAppliesTheListAndKeepsEverythingElse) {
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("supplier.csv");
    WriteAll(csv, kSupplierList);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Worked from the list: stored "300:0" with ";;1 150,5" becomes "0:1150.5", since the space in
    // the number is skipped and a price in one column clears the other. 45.5 per m2 becomes 47.25.
    // The first row's 420 is unchanged. The tally is 3 changed + 1 unchanged + 14 not listed = 18
    // stored entries.
    EXPECT_EQ(run.out, "Цены изменены (3):\n"
                       "  Кордилат 'Тормель plus', 530*750*2: 300 за м2 → 1150.5 за лист\n"
                       "  Гравокс 5, 1000*1000*5: нет цены → 950 за лист\n"
                       "  Рузелин, 1000*1250*1,5: 45.5 за м2 → 47.25 за м2\n"
                       "Без изменений: 1; не указаны в файле, цены прежние: 14.\n");
    EXPECT_EQ(run.err,
              "raschet-sheet: " + csv.toStdString() +
                  ": строка 3: Гравокс 5, 1000*1000*5: даны обе цены; как в таблице, материал оценен за "
                  "лист, цена за м2 не используется\n");
    EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"),
              "0:420;0:1150.5;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;0:0;0:0;0:0;0:0;47.25:0;");
    EXPECT_EQ(StoredValue(config.IniFile(), "EdRoofL.Text"), "1500");
    EXPECT_EQ(StoredValue(config.IniFile(), "CbRoofVibro.Text"), "КД plus 2");
    EXPECT_EQ(StoredValue(config.IniFile(), "Placement"), "@ByteArray(xyz)");

    // The sheet of the stored state now has the roof's row priced per sheet.
    const SheetRun sheet = Run({});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("\r\n2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,,1150.5,5177.25,6.75\r\n"),
              std::string::npos)
        << sheet.out;
}

TEST_F(RaschetSheetPrices, ImportOfAWindows1251FileUnderRussianSettings) {
    if (!RussianLocaleInstalled())
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("cp1251.csv");
    // "Товар;Размер;Цена за м2;Цена за лист", "Гравокс 5;1000*1000*5;;950" and
    // "Рузелин;1000*1250*1,5;47,25;" in Windows-1251.
    WriteAll(csv, "\xD2\xEE\xE2\xE0\xF0\x3B\xD0\xE0\xE7\xEC\xE5\xF0\x3B\xD6\xE5\xED\xE0\x20\xE7\xE0\x20\xEC"
                  "\x32\x3B\xD6\xE5\xED\xE0\x20\xE7\xE0\x20\xEB\xE8\xF1\xF2\r\n"
                  "\xC3\xF0\xE0\xE2\xEE\xEA\xF1 5;1000*1000*5;;950\r\n"
                  "\xD0\xF3\xE7\xE5\xEB\xE8\xED;1000*1250*1,5;47,25;\r\n");
    // Under Russian settings the file, which is not valid UTF-8, is decoded as Windows-1251, and
    // both its rows apply.
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv}, QStringLiteral("ru_RU.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Рузелин, 1000*1250*1,5: 45,5 за м2 → 47,25 за м2\n"), std::string::npos)
        << run.out;
    // The stored caption takes the new price with the locale's comma, "47,25:0"; untouched entries
    // such as "300:0" keep their text.
    EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"),
              "0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;0:0;0:0;0:0;0:0;47,25:0;");
}

// The single price column's header does not say whether it is per m2 or per sheet, so --price-per
// decides: "sheet" gives 0:950 in the 11th entry, "m2" gives 950:0. The supplier column is
// ignored.
TEST_F(RaschetSheetPrices, OnePriceColumnIsReadAsPricePerSays) {
    const QString csv = File("one-price.csv");
    WriteAll(csv, "Товар;Размер;Цена, руб.;Поставщик\r\nГравокс 5;1000*1000*5;950;Север\r\n");
    for (const auto& [kind, stored] :
         {std::pair{"sheet",
                    "0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;0:0;0:0;0:0;0:0;45.5:0;"},
          std::pair{"m2",
                    "0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;950:0;0:0;0:0;0:0;0:0;0:0;0:0;45.5:0;"}}) {
        SCOPED_TRACE(kind);
        WriteAll(config.IniFile(), kStoredState);
        const SheetRun run = Run({QStringLiteral("--import-prices"), csv, QStringLiteral("--price-per"),
                                  QString::fromLatin1(kind)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"), stored);
    }
}

TEST_F(RaschetSheetPrices, TheSheetOfAWorkbookIsPickedByNameOrNumber) {
    const QString book = QStringLiteral(RASCHET_XLSX_DATA) + QStringLiteral("/two-sheets.xlsx");
    // The second sheet, «other.csv», gives Гравокс 10 88 in its one «Цена» column.
    const std::string stored =
        "0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:88;0:0;0:0;0:0;0:0;0:0;45.5:0;";
    // The sheet can be picked by its number, counted from 1, or by its name; both give the same
    // 12th entry, 0:88.
    for (const char* sheet : {"2", "other.csv"}) {
        SCOPED_TRACE(sheet);
        WriteAll(config.IniFile(), kStoredState);
        const SheetRun run =
            Run({QStringLiteral("--import-prices"), book, QStringLiteral("--sheet"), QString::fromUtf8(sheet),
                 QStringLiteral("--price-per"), QStringLiteral("sheet")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"), stored);
    }
    WriteAll(config.IniFile(), kStoredState);
    for (const auto& [args, message] :
         {std::pair{QStringList{book, QStringLiteral("--sheet"), QStringLiteral("3")},
                    "нет листа «3» (листы: «supplier.csv», «other.csv»)"},
          std::pair{QStringList{File("list.csv"), QStringLiteral("--sheet"), QStringLiteral("1")},
                    "--sheet бывает только для книги Excel (.xlsx)"}}) {
        // Written before each run; only the second case reads it.
        WriteAll(File("list.csv"), kSupplierList);
        const SheetRun run = Run(QStringList{QStringLiteral("--import-prices")} + args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
    }
}

TEST_F(RaschetSheetPrices, ImportFromAFifoIsRefusedWithoutWaitingForAWriter) {
    WriteAll(config.IniFile(), kStoredState);
    const QString fifo = File("prices.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nothing ever writes into the FIFO: the command would wait for ever if it opened it.
    const SheetRun run = Run({QStringLiteral("--import-prices"), fifo});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(fifo.toStdString() + "': это не обычный файл"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("цены не изменены"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

const QByteArray kListWithBadLines = "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                                     "Гравокс 5;1000*1000*5;;950\r\n"
                                     "Гравокс 7;1000*1000*7;;100\r\n"
                                     "Рузелин;1000*1250*1,5;47 за кг;\r\n"
                                     "Сальмерон 3004;1000*1000*4;30;\r\n";

TEST_F(RaschetSheetPrices, AnUnusableLineRefusesTheWholeFile) {
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("bad.csv");
    WriteAll(csv, kListWithBadLines);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv});
    // Exit 4: each unusable line is named, then a summary with their count, and nothing is
    // applied.
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "");
    const std::string prefix = "raschet-sheet: " + csv.toStdString() + ": ";
    EXPECT_EQ(run.err, prefix +
                           "строка 3: материала «Гравокс 7» размером «1000*1000*7» нет в каталоге; возможно, "
                           "«Гравокс 5»?\n" +
                           prefix + "строка 4: Рузелин, 1000*1250*1,5: цена за м2 «47 за кг» - не число\n" +
                           prefix +
                           "строк, которые нельзя использовать: 2; цены не изменены (такие строки пропускает "
                           "--skip-bad-lines)\n");
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

TEST_F(RaschetSheetPrices, SkipBadLinesAppliesTheOthersAndStillNamesThem) {
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("bad.csv");
    WriteAll(csv, kListWithBadLines);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv, QStringLiteral("--skip-bad-lines")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("строка 3: материала «Гравокс 7»"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("строка 4: Рузелин"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Цены изменены (2):\n"), std::string::npos) << run.out;
    // Only the two usable lines apply: the 11th entry becomes 0:950 and the 14th 30:0.
    EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"),
              "0:420;300:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;30:0;0:0;0:0;0:0;45.5:0;");
}

// With no settings file at all, the import still stores the full caption; every entry the list
// does not give is stored as 0:0.
TEST_F(RaschetSheetPrices, OnTheFirstRunTheImportedPricesAreStored) {
    const QString csv = File("supplier.csv");
    WriteAll(csv, kSupplierList);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(StoredValue(config.IniFile(), "StStorePrice.Caption"),
              "0:420;0:1150.5;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;0:0;0:0;0:0;0:0;47.25:0;");
    const SheetRun exported = Run({QStringLiteral("--export-prices"), QStringLiteral("-")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The export reads back the price that the first run stored.
    EXPECT_NE(exported.out.find("\r\nГравокс 5,1000*1000*5,,950\r\n"), std::string::npos) << exported.out;
}

// A settings file the program cannot read is never written, nor moved aside: both commands refuse.
struct UnreadableStateCase {
    const char* name;
    // An empty value puts a folder where the settings file belongs.
    QByteArray bytes; // empty: a folder in the file's place
    const char* message;
};

class RaschetSheetPricesUnreadable : public RaschetSheetPrices,
                                     public ::testing::WithParamInterface<UnreadableStateCase> {};

TEST_P(RaschetSheetPricesUnreadable, NeitherCommandTouchesIt) {
    const UnreadableStateCase& c = GetParam();
    // A folder in the file's place makes the settings path exist without being a regular file.
    if (c.bytes.isEmpty())
        ASSERT_TRUE(QDir().mkdir(config.IniFile()));
    else
        WriteAll(config.IniFile(), c.bytes);
    const QString csv = File("supplier.csv");
    WriteAll(csv, kSupplierList);
    const QString exported = File("exported.csv");
    // Each command is tried in turn against the same unreadable state; both must exit 2 with the
    // case's message and print nothing.
    for (const QStringList& args : {QStringList{QStringLiteral("--import-prices"), csv},
                                    QStringList{QStringLiteral("--export-prices"), exported}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const SheetRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    if (c.bytes.isEmpty())
        EXPECT_TRUE(QFileInfo(config.IniFile()).isDir());
    else
        EXPECT_EQ(ReadAll(config.IniFile()), c.bytes);
    EXPECT_FALSE(QFileInfo::exists(exported));
    // Nothing set aside, no copy left: the folder holds what the test made.
    EXPECT_EQ(QDir(config.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Brovalin.ini"), QStringLiteral("supplier.csv")}));
}

// The @Variant value is one that QSettings would deserialize; FormatError lacks the closing ']' of
// its section header.
INSTANTIATE_TEST_SUITE_P(
    RaschetSheetPrices, RaschetSheetPricesUnreadable,
    ::testing::Values(UnreadableStateCase{"SerializedObject",
                                          "[General]\nStStorePrice.Caption=@Variant(\\0\\0\\0\\x7f)\n",
                                          "поврежден"},
                      UnreadableStateCase{"NotText", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), "поврежден"},
                      UnreadableStateCase{"FormatError", "[General\nEdRoofL.Text=1\n", "поврежден"},
                      UnreadableStateCase{"FolderInItsPlace", QByteArray(), "не является обычным файлом"}),
    testsupport::CaseName{});

// Price lists refused as a whole, before the stored state is read.
struct RefusedListCase {
    const char* name;
    // An empty value means no file is written, so the list path does not exist.
    QByteArray bytes; // empty: no file at all
    int exitCode;
    const char* message;
};

class RaschetSheetPricesRefused : public RaschetSheetPrices,
                                  public ::testing::WithParamInterface<RefusedListCase> {};

TEST_P(RaschetSheetPricesRefused, NothingIsApplied) {
    const RefusedListCase& c = GetParam();
    WriteAll(config.IniFile(), kStoredState);
    const QString csv = File("list.csv");
    if (!c.bytes.isEmpty())
        WriteAll(csv, c.bytes);
    // --skip-bad-lines is given, yet each case is still refused, which shows these refusals cover
    // the whole file rather than single lines.
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv, QStringLiteral("--skip-bad-lines")});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("цены не изменены"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

// Exit 2 only when the file cannot be read; every refusal of the file's content exits 4.
INSTANTIATE_TEST_SUITE_P(
    RaschetSheetPrices, RaschetSheetPricesRefused,
    ::testing::Values(RefusedListCase{"Missing", QByteArray(), 2, "не удается прочитать файл"},
                      RefusedListCase{"Binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), 4,
                                      "не текстовый файл"},
                      RefusedListCase{"ZipButNoWorkbook", QByteArray("PK\3\4\0\0\0\0", 8), 4,
                                      "файл не книга Excel (.xlsx) или поврежден"},
                      RefusedListCase{"Utf16", QByteArray("\xFF\xFE\x1D\x04\x10\x04", 6), 4, "UTF-16"},
                      RefusedListCase{"HeaderOnly", "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n", 4,
                                      "нет ни одной строки с материалом и ценами"},
                      RefusedListCase{"OnlyBadLines", "Товар;Размер;Цена за лист\r\nГравокс 7;1;2;\r\n", 4,
                                      "нет ни одной строки, которую можно использовать"},
                      RefusedListCase{"NoHeader", "Гравокс 5;1000*1000*5;;950\r\n", 4,
                                      "не найдена строка заголовка: нужны столбцы наименования"},
                      RefusedListCase{"OnePriceColumnOfUnknownKind",
                                      "Наименование;Размер;Цена\r\nГравокс 5;1000*1000*5;950\r\n", 4,
                                      "в столбце «Цена» не сказано, цена за м2 или за лист: укажите "
                                      "--price-per m2 или --price-per sheet"}),
    testsupport::CaseName{});

struct UsageCase {
    const char* name;
    // "{dir}" in an argument is replaced with the test's settings folder.
    std::vector<const char*> args;
    const char* message;
};

class RaschetSheetPricesUsage : public RaschetSheetPrices, public ::testing::WithParamInterface<UsageCase> {};

// Every wrong combination exits 2 before anything is read or written: the settings keep their
// bytes and no output file appears.
TEST_P(RaschetSheetPricesUsage, ExitsWithTwoAndChangesNothing) {
    WriteAll(config.IniFile(), kStoredState);
    WriteAll(File("list.csv"), kSupplierList);
    QStringList args;
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a).replace(QStringLiteral("{dir}"), config.Path());
    const SheetRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("Brovalin.ini"), QStringLiteral("list.csv")}));
}

INSTANTIATE_TEST_SUITE_P(
    RaschetSheetPrices, RaschetSheetPricesUsage,
    ::testing::Values(
        UsageCase{"ExportAndImport",
                  {"--export-prices", "{dir}/out.csv", "--import-prices", "{dir}/list.csv"},
                  "либо выводится (--export-prices), либо загружается (--import-prices)"},
        UsageCase{"ImportWithCsv",
                  {"--import-prices", "{dir}/list.csv", "--csv"},
                  "--import-prices не сочетается с --csv"},
        UsageCase{"ExportWithPdf", {"--export-prices", "-", "--pdf", "{dir}/x.pdf"}, "не сочетается с --pdf"},
        UsageCase{"ImportWithSettings",
                  {"--import-prices", "{dir}/list.csv", "--settings", "{dir}/Brovalin.ini"},
                  "не сочетается с --settings"},
        UsageCase{"ImportWithAFile",
                  {"--import-prices", "{dir}/list.csv", "{dir}/Brovalin.ini"},
                  "работает с сохраненными ценами пользователя"},
        UsageCase{"ImportWithoutFile", {"--import-prices"}, "после --import-prices нужно имя файла"},
        UsageCase{"ImportOfAnEmptyName", {"--import-prices", ""}, "после --import-prices нужно имя файла"},
        UsageCase{
            "SkipBadLinesAlone", {"--skip-bad-lines"}, "--skip-bad-lines бывает только с --import-prices"},
        UsageCase{"PricePerAlone", {"--price-per", "m2"}, "--price-per бывает только с --import-prices"},
        UsageCase{"PricePerWithExport",
                  {"--export-prices", "-", "--price-per", "sheet"},
                  "--price-per бывает только с --import-prices"},
        UsageCase{"PricePerOfNoKind",
                  {"--import-prices", "{dir}/list.csv", "--price-per", "м2"},
                  "--price-per: m2 (за м2) или sheet (за лист), а не 'м2'"},
        UsageCase{"SheetAlone", {"--sheet", "1"}, "--sheet бывает только с --import-prices"},
        UsageCase{"SkipBadLinesWithExport",
                  {"--export-prices", "-", "--skip-bad-lines"},
                  "--skip-bad-lines бывает только с --import-prices"}),
    testsupport::CaseName{});

TEST_F(RaschetSheetPrices, ExportToAPipeWithoutReaderExitsWithThree) {
    WriteAll(config.IniFile(), kStoredState);
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except where they are duplicated on purpose.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]); // nobody will read
    const int writeEnd = fds[1];
    // The lambda puts the write end onto standard output; the duplicate made by dup2 does not
    // carry O_CLOEXEC, so it stays open in the child. With the read end closed, every write fails.
    const SheetRun run =
        RunSheet({QStringLiteral("--export-prices"), QStringLiteral("-")}, config.Path(),
                 {QStringLiteral("C.UTF-8"), [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); }, {}});
    ::close(writeEnd);
    // Exit 3 sets a failure to write standard output apart from the usage and file errors, which
    // exit 2.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("стандартный вывод"), std::string::npos) << run.err;
}

// With the quote book in use (its folder in the user's documents exists) the shop's price list is the
// book's, shared by every seat: the import changes it there and leaves the user's own settings file as
// it was, and the export and the sheet of the stored state read it there.
class RaschetSheetPricesOfTheBook : public RaschetSheetPrices {
  protected:
    void SetUp() override {
        RaschetSheetPrices::SetUp();
        // The documents folder and its calculations folder must exist for the book to be in use;
        // the user's settings are written as well, so it can be shown that they stay unchanged.
        const QString documents = config.MakeDocumentsFolder();
        ASSERT_FALSE(documents.isEmpty());
        m_book = documents + QStringLiteral("/Расчёты");
        ASSERT_TRUE(QDir().mkpath(m_book));
        WriteAll(config.IniFile(), kStoredState);
    }
    // The book's shared price list, a hidden file in the book's folder.
    QString ShopFile() const { return m_book + QStringLiteral("/.raschet-shop"); }
    QString m_book;
};

TEST_F(RaschetSheetPricesOfTheBook, ImportChangesTheBooksListAndNotTheSettingsFile) {
    const QString csv = File("supplier.csv");
    WriteAll(csv, kSupplierList);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // rfind with a position of 0 is a starts-with check.
    EXPECT_EQ(run.out.rfind("Цены изменены (3):\n", 0), 0u) << run.out;
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState) << "the comment is still there: never written";
    // The import writes into the book's list the same caption it would store in the settings file
    // without a book.
    EXPECT_EQ(StoredValue(ShopFile(), "StStorePrice.Caption"),
              "0:420;0:1150.5;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:950;0:0;0:0;0:0;0:0;0:0;0:0;47.25:0;");

    const SheetRun exported = Run({QStringLiteral("--export-prices"), QStringLiteral("-")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(exported.out.find("Кордилат 'Тормель plus',530*750*2,,1150.5\r\n"), std::string::npos)
        << exported.out;
    EXPECT_NE(exported.out.find("Рузелин,\"1000*1250*1,5\",47.25,\r\n"), std::string::npos) << exported.out;

    // The sheet of the stored state has the roof's row at the book's price, as the window opens it.
    const SheetRun sheet = Run({});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("\r\n2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,,1150.5,5177.25,6.75\r\n"),
              std::string::npos)
        << sheet.out;
}

TEST_F(RaschetSheetPricesOfTheBook, ADamagedListOfTheBookIsNeverWrittenOver) {
    // The section header lacks its closing ']', a format error.
    const QByteArray damaged = "[General\nStStorePrice.Caption=0:420;\n";
    WriteAll(ShopFile(), damaged);
    const QString csv = File("supplier.csv");
    WriteAll(csv, kSupplierList);
    const SheetRun run = Run({QStringLiteral("--import-prices"), csv});
    // The import refuses with exit 2, names the list as damaged, and leaves both the list and the
    // user's settings byte for byte as they were.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(".raschet-shop поврежден (ошибка формата); цены не изменены"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(ShopFile()), damaged);
    EXPECT_EQ(ReadAll(config.IniFile()), kStoredState);
}

} // namespace
