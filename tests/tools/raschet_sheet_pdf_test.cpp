// raschet-sheet --pdf: the printed materials page of the stored inputs as a PDF file, with the user's
// decimal separator, alone or next to the sheet's text on standard output; PDF targets that are no
// regular files (standard output, a FIFO, devices, a socket); and the exit codes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "storage/form_storage.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

// Path of the program under test, fixed when the tests are built through the RASCHET_SHEET_PROGRAM
// macro; SetUp stops a test early when nothing executable is there.
QString SheetTool() {
    return QStringLiteral(RASCHET_SHEET_PROGRAM);
}

// The result of one run; a run that timed out or crashed leaves exitCode at -1 and every text
// empty, because RunProgram then returns a default ToolRun.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
    // Standard output as bytes, undecoded: a PDF written to standard output is binary, and
    // decoding it as UTF-8 would change it.
    QByteArray rawOut;
};

// Runs a program with LANG set to `lang` and waits for it up to 60 seconds; the C.UTF-8 default
// gives the decimal point, so tests that pass no locale expect points in the totals.
ToolRun RunProgram(const QString& program, const QStringList& args,
                   const QString& lang = QStringLiteral("C.UTF-8")) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), lang);
    // LC_ALL and LC_NUMERIC would override LANG for number formatting, so both are removed; only
    // `lang` then picks the decimal separator.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    // A crash counts like a timeout: the run is recorded as a failure, and the default ToolRun
    // keeps later checks from reading a half-finished process.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    // Standard output is read only once, so the same bytes are kept both decoded (out) and raw
    // (rawOut).
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitCode(), QString::fromUtf8(out), QString::fromUtf8(process.readAllStandardError()),
            out};
}

// Bytes in the file system's encoding, as the POSIX calls below need them for paths with non-ASCII
// names.
QByteArray Path(const QString& file) {
    return QFile::encodeName(file);
}

// The kind of file system entry at `file` (S_IFREG, S_IFIFO, ...), 0 when there is none.
mode_t EntryKind(const QString& file) {
    // lstat looks at the entry itself rather than what a link points to, so a target swapped for a
    // symbolic link would show up as a different kind.
    struct stat st {};
    // A missing entry gives 0, which matches no S_IF* kind and therefore fails the kind check.
    if (::lstat(Path(file).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

class SheetToolPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both checks are ASSERTs, so a test does not go on to run a missing program or read a PDF
        // with no text extractor.
        ASSERT_TRUE(QFileInfo(SheetTool()).isExecutable()) << "build the raschet-sheet target first";
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext was not found on PATH; install poppler-utils";
    }

    // Writes `values` through the program's own storage into inputs.ini in the test folder and
    // returns its path; each call overwrites the same file.
    QString Settings(const storage::StoredValues& values) {
        const QString file = dir.filePath(QStringLiteral("inputs.ini"));
        storage::FormStorage(file).Store(values);
        return file;
    }

    QString PdfText(const QString& file) {
        // -layout keeps a row's label and number on one line, which the totals patterns rely on,
        // and "-" sends the text to standard output; runs under the C.UTF-8 default.
        return RunProgram(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")}).out;
    }

    // Roof 1800 x 1200 mm, which is 1.8 x 1.2 m; the price caption holds `;`-ended "per m2:per
    // sheet" pairs, and the roof's material takes the second pair, 420.5 a sheet.
    const storage::StoredValues filled{
        {"EdRoofL.Text", "1800"},
        {"EdRoofW.Text", "1200"},
        {"CbRoofVibro.Text", "КД plus 2"},
        {"StStorePrice.Caption", "0:350;0:420.5;"},
    };
    // Every file a test makes goes into this folder, so checks can list it to find stray or
    // leftover files; the folder goes away with the fixture.
    QTemporaryDir dir;
    QString pdftotext;
};

struct SeparatorCase {
    const char* name;
    const char* lang;
    // Matched as a regular expression, with \s+ between the words because pdftotext pads columns
    // with a varying number of spaces.
    const char* totals; // a pattern of the totals line
};

class SheetToolPdfSeparator : public SheetToolPdf, public ::testing::WithParamInterface<SeparatorCase> {};

// Roof 1.8 x 1.2 m of "КД plus 2": 2.16 m2, 5.4 sheets at 420.5 a sheet, 3.75 kg/m2.
TEST_P(SheetToolPdfSeparator, WritesTheMaterialsPage) {
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // The locale alone picks the separator. Worked: 2.16 m2 × 3.75 kg/m2 = 8.1, printed as "8,100"
    // under ru_RU and "8.100" under C; 5.4 sheets × 420.5 = 2270.7, printed as "2270,70" or
    // "2270.70".
    const ToolRun run = RunProgram(
        SheetTool(), {QStringLiteral("--settings"), Settings(filled), QStringLiteral("--pdf"), pdf},
        QString::fromLatin1(GetParam().lang));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль")));
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(GetParam().totals)).match(text).hasMatch())
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SheetToolPdfSeparator,
    ::testing::Values(SeparatorCase{"Russian", "ru_RU.UTF-8", "Вес\\s+8,100\\s+Сумма\\s+2270,70"},
                      SeparatorCase{"C", "C.UTF-8", "Вес\\s+8\\.100\\s+Сумма\\s+2270\\.70"}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// --pdf alone writes only the PDF; with --csv or --json the text goes to standard output as well.

struct TextCase {
    const char* name;
    QStringList extra;
    // Compared against the start of the decoded output; an empty pattern instead requires the raw
    // output to have no bytes at all.
    const char* outStart; // "" for no output at all
};

class SheetToolPdfText : public SheetToolPdf, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SheetToolPdfText, WritesThePdfAndOnlyTheTextAskedFor) {
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const ToolRun run = RunProgram(SheetTool(), QStringList{QStringLiteral("--settings"), Settings(filled),
                                                            QStringLiteral("--pdf"), pdf} +
                                                    GetParam().extra);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // An empty outStart string is recognised by its first character being the terminating NUL.
    if (*GetParam().outStart == '\0') {
        EXPECT_TRUE(run.rawOut.isEmpty()) << run.out.toStdString();
    } else {
        EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(GetParam().outStart))) << run.out.toStdString();
    }
    // The PDF is written in every case, whether or not text also goes to standard output.
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Итого:")));
}

