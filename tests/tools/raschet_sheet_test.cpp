// The headless command raschet-sheet, run as a separate process on small settings files: its outputs,
// its options and its exit codes, also when standard output cannot be written.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/config_dir.h"
#include "support/json.h"
#include "support/sheet_tool.h"

namespace {

using testsupport::PrintTo;

using testsupport::RunOptions;
using testsupport::RunSheet;
using testsupport::SheetRun;

// Resolved once at static initialisation; SetUp checks it before every test, so a missing build
// fails each test and names the path it looked at.
const QString kProgram = testsupport::SheetToolPath();

// Writes each key through QSettings in INI form, so keys without a slash, such as EdRoofL.Text,
// land in the General section. The sync and status check turn a write failure into a test failure,
// but an ASSERT in a void helper only returns from the helper, so the calling test goes on and
// runs the command against whatever file is there.
void WriteSettings(const QString& file, const std::map<std::string, std::string>& values) {
    QSettings settings(file, QSettings::IniFormat);
    for (const auto& [key, value] : values)
        settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

// Writes the text byte for byte, unlike WriteSettings, so a case can hold lowercase keys, other
// sections or only a comment exactly as written; Truncate drops anything an earlier write left in
// the file.
void WriteText(const QString& file, const char* text) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(text), static_cast<qint64>(std::strlen(text)));
}

// Splits on every occurrence of end and requires the text to finish with it: "a\r\nb\r\n" gives
// {"a","b"}, while "a\r\nb" gives {"a"} and a failed expectation for the left-over "b". An empty
// text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto pos = text.find(end); pos != std::string::npos; pos = text.find(end, start)) {
        lines.push_back(text.substr(start, pos - start));
        start = pos + end.size();
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

QJsonObject ParseJson(const std::string& text) {
    return testsupport::StrictJsonObject(QByteArray::fromStdString(text));
}

// Lists the locales with locale -a and compares whole lines ignoring case, after turning utf-8 in
// the wanted name into utf8, so ru_RU.UTF-8 is looked for as ru_ru.utf8. If the listing does not
// finish within 10 seconds the locale counts as missing, and callers then test fewer locales
// instead of failing.
bool LocaleInstalled(const char* name) {
    QProcess locale;
    locale.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    if (!locale.waitForFinished(10000))
        return false;
    const QString all = QString::fromUtf8(locale.readAllStandardOutput()).toLower();
    return all.split(QLatin1Char('\n'))
        .contains(
            QString::fromLatin1(name).toLower().replace(QStringLiteral("utf-8"), QStringLiteral("utf8")));
}

// Roof 1500 x 1200 with "КД plus 2", priced 100 per m2; a per-sheet price on a row without quantity.
const std::map<std::string, std::string> kRoofSettings{
    {"EdRoofL.Text", "1500"},
    {"EdRoofW.Text", "1200"},
    {"CbRoofVibro.Text", "КД plus 2"},
    {"StStorePrice.Caption", "0:0;100:0;0:0;0:0;0:0;0:0;0:0;0:0;0:33;"},
};

class RaschetSheet : public ::testing::Test {
  protected:
    // Fails rather than skips when the tool is not executable, so a build without it cannot pass
    // unnoticed.
    void SetUp() override {
        if (!QFileInfo(kProgram).isExecutable())
            FAIL() << "raschet-sheet is not built at " << kProgram.toStdString();
    }
    // The default name inputs.ini is the same file the usage cases name as "{dir}/inputs.ini", so
    // those cases point at the file this fixture writes.
    QString File(const char* name = "inputs.ini") const { return config.Path() + QLatin1Char('/') + name; }
    // Every file a test writes lives in this folder, and its path is passed as the second argument
    // of each RunSheet.
    testsupport::ScopedConfigDir config;
};

