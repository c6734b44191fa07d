// raschet-sheet with quote files and settings files named as arguments: a quote's sheet with its own
// prices, its header in the JSON, its PDF with the quote's band and title; several files with
// --pdf-dir, one PDF each, a file that fails among them, and the runs that are refused before anything
// is written.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/json.h"
#include "support/poppler.h"
#include "support/sheet_tool.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

using testsupport::PrintTo;

// Path to the built command-line tool; every run below goes through RunSheet, and SetUp refuses to
// start if this file is not executable.
const QString kProgram = testsupport::SheetToolPath();
// The default quote file name has Cyrillic letters, spaces and a hyphen. With --pdf-dir the tool
// keeps this base name and swaps the extension, which gives kQuotePdfName.
const QString kQuoteName = QStringLiteral("2026-003 Иванов - Лада.raschet");
const QString kQuotePdfName = QStringLiteral("2026-003 Иванов - Лада.pdf");

// Result of one tool run. stdout stays raw bytes so that CRLF line ends and UTF-8 text are
// compared exactly. stderr is decoded, because tests only search it for messages. exitCode stays
// -1 unless the run fills it.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Roof 1.8 x 1.2 m of "КД plus 2": 2.16 m2, 5.4 sheets, 8.1 kg; the quote's price 420.5 a sheet.
const storage::StoredValues kQuoteValues{
    {"EdRoofL.Text", "1800"},
    {"EdRoofW.Text", "1200"},
    {"CbRoofVibro.Text", "КД plus 2"},
    {"StStorePrice.Caption", "0:350;0:420.5;"},
};

// Builds the header that kQuoteValues agree with. TotalCost and TotalWeight must equal what the
// roof values give (2270.70 and 8.100), or the tool refuses the quote, as the TotalsDiffer case
// shows. The note holds a double quote, a backslash and a newline, and the customer has
// guillemets, so the JSON escaping is exercised.
storage::QuoteHeader QuoteHeader() {
    storage::QuoteHeader h;
    h.present = true;
    h.number = QStringLiteral("2026-003");
    h.date = QDate(2026, 3, 14);
    h.customer = QStringLiteral("Иванов Иван «Шумоff»");
    h.phone = QStringLiteral("+7 (912) 345-67-89");
    h.car = QStringLiteral("Лада Веста");
    h.plate = QStringLiteral("А123ВС 77");
    h.note = QStringLiteral("Двери \"и\" пол\\багажник\nвторая строка");
    h.totalCost = QStringLiteral("2270.70");
    h.totalWeight = QStringLiteral("8.100");
    return h;
}