// The CSV text must begin with its header columns and the JSON text with its weight key; PdfOnly
// expects nothing on standard output.
INSTANTIATE_TEST_SUITE_P(
    Outputs, SheetToolPdfText,
    ::testing::Values(TextCase{"PdfOnly", {}, ""},
                      TextCase{"PdfAndCsv", {QStringLiteral("--csv")}, "Id,Name,Size,"},
                      TextCase{"PdfAndJson", {QStringLiteral("--json")}, "{\"StAllWeight\":"}),
    testsupport::CaseName{});

// "-" stands for standard output: the PDF must come through the pipe, and no file may appear in
// the folder.
TEST_F(SheetToolPdf, DashWritesThePdfToStandardOutput) {
    const ToolRun run = RunProgram(SheetTool(), {QStringLiteral("--settings"), Settings(filled),
                                                 QStringLiteral("--pdf"), QStringLiteral("-")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(run.rawOut.startsWith("%PDF-")) << run.rawOut.left(40).toStdString();
    // The "-*" pattern catches a file literally named "-", and QDir::Hidden catches a dot-named
    // temporary file left behind.
    EXPECT_EQ(QDir(dir.path())
                  .entryList({QStringLiteral("*.pdf"), QStringLiteral("-*")}, QDir::Files | QDir::Hidden)
                  .size(),
              0);

    // pdftotext reads from a path, so the bytes are copied into a file first; the point in the
    // totals pattern follows from RunProgram's C.UTF-8 default.
    QFile copy(dir.filePath(QStringLiteral("from-stdout.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(run.rawOut);
    copy.close();
    const QString text = PdfText(copy.fileName());
    EXPECT_TRUE(text.contains(QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль")))
        << text.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("Вес\\s+8\\.100\\s+Сумма\\s+2270\\.70")).match(text).hasMatch())
        << text.toStdString();
}

// A price of 10^308 makes the roof's sum overflow: the page shows no INF or NaN.
TEST_F(SheetToolPdf, AnOverflowingSumIsNotPrinted) {
    storage::StoredValues values = filled;
    // The second entry becomes "1" followed by 308 zeros per m2, that is 10^308; times the roof's
    // 2.16 m2 gives about 2.16e308, above a double's maximum of about 1.8e308, so the sum is
    // infinite.
    values["StStorePrice.Caption"] = "0:0;1" + std::string(308, '0') + ":0;";
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const ToolRun run = RunProgram(
        SheetTool(), {QStringLiteral("--settings"), Settings(values), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Итого:"))) << text.toStdString();
    // The search ignores case, so "inf", "Inf", "INF" and "nan" in any case all fail the test.
    EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << text.toStdString();
}

// ---------------------------------------------------------------------------------------------------
// A PDF target that exists and is no regular file is written to in place and stays what it was; a
// regular file is replaced as a whole.

enum class Target { RegularFile, Fifo, NullDevice, FullDevice, Socket };

struct TargetCase {
    const char* name;
    Target target;
    // The exit code expected from the tool; message is only checked when it is not 0.
    int exitCode;
    const char* message; // on stderr when the exit code is not 0
};

class SheetToolPdfTarget : public SheetToolPdf, public ::testing::WithParamInterface<TargetCase> {
  protected:
    // Closes the listening socket made for the Socket case; the socket's file stays in the
    // temporary folder and goes with it.
    void TearDown() override {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // Makes the target; false (with the reason) when the test cannot run here.
    bool Make(const QString& file, std::string* skip) {
        // Every branch returns; a false result with `skip` still empty means a system call failed
        // and errno tells why.
        switch (GetParam().target) {
        case Target::RegularFile: {
            QFile old(file);
            // The older content makes it possible to check afterwards that the file was replaced
            // by a PDF rather than appended to.
            return old.open(QIODevice::WriteOnly) && old.write("an older file") > 0;
        }
        case Target::Fifo:
            return ::mkfifo(Path(file).constData(), 0600) == 0;
        case Target::NullDevice:
        case Target::FullDevice:
            // Making a device node takes root privilege, so other users get a skip with the reason
            // instead of a failure.
            if (::geteuid() != 0) {
                *skip = "making a device node needs root";
                return false;
            }
            // Character devices 1:3 and 1:7 are Linux's null and full devices. Writes to the null
            // device are thrown away, so the expected exit is 0; writes to the full device fail,
            // so the tool exits 2 saying it cannot write.
            return ::mknod(Path(file).constData(), S_IFCHR | 0600,
                           ::makedev(1, GetParam().target == Target::NullDevice ? 3 : 7)) == 0;
        case Target::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = Path(file);
            // sun_path must hold the path plus its terminating NUL, which the zero-initialised
            // address already supplies after memcpy; a path as long as the field or longer cannot
            // be bound.
            if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
                *skip = "the temporary folder's name is too long for a socket";
                return false;
            }
            std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // bind creates the socket entry at `file`; the tool cannot open a socket as a file and
            // is expected to exit 2 with its "cannot open" message.
            return m_socket >= 0 &&
                   ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   ::listen(m_socket, 1) == 0;
        }
        }
        // Reached only by a Target value that the switch does not list.
        return false;
    }

    // The kind of entry expected at the target after the run, the same kind it had before.
    static mode_t KindOf(Target target) {
        switch (target) {
        case Target::RegularFile:
            return S_IFREG;
        case Target::Fifo:
            return S_IFIFO;
        case Target::NullDevice:
        case Target::FullDevice:
            return S_IFCHR;
        case Target::Socket:
            return S_IFSOCK;
        }
        return 0;
    }

    int m_socket = -1;
};

TEST_P(SheetToolPdfTarget, IsWrittenInPlaceOrReplacedWhenRegular) {
    const TargetCase& c = GetParam();
    const QString target = dir.filePath(QStringLiteral("target"));
    std::string skip;
    // When Make fails without a skip reason, FAIL reports errno from the failed call and ends the
    // test.
    if (!Make(target, &skip)) {
        if (!skip.empty())
            GTEST_SKIP() << skip;
        FAIL() << "cannot make the target: " << std::strerror(errno);
    }
    const QString ini = Settings(filled);
    // The snapshot is taken after the settings file and the target exist. System lists FIFOs,
    // sockets and devices, and Hidden lists dot-named temporary files, so any leftover shows up in
    // the later comparison.
    const QStringList entriesBefore =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    // A FIFO needs its reader: it keeps what came through.
    QProcess reader;
    // Opening a FIFO for writing blocks until a reader opens it, so cat starts first; without it
    // the tool would hang until RunProgram's 60-second limit.
    if (c.target == Target::Fifo) {
        reader.start(QStringLiteral("cat"), {target});
        ASSERT_TRUE(reader.waitForStarted());
    }
    const ToolRun run =
        RunProgram(SheetTool(), {QStringLiteral("--settings"), ini, QStringLiteral("--pdf"), target});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    // Standard output stays empty for every kind of target.
    EXPECT_TRUE(run.rawOut.isEmpty());
    if (c.exitCode != 0) {
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }

    // For a regular file the kind is S_IFREG both before and after, so the content checks below
    // are what prove that file was replaced.
    EXPECT_EQ(EntryKind(target), KindOf(c.target)) << "the target was replaced";
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        entriesBefore)
        << "files were left beside the target";

    if (c.target == Target::Fifo) {
        // cat ends once the tool closes its end of the FIFO; what cat printed is what went
        // through.
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_TRUE(reader.readAllStandardOutput().startsWith("%PDF-"));
    }
    if (c.target == Target::RegularFile) {
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith("%PDF-"));
        EXPECT_TRUE(PdfText(target).contains(QStringLiteral("Итого:")));
    }
}

// Only the full-device and socket cases fail, each with exit 2 and its message; the other three
// succeed.
INSTANTIATE_TEST_SUITE_P(
    Targets, SheetToolPdfTarget,
    ::testing::Values(TargetCase{"RegularFile", Target::RegularFile, 0, ""},
                      TargetCase{"Fifo", Target::Fifo, 0, ""},
                      TargetCase{"NullDeviceCopy", Target::NullDevice, 0, ""},
                      TargetCase{"FullDeviceCopy", Target::FullDevice, 2, "Не удается записать файл"},
                      TargetCase{"Socket", Target::Socket, 2, "Не удается открыть файл"}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    // Placeholders are replaced in a copy of each argument before the run, so %DIR% and %INI% can
    // sit inside longer paths.
    QStringList args; // %DIR% stands for the test's folder, %INI% for the filled settings
    bool badInputs;   // the stored roof length is no number
    // 1 for stored inputs that cannot be used, 2 for a missing argument or a PDF target that
    // cannot be opened.
    int exitCode;
    const char* message;
};

class SheetToolPdfFailure : public SheetToolPdf, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SheetToolPdfFailure, ExitsWithTheCodeAndAMessageAndWritesNothing) {
    const FailureCase& c = GetParam();
    storage::StoredValues values = filled;
    if (c.badInputs)
        values["EdRoofL.Text"] = "18a0";
    const QString ini = Settings(values);
    QStringList args;
    // `arg` is taken by value, so replace() works on a copy and the shared parameter stays
    // unchanged.
    for (QString arg : c.args)
        args << arg.replace(QStringLiteral("%DIR%"), dir.path()).replace(QStringLiteral("%INI%"), ini);

    const ToolRun run = RunProgram(SheetTool(), args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // No PDF may be left behind, whichever way the run failed.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden).size(), 0);
}

// NoFileName ends the arguments at --pdf; AFolderAsFile passes the test folder itself as the
// target.
INSTANTIATE_TEST_SUITE_P(
    Errors, SheetToolPdfFailure,
    ::testing::Values(FailureCase{"NoFileName",
                                  {QStringLiteral("--settings"), QStringLiteral("%INI%"),
                                   QStringLiteral("--pdf")},
                                  false,
                                  2,
                                  "после --pdf нужно имя файла"},
                      FailureCase{"MissingFolder",
                                  {QStringLiteral("--settings"), QStringLiteral("%INI%"),
                                   QStringLiteral("--pdf"), QStringLiteral("%DIR%/missing/out.pdf")},
                                  false,
                                  2,
                                  "Не удается открыть файл"},
                      FailureCase{"AFolderAsFile",
                                  {QStringLiteral("--settings"), QStringLiteral("%INI%"),
                                   QStringLiteral("--pdf"), QStringLiteral("%DIR%")},
                                  false,
                                  2,
                                  "Не удается открыть файл"},
                      FailureCase{"DimensionNoNumber",
                                  {QStringLiteral("--settings"), QStringLiteral("%INI%"),
                                   QStringLiteral("--pdf"), QStringLiteral("%DIR%/out.pdf")},
                                  true,
                                  1,
                                  "'18 0' is not a valid integer value"}),
    testsupport::CaseName{});

} // namespace