TEST_F(RaschetSheet, CsvHasTheHeaderEveryRowAndTheTotals) {
    WriteSettings(File(), kRoofSettings);
    const SheetRun run = RunSheet({QStringLiteral("--settings"), File()}, config.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Lines end in CRLF; the 20 lines are the header, 18 rows and the totals line.
    const std::vector<std::string> lines = Lines(run.out, "\r\n");
    ASSERT_EQ(lines.size(), 20u) << run.out;
    EXPECT_EQ(lines[0], "Id,Name,Size,AmountS,AmountN,PriceS,PriceN,Summa,Weight");
    // Fields holding a comma are quoted, like the size "530*750*1,6" here and the name on row 9; a
    // row with no input leaves every number field empty.
    EXPECT_EQ(lines[1], "1,Кордилат 'Тормель plus',\"530*750*1,6\",,,,,,");
    // Worked numbers: the roof 1500 × 1200 gives the area 1.8, and at the price 100 from the
    // second entry of StStorePrice.Caption the sum is 1.8 × 100 = 180; row numbers are printed in
    // their shortest form, without fixed decimals.
    EXPECT_EQ(lines[2], "2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,100,,180,6.75");
    // The per-sheet price 33 comes from the last entry of the price string; with no quantity on
    // the row its sum stays empty.
    EXPECT_EQ(lines[9], "9,\"Фенсалин ЛМ 12,5\",\"1200*2000*12,5\",,,,33,,");
    EXPECT_EQ(lines[18], "18,Рузелин,\"1000*1250*1,5\",,,,,,");
    // The totals line has no Id and fixed decimals: two for the sum, three for the weight.
    EXPECT_EQ(lines[19], ",Итого,,,,,,180.00,6.750");
}

TEST_F(RaschetSheet, JsonHasTheSameSheet) {
    WriteSettings(File(), kRoofSettings);
    const SheetRun run =
        RunSheet({QStringLiteral("--json"), QStringLiteral("--settings"), File()}, config.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One compact line; the keys of an object come in alphabetical order.
    EXPECT_NE(
        run.out.find("{\"AmountN\":4.5,\"AmountS\":1.8,\"Id\":2,\"Name\":\"Кордилат 'Тормель plus'\","
                     "\"PriceN\":null,\"PriceS\":100,\"Size\":\"530*750*2\",\"Summa\":180,\"Weight\":6.75}"),
        std::string::npos)
        << run.out;
    // Keys sort by code point, so the uppercase StAllWeight and StSumma come before the lowercase
    // rows; totals are strings with fixed decimals, while row values are numbers.
    EXPECT_TRUE(run.out.starts_with("{\"StAllWeight\":\"6.750\",\"StSumma\":\"180.00\",\"rows\":["))
        << run.out;
    EXPECT_TRUE(run.out.ends_with("]}\n")) << run.out;
    // Exactly one newline, the final one, so the whole document is a single line.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;

    const QJsonObject doc = ParseJson(run.out);
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 18);
    const QJsonObject ninth = rows[8].toObject();
    EXPECT_EQ(ninth.value(QStringLiteral("Id")).toInt(), 9);
    EXPECT_EQ(ninth.value(QStringLiteral("Name")).toString(), QStringLiteral("Фенсалин ЛМ 12,5"));
    EXPECT_EQ(ninth.value(QStringLiteral("PriceN")).toDouble(), 33.0);
    // Where the CSV leaves a field empty, the JSON gives null.
    EXPECT_TRUE(ninth.value(QStringLiteral("Summa")).isNull());
    EXPECT_TRUE(ninth.value(QStringLiteral("AmountS")).isNull());
    EXPECT_EQ(doc.value(QStringLiteral("StSumma")).toString(), QStringLiteral("180.00"));
}

TEST_F(RaschetSheet, WithoutSettingsReadsTheUsersOwnStoredState) {
    // Nothing is named on the command line and the state goes into the scoped folder's own ini
    // file, so the total 180.00 can only come from there.
    WriteSettings(config.IniFile(), kRoofSettings);
    const SheetRun run = RunSheet({}, config.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with(",Итого,,,,,,180.00,6.750\r\n")) << run.out;
}

TEST_F(RaschetSheet, EmptySettingsFileGivesAnEmptySheet) {
    // A zero-byte file named with --settings is accepted with exit 0, unlike the named files of
    // RaschetSheetForeignFile, which hold text but no stored value and exit 2.
    QFile empty(File());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const SheetRun run = RunSheet({QStringLiteral("--settings"), File()}, config.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out, "\r\n");
    ASSERT_EQ(lines.size(), 20u);
    // Names and sizes of the rows appear even with no stored value; the number fields stay empty.
    EXPECT_EQ(lines[2], "2,Кордилат 'Тормель plus',530*750*2,,,,,,");
    EXPECT_EQ(lines[19], ",Итого,,,,,,0.00,0.000");
}

TEST_F(RaschetSheet, UnreadableDimensionExitsWithOneAndTheMessage) {
    // "1 2" is not an integer, so the length cannot be read; exit 1 together with an empty stdout
    // shows that nothing partial is printed before the error.
    WriteSettings(File(),
                  {{"EdRoofL.Text", "1 2"}, {"EdRoofW.Text", "1000"}, {"CbRoofVibro.Text", "КД plus 2"}});
    const SheetRun run = RunSheet({QStringLiteral("--settings"), File()}, config.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("'1 2' is not a valid integer value"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// ---------------------------------------------------------------------------------------------------
// Which text goes to standard output, and its numbers under any locale.

struct OutputCase {
    const char* name;
    std::vector<const char*> args;
    // Chooses which checks apply: parsing one JSON document, or splitting CSV lines.
    bool json; // else CSV
};

class RaschetSheetOutput : public RaschetSheet, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RaschetSheetOutput, PrintsTheChosenTextWithAPointInEveryLocale) {
    WriteSettings(File(), kRoofSettings);
    QStringList args{QStringLiteral("--settings"), File()};
    // The case's options follow the settings file, so NoOutputOption checks that CSV is the
    // default text.
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a);
    // C.UTF-8 always runs; ru_RU.UTF-8 runs only where installed, and that locale uses a comma as
    // decimal separator, which the output must not take over.
    std::vector<QString> locales{QStringLiteral("C.UTF-8")};
    if (LocaleInstalled("ru_RU.UTF-8"))
        locales.push_back(QStringLiteral("ru_RU.UTF-8"));
    for (const QString& locale : locales) {
        SCOPED_TRACE(locale.toStdString());
        // The two empty slots are the ones the stdout tests below fill with a setup function and a
        // device path.
        const SheetRun run = RunSheet(args, config.Path(), {locale, {}, {}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (GetParam().json) {
            const QJsonObject doc = ParseJson(run.out);
            EXPECT_EQ(doc.value(QStringLiteral("StAllWeight")).toString(), QStringLiteral("6.750"));
            // A point, "1.8,", and not "1,8", whatever the locale.
            EXPECT_NE(run.out.find("\"AmountS\":1.8,"), std::string::npos) << run.out;
        } else {
            const std::vector<std::string> lines = Lines(run.out, "\r\n");
            ASSERT_EQ(lines.size(), 20u) << run.out;
            EXPECT_EQ(lines[2], "2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,100,,180,6.75");
            EXPECT_EQ(lines[19], ",Итого,,,,,,180.00,6.750");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RaschetSheet, RaschetSheetOutput,
                         ::testing::Values(OutputCase{"NoOutputOption", {}, false},
                                           OutputCase{"Csv", {"--csv"}, false},
                                           OutputCase{"Json", {"--json"}, true}),
                         testsupport::CaseName{});

TEST_F(RaschetSheet, VersionIsTheProjectVersion) {
    const SheetRun run = RunSheet({QStringLiteral("--version")}, config.Path());
    EXPECT_EQ(run.exitCode, 0);
    // The literal is joined with the macro at compile time, so the expected line carries the
    // version the test itself was built with.
    EXPECT_EQ(run.out, "raschet-sheet " RASCHET_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(RaschetSheet, HelpNamesEveryOptionInRussian) {
    const SheetRun run = RunSheet({QStringLiteral("--help")}, config.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Использование: raschet-sheet"), std::string::npos) << run.out;
    // The Russian placeholders <файл> and <папка>, and the --pdf-dir form with several files, must
    // all appear.
    for (const char* option : {"--help", "--version", "--settings <файл>", "--csv", "--json", "--pdf <файл>",
                               "--pdf-dir <папка>", "--pdf-dir ПАПКА ФАЙЛ...", "--export-prices <файл>",
                               "--import-prices <файл>", "--skip-bad-lines", "Аргументы:"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option << "\n" << run.out;
    EXPECT_NE(run.out.find("Параметры:"), std::string::npos) << run.out;
    // Any of these English words anywhere in the help fails the test, even inside a longer word.
    for (const char* english : {"Usage", "Options:", "Displays"})
        EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
}

// ---------------------------------------------------------------------------------------------------
// No text of the command shows a number that is not finite: a price of 10^308 makes the row's sum
// overflow. JSON writes such a number as null, CSV leaves the field empty.

TEST_F(RaschetSheet, AnOverflowingSumIsNeitherInfNorNan) {
    std::map<std::string, std::string> values = kRoofSettings;
    // "1" followed by 308 zeros is 10^308, set in the second slot where kRoofSettings has 100; the
    // row sum 1.8 × 10^308 exceeds the largest double, about 1.797 × 10^308, and overflows to
    // infinity.
    values["StStorePrice.Caption"] = "0:0;1" + std::string(308, '0') + ":0;";
    WriteSettings(File(), values);
    // Case-insensitive, so inf, Inf, infinity, nan and NaN are all caught.
    const QRegularExpression nonFinite(QStringLiteral("inf|nan"), QRegularExpression::CaseInsensitiveOption);

    const SheetRun csv = RunSheet({QStringLiteral("--settings"), File()}, config.Path());
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_FALSE(nonFinite.match(QString::fromStdString(csv.out)).hasMatch()) << csv.out;
    // The sheet keeps its 20 lines; only the overflowing fields change.
    EXPECT_EQ(Lines(csv.out, "\r\n").size(), 20u);

    const SheetRun json =
        RunSheet({QStringLiteral("--json"), QStringLiteral("--settings"), File()}, config.Path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_FALSE(nonFinite.match(QString::fromStdString(json.out)).hasMatch()) << json.out;
    const QJsonObject doc = ParseJson(json.out);
    EXPECT_EQ(doc.value(QStringLiteral("rows")).toArray().size(), 18);
}

// ---------------------------------------------------------------------------------------------------
// A settings file named on the command line must hold stored values; the user's own file may be
// without them (the first run).

struct ForeignFileCase {
    const char* name;
    // Written raw through WriteText, so each case keeps its exact INI shape.
    const char* text;
};

class RaschetSheetForeignFile : public RaschetSheet, public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(RaschetSheetForeignFile, NamedExitsWithTwoAndSaysWhy) {
    // Named with --settings, a file without any stored value is refused: exit 2, the file's path
    // and the reason on stderr, nothing on stdout.
    WriteText(File(), GetParam().text);
    const SheetRun run = RunSheet({QStringLiteral("--settings"), File()}, config.Path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(File().toStdString()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("нет ни одного сохраненного значения"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_P(RaschetSheetForeignFile, TheUsersOwnGivesAnEmptySheet) {
    // The same text as the user's own file is taken as a first run and gives the empty sheet.
    WriteText(config.IniFile(), GetParam().text);
    const SheetRun run = RunSheet({}, config.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with(",Итого,,,,,,0.00,0.000\r\n")) << run.out;
}

// Each text lacks stored values in its own way: keys in another section, unrelated keys, the right
// keys in another case (so key matching must be case-sensitive), only StorageVersion under
// MainForm, or only a comment.
INSTANTIATE_TEST_SUITE_P(
    RaschetSheet, RaschetSheetForeignFile,
    ::testing::Values(ForeignFileCase{"WrongSection", "[Inputs]\nEdRoofL.Text=1500\nEdRoofW.Text=1200\n"},
                      ForeignFileCase{"UnrelatedKeys", "[General]\nwidth=1500\nheight=1200\n"},
                      ForeignFileCase{"KeysInOtherCase", "edroofl.text=1500\nEDROOFW.TEXT=1200\n"},
                      ForeignFileCase{"WindowPlacementOnly", "[MainForm]\nStorageVersion=1\n"},
                      ForeignFileCase{"CommentOnly", "; inputs of the roof\n"}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Standard output that cannot be written: a pipe whose reader is gone, a full device. The command
// says so on stderr and exits with 3.

struct StdoutCase {
    const char* name;
    // Each "{ini}" is replaced by the path of the settings file that Args writes.
    std::vector<const char*> args; // "{ini}" stands for the filled settings
};

class RaschetSheetStdout : public RaschetSheet, public ::testing::WithParamInterface<StdoutCase> {
  protected:
    // Writes the roof settings before building the list, so every case has a filled file even
    // when, as for --help and --version, its arguments never name it.
    QStringList Args() {
        WriteSettings(File(), kRoofSettings);
        QStringList args;
        for (const char* a : GetParam().args)
            args << QString::fromUtf8(a).replace(QStringLiteral("{ini}"), File());
        return args;
    }
    // Only exit 3 and a mention of standard output are required, not the whole message.
    static void ExpectReported(const SheetRun& run) {
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.err.find("стандартный вывод"), std::string::npos) << run.err;
    }
};

TEST_P(RaschetSheetStdout, APipeWithoutReaderExitsWithThree) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of started processes; only the dup2 in the setup function
    // gives the command the write end as its stdout, since dup2 clears close-on-exec on the new
    // descriptor.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]); // nobody will read
    const int writeEnd = fds[1];
    const QStringList args = Args();
    // The lambda copies the descriptor number; writes to a pipe with no reader fail with EPIPE or
    // raise SIGPIPE, and the command still has to report the failure and exit 3.
    const SheetRun run =
        RunSheet(args, config.Path(),
                 {QStringLiteral("C.UTF-8"), [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); }, {}});
    ::close(writeEnd);
    ExpectReported(run);
}

TEST_P(RaschetSheetStdout, AFullDeviceExitsWithThree) {
    // mknod of a character device needs root, so runs as other users skip this case.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString device = File("full");
    // A character device with major 1 and minor 7, which on Linux is the full device, where every
    // write fails with ENOSPC; it is made inside the test folder with mode 0600.
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, ::makedev(1, 7)), 0)
        << std::strerror(errno);
    // The third field names the file the command gets as standard output.
    const SheetRun run = RunSheet(Args(), config.Path(), {QStringLiteral("C.UTF-8"), {}, device});
    ExpectReported(run);
    struct stat st {};
    // lstat, not stat, so a symlink put in its place would show; after the run the path must still
    // be a character device, not a file written over it.
    ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    RaschetSheet, RaschetSheetStdout,
    ::testing::Values(StdoutCase{"Csv", {"--settings", "{ini}"}},
                      StdoutCase{"Json", {"--settings", "{ini}", "--json"}},
                      StdoutCase{"PdfToStandardOutput", {"--settings", "{ini}", "--pdf", "-"}},
                      StdoutCase{"Help", {"--help"}}, StdoutCase{"Version", {"--version"}}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------

struct UsageCase {
    const char* name;
    // Each "{dir}" is replaced by the test folder's path.
    std::vector<const char*> args; // "{dir}" stands for the test's own folder
    // A piece of text that must appear somewhere in stderr.
    const char* message;
};

class RaschetSheetUsage : public RaschetSheet, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(RaschetSheetUsage, ExitsWithTwoAndSaysWhy) {
    // Writes the settings first, so "{dir}/inputs.ini" exists and only the arguments can be at
    // fault.
    WriteSettings(File(), kRoofSettings);
    QStringList args;
    for (const char* a : GetParam().args)
        args << QString::fromUtf8(a).replace(QStringLiteral("{dir}"), config.Path());
    const SheetRun run = RunSheet(args, config.Path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A missing file and a folder give the same message; --settings as the last argument has no file;
// --pdf "-" together with --csv puts two texts on stdout and is refused; an empty string after
// --pdf counts as no file name.
INSTANTIATE_TEST_SUITE_P(
    RaschetSheet, RaschetSheetUsage,
    ::testing::Values(
        UsageCase{"UnknownOption", {"--xml"}, "неизвестный параметр"},
        UsageCase{"SettingsWithoutFile", {"--json", "--settings"}, "после --settings нужно имя файла"},
        UsageCase{"MissingFile", {"--settings", "{dir}/missing.ini"}, "не удается прочитать файл настроек"},
        UsageCase{"DirectoryAsFile", {"--settings", "{dir}"}, "не удается прочитать файл настроек"},
        UsageCase{"StrayArgument", {"--settings", "{dir}/inputs.ini", "sheet.csv"}, "лишний аргумент"},
        UsageCase{"CsvAndJson", {"--settings", "{dir}/inputs.ini", "--csv", "--json"}, "--csv или --json"},
        UsageCase{"PdfAndTextBothToStandardOutput",
                  {"--settings", "{dir}/inputs.ini", "--pdf", "-", "--csv"},
                  "стандартный вывод"},
        UsageCase{
            "EmptyPdfName", {"--settings", "{dir}/inputs.ini", "--pdf", ""}, "после --pdf нужно имя файла"}),
    testsupport::CaseName{});

} // namespace