// Each test gets a fresh temporary folder. It holds a private config folder with the user's own
// price list, an empty out folder for PDFs, and whatever quote or settings files the test writes
// at its top level.
class SheetToolQuote : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the binary every check would fail for the same reason, so the test stops here
        // with a hint.
        ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << "build the raschet-sheet target first";
        // The config folder is passed to each run by Run, so the tool reads this test's price
        // list.
        ASSERT_TRUE(QDir().mkpath(Path("config")));
        // The configuration folder is also the command's runtime folder, which Qt wants private.
        ASSERT_TRUE(QFile::setPermissions(Path("config"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner));
        // OutFiles lists this folder, so tests can check that only the expected PDFs appear in it.
        ASSERT_TRUE(QDir().mkpath(Path("out")));
        // The user's own price list says 999 a sheet: a quote never shows it.
        storage::FormStorage(Path("config/Brovalin.ini"))
            .Store({{"EdRoofL.Text", "1800"},
                    {"EdRoofW.Text", "1200"},
                    {"CbRoofVibro.Text", "КД plus 2"},
                    {"StStorePrice.Caption", "0:0;0:999;"}});
    }

    // Resolves a name relative to the test's temporary folder. A name with slashes, such as
    // "out/x.pdf", reaches subfolders.
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Writes a quote file that pairs a header with kQuoteValues and returns its full path. The
    // default name makes --pdf-dir produce kQuotePdfName. Tests pass a changed header, for example
    // one with no date, to vary only that part.
    QString Quote(const QString& name = kQuoteName, const storage::QuoteHeader& header = QuoteHeader()) {
        storage::WriteQuote(Path(name), {header, kQuoteValues});
        return Path(name);
    }

    // Writes the same values as a plain settings file with no quote header. Its sheet shows
    // 2270.70 because the file carries its own 420.5 price, not the config's 999.
    QString Settings(const QString& name = QStringLiteral("inputs.ini")) {
        storage::FormStorage(Path(name)).Store(kQuoteValues);
        return Path(name);
    }

    // Runs the tool with this fixture's config folder and converts the helper's std::string
    // results into Qt types.
    ToolRun Run(const QStringList& args) const {
        const testsupport::SheetRun run = testsupport::RunSheet(args, Path(QStringLiteral("config")));
        return {run.exitCode, QByteArray::fromStdString(run.out), QString::fromStdString(run.err)};
    }

    // The -layout option keeps each table row of the PDF on one text line, so the regexes below
    // can match a row's cells separated only by whitespace.
    QString PdfText(const QString& pdf) const {
        return testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }
    // Reads the document's metadata title from pdfinfo's output. MultilineOption lets ^ and $
    // match each line, and an absent Title line yields an empty string, which fails the
    // comparisons.
    QString PdfTitle(const QString& pdf) const {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption)
                .match(testsupport::RunPoppler(QStringLiteral("pdfinfo"), {pdf}));
        return match.captured(1).trimmed();
    }

    // Hidden entries are included and the list is sorted by name, so a temporary or leftover file
    // beside a PDF makes an equality check fail.
    QStringList OutFiles() const {
        return QDir(Path("out"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Removed with its contents when the fixture is destroyed, so tests never share files.
    QTemporaryDir dir;
};

// ---------------------------------------------------------------------------------------------------
// A quote named as an argument, or with --settings: its sheet with its own prices.

struct QuoteTextCase {
    const char* name;
    // A quote's path is only known after Quote() has written the file inside the test's folder,
    // hence the placeholder.
    QStringList args; // %Q% stands for the quote
};

class SheetToolQuoteText : public SheetToolQuote, public ::testing::WithParamInterface<QuoteTextCase> {
  protected:
    // Writes the quote afresh on each call and substitutes its path into the parameter's
    // arguments.
    QStringList Args() {
        const QString quote = Quote();
        QStringList args;
        // Each argument is taken by value because QString::replace changes the string in place and
        // the parameter is const.
        for (QString arg : GetParam().args)
            args << arg.replace(QStringLiteral("%Q%"), quote);
        return args;
    }
};

// The same CSV is expected whether the quote is a bare argument or given after --settings.
TEST_P(SheetToolQuoteText, CsvIsTheQuotesSheetWithItsOwnPrices) {
    const ToolRun run = Run(Args());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The CSV ends every line with CRLF, so splitting on it leaves a final empty element.
    const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    // 21 pieces: a heading line, 18 rows, the totals line, and the empty string after the last
    // CRLF.
    ASSERT_EQ(lines.size(), 21) << run.out.toStdString();
    // Row 1 shows the quote's own price 350, not the 0 or 999 from the config's price list. Its
    // size field is quoted because it contains a comma.
    EXPECT_EQ(lines[1], QStringLiteral("1,Кордилат 'Тормель plus',\"530*750*1,6\",,,,350,,"));
    // Row 2 is priced from the quote: 5.4 sheets × 420.5 = 2270.7. Row values print without
    // trailing zeros, while the totals line below uses fixed decimals.
    EXPECT_EQ(lines[2], QStringLiteral("2,Кордилат 'Тормель plus',530*750*2,2.16,5.4,,420.5,2270.7,8.1"));
    // Totals are fixed-point: money with two decimals (2270.70) and weight with three (8.100), the
    // same texts as the header's TotalCost and TotalWeight.
    EXPECT_EQ(lines[19], QStringLiteral(",Итого,,,,,,2270.70,8.100"));
    // An empty last piece proves the output ends with CRLF and has nothing after it.
    EXPECT_EQ(lines[20], QString());
}

TEST_P(SheetToolQuoteText, JsonHasTheSheetAndTheQuotesHeader) {
    const ToolRun run = Run(Args() << QStringLiteral("--json"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The header comes after the totals and before the rows: an object's keys in alphabetical order.
    EXPECT_TRUE(run.out.startsWith("{\"StAllWeight\":\"8.100\",\"StSumma\":\"2270.70\",\"quote\":{"))
        << run.out.toStdString();
    // The rows array closes the single object, and one newline ends the output.
    EXPECT_TRUE(run.out.endsWith("]}\n")) << run.out.toStdString();
    // Counting newline bytes proves the JSON is compact: newlines inside the note must come out
    // escaped.
    EXPECT_EQ(run.out.count('\n'), 1) << "one line";
    const QJsonObject doc = testsupport::StrictJsonObject(run.out);
    EXPECT_EQ(doc.value(QStringLiteral("StSumma")).toString(), QStringLiteral("2270.70"));
    EXPECT_EQ(doc.value(QStringLiteral("StAllWeight")).toString(), QStringLiteral("8.100"));
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    // 18 rows, the same count as the CSV's data lines.
    ASSERT_EQ(rows.size(), 18);
    // In rows, numbers are JSON numbers; in the totals and the header they are formatted strings.
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("PriceN")).toDouble(), 420.5);
    EXPECT_EQ(rows[1].toObject().value(QStringLiteral("Summa")).toDouble(), 2270.7);

    // FormatVersion is 1 for a quote without works (compare 2 below). The date is written in ISO
    // form, and the note keeps its quote, backslash and newline after a round trip.
    const QJsonObject expected{
        {QStringLiteral("FormatVersion"), 1},
        {QStringLiteral("Number"), QStringLiteral("2026-003")},
        {QStringLiteral("Date"), QStringLiteral("2026-03-14")},
        {QStringLiteral("Customer"), QStringLiteral("Иванов Иван «Шумоff»")},
        {QStringLiteral("Phone"), QStringLiteral("+7 (912) 345-67-89")},
        {QStringLiteral("Car"), QStringLiteral("Лада Веста")},
        {QStringLiteral("Plate"), QStringLiteral("А123ВС 77")},
        {QStringLiteral("Note"), QStringLiteral("Двери \"и\" пол\\багажник\nвторая строка")},
        {QStringLiteral("TotalCost"), QStringLiteral("2270.70")},
        {QStringLiteral("TotalWeight"), QStringLiteral("8.100")},
    };
    // QJsonObject equality compares every key, so an extra or missing header field fails here too.
    // On failure the actual object is printed indented.
    EXPECT_EQ(doc.value(QStringLiteral("quote")).toObject(), expected)
        << QJsonDocument(doc.value(QStringLiteral("quote")).toObject()).toJson().toStdString();
    // The Cyrillic customer is written as UTF-8 text, not escaped.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"Customer\":\"Иванов Иван «Шумоff»\"").toUtf8()))
        << run.out.toStdString();
}

// Each test of SheetToolQuoteText runs once with the quote as a bare argument and once after
// --settings.
INSTANTIATE_TEST_SUITE_P(
    Named, SheetToolQuoteText,
    ::testing::Values(QuoteTextCase{"AsArgument", {QStringLiteral("%Q%")}},
                      QuoteTextCase{"WithSettings", {QStringLiteral("--settings"), QStringLiteral("%Q%")}}),
    testsupport::CaseName{});

// A quote without a date: the JSON says null rather than an empty text.
TEST_F(SheetToolQuote, AQuoteWithoutADateHasANullDate) {
    // A default-constructed QDate is null, so the file is written with no usable date.
    storage::QuoteHeader header = QuoteHeader();
    header.date = {};
    const ToolRun run = Run({QStringLiteral("--json"), Quote(QStringLiteral("undated.raschet"), header)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject quote =
        testsupport::StrictJsonObject(run.out).value(QStringLiteral("quote")).toObject();
    // The key must be present and hold null; an absent key would also make isNull true, so both
    // checks are needed.
    EXPECT_TRUE(quote.contains(QStringLiteral("Date")));
    EXPECT_TRUE(quote.value(QStringLiteral("Date")).isNull());
    // The rest of the header is unaffected by the missing date.
    EXPECT_EQ(quote.value(QStringLiteral("Number")).toString(), QStringLiteral("2026-003"));
}

// ---------------------------------------------------------------------------------------------------
// A quote with works and a discount: its JSON adds them with the totals; its CSV stays the sheet's.

// Doors 4 × 1500 = 6000.00 and 1.5 h × 1234.56 = 1851.84: works 7851.84; 5 % off materials and works
// (10122.54) is 506.13; to pay 9616.41.
calc::QuoteWorks SomeWorks() {
    calc::QuoteWorks works;
    // Each line is name, unit, quantity and price, in the order the JSON's Name, Unit, Quantity
    // and Price show below.
    works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500}, {"Работа мастера", "ч", 1.5, 1234.56}};
    works.discount = {5, calc::DiscountBase::Both};
    return works;
}

// Adds the works totals that SomeWorks gives. If they disagreed with the works lines, the tool
// would refuse the file, as AQuoteWhoseWorksWereEditedIsRefused shows.
storage::QuoteHeader HeaderWithWorks() {
    storage::QuoteHeader h = QuoteHeader();
    h.totalWorks = QStringLiteral("7851.84");
    h.totalDiscount = QStringLiteral("506.13");
    h.totalToPay = QStringLiteral("9616.41");
    return h;
}

TEST_F(SheetToolQuote, JsonOfAQuoteWithWorksHasTheWorksTheDiscountAndTheTotals) {
    // Header, values and works are written together; Quote() cannot be used because it writes no
    // works.
    storage::WriteQuote(Path(kQuoteName), {HeaderWithWorks(), kQuoteValues, SomeWorks()});
    const ToolRun run = Run({QStringLiteral("--json"), Path(kQuoteName)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject doc = testsupport::StrictJsonObject(run.out);
    const QJsonArray works = doc.value(QStringLiteral("works")).toArray();
    ASSERT_EQ(works.size(), 2) << run.out.toStdString();
    // Quantity and Price stay numbers as written, while Sum is computed and formatted with two
    // decimals: 1.5 × 1234.56 = 1851.84.
    EXPECT_EQ(works[1].toObject(), (QJsonObject{{QStringLiteral("Name"), QStringLiteral("Работа мастера")},
                                                {QStringLiteral("Unit"), QStringLiteral("ч")},
                                                {QStringLiteral("Quantity"), 1.5},
                                                {QStringLiteral("Price"), 1234.56},
                                                {QStringLiteral("Sum"), QStringLiteral("1851.84")}}));
    // The base is written by name; Both means the 5 % applies to materials plus works.
    EXPECT_EQ(
        doc.value(QStringLiteral("discount")).toObject(),
        (QJsonObject{{QStringLiteral("Percent"), 5}, {QStringLiteral("Base"), QStringLiteral("Both")}}));
    // Materials come from the sheet (2270.70), and Discount and ToPay follow the arithmetic in the
    // comment on SomeWorks.
    EXPECT_EQ(doc.value(QStringLiteral("totals")).toObject(),
              (QJsonObject{{QStringLiteral("Materials"), QStringLiteral("2270.70")},
                           {QStringLiteral("Works"), QStringLiteral("7851.84")},
                           {QStringLiteral("Discount"), QStringLiteral("506.13")},
                           {QStringLiteral("ToPay"), QStringLiteral("9616.41")}}));
    const QJsonObject quote = doc.value(QStringLiteral("quote")).toObject();
    // A quote with works is written as format version 2.
    EXPECT_EQ(quote.value(QStringLiteral("FormatVersion")).toInt(), 2);
    EXPECT_EQ(quote.value(QStringLiteral("TotalToPay")).toString(), QStringLiteral("9616.41"));

    // The CSV is the sheet's, as for the same car without works.
    const ToolRun csv = Run({Path(kQuoteName)});
    // A quote with the same values but no works, written under another name, is the reference for
    // the CSV comparison.
    const ToolRun plain = Run({Quote(QStringLiteral("plain.raschet"))});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    // Byte-for-byte equality: works and discount add nothing to the CSV.
    EXPECT_EQ(csv.out, plain.out);
    // A quote without works has none of these.
    const QJsonObject plainDoc = testsupport::StrictJsonObject(Run({QStringLiteral("--json"), Quote()}).out);
    // These keys appear only when the quote has works.
    for (const char* key : {"works", "discount", "totals"})
        EXPECT_FALSE(plainDoc.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(plainDoc.value(QStringLiteral("quote")).toObject().contains(QStringLiteral("TotalToPay")));
}

// --pdf and --pdf-dir print the whole quote: its works and the total to pay under its band.
TEST_F(SheetToolQuote, ThePdfOfAQuoteWithWorksShowsThemAndTheTotalToPay) {
    storage::WriteQuote(Path(kQuoteName), {HeaderWithWorks(), kQuoteValues, SomeWorks()});
    // The same quote goes to a named PDF and, in a second run, to the folder, whose file takes the
    // quote's name with .pdf.
    const ToolRun single =
        Run({QStringLiteral("--pdf"), Path(QStringLiteral("single.pdf")), Path(kQuoteName)});
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
    const ToolRun dir = Run({QStringLiteral("--pdf-dir"), Path(QStringLiteral("out")), Path(kQuoteName)});
    ASSERT_EQ(dir.exitCode, 0) << dir.err.toStdString();
    for (const QString& pdf :
         {Path(QStringLiteral("single.pdf")), Path(QStringLiteral("out/") + kQuotePdfName)}) {
        const QString text = PdfText(pdf);
        // The works row prints quantity, unit, price and sum in that order on one layout line.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("Работа мастера\\s+1\\.5\\s+ч\\s+1234\\.56\\s+1851\\.84"))
                .match(text)
                .hasMatch())
            << text.toStdString();
        // The discount is shown with a Unicode minus sign before the amount, and the label names
        // the base in words.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Скидка 5 % на материалы и работы:\\s+−506\\.13"))
                        .match(text)
                        .hasMatch())
            << text.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Итого к оплате:\\s+9616\\.41")).match(text).hasMatch())
            << text.toStdString();
        // The customer line of the band comes before the works table.
        EXPECT_LT(text.indexOf(QStringLiteral("Заказчик:")), text.indexOf(QStringLiteral("Работа мастера")));
    }
}

TEST_F(SheetToolQuote, AQuoteWhoseWorksWereEditedIsRefused) {
    calc::QuoteWorks edited = SomeWorks();
    // 5 × 1500 + 1851.84 = 9351.84, while the header still records 7851.84; the message quotes
    // both numbers.
    edited.lines[0].quantity = 5; // the file changed outside the program: its totals no longer agree
    storage::WriteQuote(Path(kQuoteName), {HeaderWithWorks(), kQuoteValues, edited});
    const ToolRun run = Run({QStringLiteral("--json"), Path(kQuoteName)});
    // Exit code 2 and nothing on stdout: the JSON is not printed for a refused quote.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("работы 7851.84, по его значениям 9351.84")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// A settings file as an argument is what --settings has always made of it; its JSON has no "quote".

struct SameAsSettingsCase {
    const char* name;
    // Arguments appended to both runs, selecting CSV or JSON output.
    QStringList extra;
};

class SheetToolSettingsArgument : public SheetToolQuote,
                                  public ::testing::WithParamInterface<SameAsSettingsCase> {};

// A settings file given as a bare argument must behave exactly like --settings with that file.
TEST_P(SheetToolSettingsArgument, EqualsSettingsOption) {
    const QString ini = Settings();
    // By option: the reference run, which must succeed.
    const ToolRun byOption = Run(QStringList{QStringLiteral("--settings"), ini} + GetParam().extra);
    const ToolRun byArgument = Run(QStringList{ini} + GetParam().extra);
    ASSERT_EQ(byOption.exitCode, 0) << byOption.err.toStdString();
    EXPECT_EQ(byArgument.exitCode, 0) << byArgument.err.toStdString();
    EXPECT_EQ(byArgument.out, byOption.out);
    // Treating the file as an argument must print no warning.
    EXPECT_EQ(byArgument.err, QString());
    // A plain settings file has no header, so no "quote" key, or any other "quote" text, appears.
    EXPECT_FALSE(byArgument.out.contains("quote")) << byArgument.out.toStdString();
    // The settings file's own price gives 2270.70; the config's 999 would give a different total.
    EXPECT_TRUE(byArgument.out.contains("2270.70")) << byArgument.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Outputs, SheetToolSettingsArgument,
                         ::testing::Values(SameAsSettingsCase{"Csv", {}},
                                           SameAsSettingsCase{"Json", {QStringLiteral("--json")}}),
                         testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// A quote's PDF: its estimate (title, customer, car, totals) and the document's title, by --pdf or by
// --pdf-dir.

struct QuotePdfCase {
    const char* name;
    // The output folder's path is only known at run time, inside the fixture's temporary folder.
    QStringList args; // %OUT% stands for the output folder
    // Name of the single file expected in the out folder after the run.
    const char* pdf;  // in the output folder
};

class SheetToolQuotePdf : public SheetToolQuote, public ::testing::WithParamInterface<QuotePdfCase> {};

// The quote path comes first and the PDF options follow it, so option order after the file is
// exercised too.
TEST_P(SheetToolQuotePdf, IsTheEstimateWithItsTitle) {
    QStringList args{Quote()};
    for (QString arg : GetParam().args)
        args << arg.replace(QStringLiteral("%OUT%"), Path("out"));
    const ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Writing a PDF prints nothing to stdout.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Exactly one entry in out: no temporary file is left behind after the PDF is written.
    EXPECT_EQ(OutFiles(), QStringList{QString::fromUtf8(GetParam().pdf)}) << "no file is left beside it";

    const QString pdf = Path(QStringLiteral("out/") + QString::fromUtf8(GetParam().pdf));
    const QString text = PdfText(pdf);
    // The printed heading formats the header's date as day.month.year after the quote number.
    EXPECT_TRUE(text.contains(QStringLiteral("Смета № 2026-003 от 14.03.2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Заказчик: Иванов Иван «Шумоff»"))) << text.toStdString();
    // Car and plate are joined by a comma on one line.
    EXPECT_TRUE(text.contains(QStringLiteral("Автомобиль: Лада Веста, А123ВС 77"))) << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Материалы:\\s+2270\\.70 руб\\.")).match(text).hasMatch())
        << text.toStdString();
    // The metadata title begins with a different word than the printed heading and adds the
    // customer and the car.
    EXPECT_EQ(PdfTitle(pdf), QStringLiteral("Расчет № 2026-003: Иванов Иван «Шумоff», Лада Веста"));
}

// --pdf writes exactly the named file; --pdf-dir derives the name from the quote file's name.
INSTANTIATE_TEST_SUITE_P(
    Targets, SheetToolQuotePdf,
    ::testing::Values(
        QuotePdfCase{"PdfFile", {QStringLiteral("--pdf"), QStringLiteral("%OUT%/q.pdf")}, "q.pdf"},
        QuotePdfCase{
            "PdfDir", {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%")}, "2026-003 Иванов - Лада.pdf"}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Several files with --pdf-dir: one PDF each, named after its file; a regular file of that name is
// replaced.

TEST_F(SheetToolQuote, SeveralFilesGiveOnePdfEachNamedAfterTheFile) {
    const QString quote = Quote();
    // A settings file whose PDF will be named "Brovalin copy.pdf", matching the regular file
    // written next.
    const QString ini = Settings(QStringLiteral("Brovalin copy.ini"));
    // A regular file already in the output folder under a PDF's name. Unlike a file that is itself
    // an input (PdfWouldReplaceAFile), it is simply replaced.
    WriteAll(Path("out/Brovalin copy.pdf"), "an older file");

    // One quote and one settings file in a single run; each becomes its own PDF.
    const ToolRun run = Run({QStringLiteral("--pdf-dir"), Path("out"), quote, ini});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(run.err, QString());
    // Only the two PDFs: the older file was replaced and nothing temporary remains.
    EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("2026-003 Иванов - Лада.pdf"),
                                       QStringLiteral("Brovalin copy.pdf")}));

    const QString quoteText = PdfText(Path(QStringLiteral("out/") + kQuotePdfName));
    EXPECT_TRUE(quoteText.contains(QStringLiteral("Смета № 2026-003 от 14.03.2026")))
        << quoteText.toStdString();
    EXPECT_TRUE(quoteText.contains(QStringLiteral("Заказчик: Иванов Иван «Шумоff»")))
        << quoteText.toStdString();

    // The settings file's PDF has no quote heading or band; it shows the plain sheet with its
    // total.
    const QString settingsText = PdfText(Path("out/Brovalin copy.pdf"));
    EXPECT_TRUE(settingsText.contains(QStringLiteral("Итого:"))) << settingsText.toStdString();
    EXPECT_FALSE(settingsText.contains(QStringLiteral("Расчет №"))) << settingsText.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Сумма\\s+2270\\.70")).match(settingsText).hasMatch())
        << settingsText.toStdString();
    // A settings file's PDF gets the generic title instead of the quote's title.
    EXPECT_EQ(PdfTitle(Path("out/Brovalin copy.pdf")),
              QStringLiteral("Стоимость материалов ООО 'ТОРМЕЛЬ' на ваш автомобиль"));
}

// A link in the output folder under a PDF's name, to a file elsewhere or to nothing: the link itself is
// replaced by the PDF; nothing outside the folder is written or created.
TEST_F(SheetToolQuote, PdfDirNeverWritesThroughALink) {
    // Two quotes whose PDFs would be named first.pdf and second.pdf.
    const QString first = Quote(QStringLiteral("first.raschet"));
    const QString second = Quote(QStringLiteral("second.raschet"));
    WriteAll(Path("precious.txt"), "not to be overwritten");
    // QFile::link makes a symbolic link here, so out/first.pdf points at a file outside out.
    ASSERT_TRUE(QFile::link(Path("precious.txt"), Path("out/first.pdf")));
    // A dangling link: writing through it would create created.pdf beside out.
    ASSERT_TRUE(QFile::link(Path("created.pdf"), Path("out/second.pdf")));

    const ToolRun run = Run({QStringLiteral("--pdf-dir"), Path("out"), first, second});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadAll(Path("precious.txt")), "not to be overwritten");
    // The dangling link's target was not created.
    EXPECT_FALSE(QFileInfo::exists(Path("created.pdf")));
    for (const char* pdf : {"out/first.pdf", "out/second.pdf"}) {
        // Each name now holds a regular file that starts with the PDF signature.
        EXPECT_FALSE(QFileInfo(Path(pdf)).isSymLink()) << pdf;
        EXPECT_TRUE(ReadAll(Path(pdf)).startsWith("%PDF")) << pdf;
    }
    // The links were replaced in place and nothing else was added.
    EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}));
}

// ---------------------------------------------------------------------------------------------------
// A file that fails among several is named on stderr and left as it was; the others are written, and
// the exit code is the failing file's.

struct FailingFileCase {
    const char* name;
    const char* fileName;
    // An empty QByteArray means the file is never written, which gives the Missing case.
    QByteArray bytes; // empty: no such file
    // The exit code expected from the whole run equals the failing file's code.
    int exitCode;
    const char* message;
};

class SheetToolFailingFile : public SheetToolQuote, public ::testing::WithParamInterface<FailingFileCase> {};

// The failing file sits between two good quotes, so processing must continue after it and still
// handle the last one.
TEST_P(SheetToolFailingFile, IsReportedAndTheOthersAreWritten) {
    const FailingFileCase& c = GetParam();
    const QString bad = Path(QString::fromUtf8(c.fileName));
    // Only cases with content write the file; Missing leaves the path absent.
    if (!c.bytes.isEmpty())
        WriteAll(bad, c.bytes);
    const QString first = Quote(QStringLiteral("2026-001 Петров.raschet"));
    const QString last = Quote();

    const ToolRun run = Run({QStringLiteral("--pdf-dir"), Path("out"), first, bad, last});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    // The message names the tool and the failing file's full path, then the reason.
    EXPECT_TRUE(run.err.contains(QStringLiteral("raschet-sheet: %1: ").arg(bad))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    // One line on stderr: only the failing file is reported.
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    // Both good quotes got their PDFs, and the failing file got none.
    EXPECT_EQ(OutFiles(), (QStringList{QStringLiteral("2026-001 Петров.pdf"), kQuotePdfName}));
    // The failing file is left byte for byte as it was.
    if (!c.bytes.isEmpty()) {
        EXPECT_EQ(ReadAll(bad), c.bytes) << "the file was changed";
    }
    // QDir::Files counts only the folder's top-level files, not config or out: the two quotes plus
    // the bad file when it exists. A backup or temporary copy would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.bytes.isEmpty() ? 2 : 3)
        << "a file was moved aside or left beside";
}

// The "whole" cases end with an [End] section and fail on their content; the cut ones stop
// mid-line with no [End] and fail as truncated.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SheetToolFailingFile,
    ::testing::Values(
        FailingFileCase{"Damaged", "2026-002 Сидоров.raschet",
                        "[General]\nEdRoofL.Text=1500\n[Quote]\nFormatVersion=1\nNote=\xff\xfe\n", 2,
                        "не текстовый файл"},
        FailingFileCase{"BrokenHeader", "2026-002 Сидоров.raschet",
                        "[General]\nEdRoofL.Text=1500\n[Quote]\nNumber=2026-002\n", 2, "нет версии формата"},
        FailingFileCase{"NewerFormat", "2026-002 Сидоров.raschet",
                        "[General]\nEdRoofL.Text=1500\n[Quote]\nFormatVersion=3\nNumber=2026-002\n", 2,
                        "создан более новой версией программы"},
        // Cut short: inside the values (roof width 1200 become 12), inside the header.
        FailingFileCase{
            "CutValues", "2026-002 Сидоров.raschet",
            "[Quote]\nFormatVersion=1\nNumber=2026-002\nDate=2026-03-14\nCustomer=Сидоров\nPhone=\n"
            "Car=\nPlate=\nNote=\nTotalCost=2270.70\nTotalWeight=8.100\nDecimalSeparator=.\n\n"
            "[General]\nCbRoofVibro.Text=КД plus 2\nEdRoofL.Text=1800\nEdRoofW.Text=12",
            2, "поврежден (файл обрезан"},
        FailingFileCase{"CutHeader", "2026-002 Сидоров.raschet",
                        "[Quote]\nFormatVersion=1\nNumber=2026-002\nDate=2026-0", 2,
                        "поврежден (файл обрезан"},
        FailingFileCase{
            "NumberOutOfRange", "2026-002 Сидоров.raschet",
            "[Quote]\nFormatVersion=1\nNumber=2026-2147483648\nDate=2026-03-14\nCustomer=Сидоров\n"
            "Phone=\nCar=\nPlate=\nNote=\nTotalCost=2270.70\nTotalWeight=8.100\nDecimalSeparator=.\n\n"
            "[General]\nCbRoofVibro.Text=КД plus 2\nEdRoofL.Text=1800\nEdRoofW.Text=1200\n\n[End]\n",
            2, "поврежден (неверный номер «2026-2147483648»)"},
        // Whole, but its totals are not what its values give (changed outside the program).
        FailingFileCase{
            "TotalsDiffer", "2026-002 Сидоров.raschet",
            "[Quote]\nFormatVersion=1\nNumber=2026-002\nDate=2026-03-14\nCustomer=Сидоров\n"
            "Phone=\nCar=\nPlate=\nNote=\nTotalCost=9999.99\nTotalWeight=8.100\nDecimalSeparator=.\n\n"
            "[General]\nCbRoofVibro.Text=КД plus 2\nEdRoofL.Text=1800\nEdRoofW.Text=1200\n\n[End]\n",
            2, "изменен вне программы или поврежден: Итоги, записанные в расчете, не совпадают"},
        // Written before the header came first: values, then the header, no end.
        FailingFileCase{
            "DimensionNoNumber", "2026-002 Сидоров.raschet",
            "[General]\nEdRoofL.Text=15a0\nEdRoofW.Text=1200\nCbRoofVibro.Text=КД plus 2\n"
            "[Quote]\nFormatVersion=1\nNumber=2026-002\nDate=2026-03-14\nCustomer=\nPhone=\nCar=\n"
            "Plate=\nNote=\nTotalCost=\nTotalWeight=\nDecimalSeparator=.\n",
            1, "is not a valid integer value"},
        FailingFileCase{"Missing", "2026-002 Сидоров.raschet", {}, 2, "не удается прочитать файл"}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// A quote of a newer format, alone: refused with the storage's message, nothing written.

struct NewerFormatCase {
    const char* name;
    // The output folder's path is only known at run time.
    QStringList args; // %OUT% stands for the output folder
};

class SheetToolNewerQuote : public SheetToolQuote, public ::testing::WithParamInterface<NewerFormatCase> {};

// A newer format alone is refused the same way for CSV, JSON, --pdf and --pdf-dir.
TEST_P(SheetToolNewerQuote, ExitsWithTwoAndTheStoragesMessage) {
    // FormatVersion 7; the message quotes that number.
    const QByteArray bytes = "[General]\nEdRoofL.Text=1500\n[Quote]\nFormatVersion=7\nNumber=2026-009\n";
    WriteAll(Path("new.raschet"), bytes);
    QStringList args{Path("new.raschet")};
    for (QString arg : GetParam().args)
        args << arg.replace(QStringLiteral("%OUT%"), Path("out"));
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("создан более новой версией программы (формат 7)")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Nothing is created in out, not even for --pdf-dir.
    EXPECT_EQ(OutFiles(), QStringList());
    // The refused file is left untouched.
    EXPECT_EQ(ReadAll(Path("new.raschet")), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SheetToolNewerQuote,
    ::testing::Values(NewerFormatCase{"Csv", {}}, NewerFormatCase{"Json", {QStringLiteral("--json")}},
                      NewerFormatCase{"Pdf", {QStringLiteral("--pdf"), QStringLiteral("%OUT%/new.pdf")}},
                      NewerFormatCase{"PdfDir", {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%")}}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Runs refused before anything is read or written: exit code 2, a Russian message, no output.

struct RefusedCase {
    const char* name;
    // %TWIN% and %PDFNAMED% also stand for the files the test writes below.
    QStringList args; // %Q% the quote, %INI% a settings file, %OUT% the output folder, %DIR% the test's
    const char* message;
};

class SheetToolRefused : public SheetToolQuote, public ::testing::WithParamInterface<RefusedCase> {};

// Every refusal is checked before any file is read or written: same exit code, usage hint, empty
// stdout, unchanged folder.
TEST_P(SheetToolRefused, ExitsWithTwoAndWritesNothing) {
    const QString quote = Quote();
    const QString ini = Settings();
    ASSERT_TRUE(QDir().mkpath(Path("other")));
    // This name differs from the quote's only in letter case and extension, and lies in another
    // folder. Its PDF name therefore collides with the quote's, and PdfNamesCollide expects that
    // collision to be refused.
    const QString twin = Settings(QStringLiteral("other/2026-003 ИВАНОВ - ЛАДА.ini"));
    // A settings input that sits in out under a .pdf name; with --pdf-dir its own PDF would
    // overwrite it.
    const QString pdfNamed = Settings(QStringLiteral("out/sheet.pdf")); // a settings file named .pdf
    // Saved so the test can prove the refused run left the input intact.
    const QByteArray pdfNamedBytes = ReadAll(pdfNamed);
    QStringList args;
    // Each argument is copied before the in-place replacements, and a placeholder a case does not
    // use is left alone.
    for (QString arg : GetParam().args)
        args << arg.replace(QStringLiteral("%Q%"), quote)
                    .replace(QStringLiteral("%INI%"), ini)
                    .replace(QStringLiteral("%TWIN%"), twin)
                    .replace(QStringLiteral("%PDFNAMED%"), pdfNamed)
                    .replace(QStringLiteral("%OUT%"), Path("out"))
                    .replace(QStringLiteral("%DIR%"), dir.path());

    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("raschet-sheet: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
    // Every refusal ends with the hint to run --help.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Справка: raschet-sheet --help"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // The settings file named sheet.pdf is the only entry in out; any other entry is a written
    // PDF.
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("sheet.pdf")}) << "a PDF was written";
    EXPECT_EQ(ReadAll(pdfNamed), pdfNamedBytes);
    // A missing --pdf-dir folder is never created.
    EXPECT_FALSE(QFileInfo::exists(Path("missing"))) << "the missing folder was made";
}

INSTANTIATE_TEST_SUITE_P(
    Usage, SheetToolRefused,
    ::testing::Values(
        RefusedCase{"SeveralFilesWithoutPdfDir",
                    {QStringLiteral("%Q%"), QStringLiteral("%INI%")},
                    "несколько файлов выводятся только в PDF"},
        RefusedCase{"SeveralFilesAsJson",
                    {QStringLiteral("--json"), QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%"),
                     QStringLiteral("%Q%"), QStringLiteral("%INI%")},
                    "выводится для одного файла"},
        RefusedCase{"PdfDirMissing",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%DIR%/missing"), QStringLiteral("%Q%"),
                     QStringLiteral("%INI%")},
                    "папки '"},
        RefusedCase{"PdfDirIsAFile",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%INI%"), QStringLiteral("%Q%")},
                    "не папка"},
        RefusedCase{"PdfNamesCollide",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%"), QStringLiteral("%Q%"),
                     QStringLiteral("%INI%"), QStringLiteral("%TWIN%")},
                    "PDF с одним именем"},
        RefusedCase{"SameFileTwice",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%"), QStringLiteral("%Q%"),
                     QStringLiteral("%Q%")},
                    "PDF с одним именем"},
        RefusedCase{"PdfWouldReplaceAFile",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%"), QStringLiteral("%Q%"),
                     QStringLiteral("%PDFNAMED%")},
                    "заменил бы файл"},
        RefusedCase{"PdfAndPdfDir",
                    {QStringLiteral("--pdf"), QStringLiteral("%OUT%/q.pdf"), QStringLiteral("--pdf-dir"),
                     QStringLiteral("%OUT%"), QStringLiteral("%Q%")},
                    "либо в файл (--pdf), либо в папку (--pdf-dir)"},
        RefusedCase{"PdfDirWithoutFiles",
                    {QStringLiteral("--pdf-dir"), QStringLiteral("%OUT%")},
                    "для --pdf-dir нужны файлы"},
        RefusedCase{"PdfDirWithoutFolder",
                    {QStringLiteral("%Q%"), QStringLiteral("--pdf-dir")},
                    "после --pdf-dir нужно имя папки"},
        RefusedCase{"SettingsAndArgument",
                    {QStringLiteral("--settings"), QStringLiteral("%INI%"), QStringLiteral("%Q%")},
                    "лишний аргумент"},
        RefusedCase{"EmptyFileName", {QStringLiteral("")}, "пустое имя файла"}),
    testsupport::CaseName{});

// The stored states the Windows build's raschet-sheet is compared with, byte for byte, on this one's:
// each quote among them opens as a sheet, with the totals its header records, so that the comparison
// compares a quote and not two refusals.
TEST_F(SheetToolQuote, EachQuoteOfTheComparedStatesOpensAsASheet) {
    // RASCHET_SHEET_STATES is a path supplied at build time; the assertion below refuses an empty
    // or missing folder.
    const QDir states(QStringLiteral(RASCHET_SHEET_STATES));
    // Only .raschet files, sorted by name, so failures are reported in a stable order.
    const QStringList quotes = states.entryList({QStringLiteral("*.raschet")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(quotes.isEmpty()) << states.path().toStdString();
    for (const QString& name : quotes) {
        // Each state is checked through JSON, where the header and the sheet totals sit side by
        // side.
        const ToolRun run = Run({QStringLiteral("--json"), states.filePath(name)});
        EXPECT_EQ(run.exitCode, 0) << name.toStdString() << ": " << run.err.toStdString();
        // A refused run prints nothing, so the object is empty and the checks below fail with the
        // file's name.
        const QJsonObject sheet = QJsonDocument::fromJson(run.out).object();
        const QJsonObject header = sheet.value(QStringLiteral("quote")).toObject();
        // An empty header would mean the file was read as plain settings, not as a quote.
        EXPECT_FALSE(header.isEmpty()) << name.toStdString();
        // QJsonValue equality needs the same type and value, so the recorded total text must match
        // the sheet's text exactly.
        EXPECT_EQ(header.value(QStringLiteral("TotalCost")), sheet.value(QStringLiteral("StSumma")))
            << name.toStdString();
        EXPECT_EQ(header.value(QStringLiteral("TotalWeight")), sheet.value(QStringLiteral("StAllWeight")))
            << name.toStdString();
    }
}

} // namespace
