// .xlsx read and written: what the program writes comes back cell for cell, numbers as numbers; the
// workbooks a spreadsheet program saves (Gnumeric's inline strings, the shared strings other programs
// use, formulas with their saved values, a row left empty, several sheets) are read through the price
// list's and the works list's own import.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "prices/price_list_csv.h"
#include "prices/work_list.h"
#include "support/files.h"
#include "support/programs.h"
#include "xlsx/xlsx.h"

namespace {

// The tests check .xlsx two ways: workbooks built by xlsx::Workbook or by the price-list and works
// exporters are read straight back, and committed fixtures from RASCHET_XLSX_DATA are passed to
// the same ReadPriceListCsv and ReadShopWorksCsv imports that take CSV. ExpectTheSuppliersList
// holds one set of expectations, used for both the committed Gnumeric workbook and a workbook that
// ssconvert produces at run time when it is installed. The material indices below are named once
// so every test means the same entries of prices::PriceTable. Refusals are compared as the exact
// messages the user sees.
constexpr std::size_t kKdPlus2 = 1; // Кордилат 'Тормель plus', 530*750*2
constexpr std::size_t kGv5 = 10;    // Гравокс 5, 1000*1000*5
constexpr std::size_t kGv10 = 11;   // Гравокс 10, 1000*1000*10
constexpr std::size_t kRuzelin = 17;

// Resolves the name against the RASCHET_XLSX_DATA directory. The name is converted as Latin-1, so
// fixture names must be plain ASCII.
QByteArray Fixture(const char* name) {
    return testsupport::ReadAll(QDir(QStringLiteral(RASCHET_XLSX_DATA)).filePath(QString::fromLatin1(name)));
}

// Turns problem notes into their line texts, so a failed expectation prints readable messages. No
// notes give an empty vector.
std::vector<QString> Texts(const std::vector<prices::PriceListNote>& notes) {
    std::vector<QString> texts;
    for (const prices::PriceListNote& note : notes)
        texts.push_back(prices::LineText(note));
    return texts;
}

// The sheet name holds <, & and guillemets, which must survive the XML round trip. The cells test
// several cases: a gap, text with leading and trailing spaces, a text that looks like a formula, a
// sum with no exact binary value, and a row with no cells.
TEST(Xlsx, WhatIsWrittenIsReadBackNumbersAsNumbers) {
    const QByteArray book =
        xlsx::Workbook(QStringLiteral("Лист <1> & «цены»"),
                       {{QStringLiteral("Наименование"), std::monostate{}, QStringLiteral("  два пробела ")},
                        {QStringLiteral("=1+1"), 1234.5, 0.1 + 0.2},
                        {},
                        {std::monostate{}, std::monostate{}, 1e-7, -310.0}},
                       {30, 10});
    ASSERT_TRUE(xlsx::IsZip(book));
    const xlsx::Sheet sheet = xlsx::ReadSheet(book);
    ASSERT_TRUE(sheet.refusal.isEmpty()) << sheet.refusal.toStdString();
    EXPECT_EQ(sheet.sheets, QStringList{QStringLiteral("Лист <1> & «цены»")});
    // The empty third row is still returned, so index i matches spreadsheet row i+1.
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[0].cells, (std::vector<QString>{QStringLiteral("Наименование"), QString(),
                                                         QStringLiteral("  два пробела ")}));
    EXPECT_EQ(sheet.rows[1].cells, (std::vector<QString>{QStringLiteral("=1+1"), QStringLiteral("1234.5"),
                                                         QStringLiteral("0.30000000000000004")}));
    EXPECT_TRUE(sheet.rows[2].cells.empty());
    // number is the spreadsheet's 1-based row, here 4 for the fourth row.
    EXPECT_EQ(sheet.rows[3].number, 4);
    // Leading gaps come back as empty strings, which keeps columns aligned. 1e-7 reads as "1e-07"
    // and -310.0 as "-310", with no trailing ".0".
    EXPECT_EQ(sheet.rows[3].cells,
              (std::vector<QString>{QString(), QString(), QStringLiteral("1e-07"), QStringLiteral("-310")}));
    // Numbers are numbers to the spreadsheet, texts are texts.
    const QByteArray part =
        xlsx::ReadPart(book, QStringLiteral("xl/worksheets/sheet1.xml")).value_or(QByteArray());
    // The raw XML has to show a numeric cell typed n and text as an inline string with space
    // preserved. As a result "=1+1" stays text and is not stored as a formula.
    EXPECT_TRUE(part.contains(R"(<c r="B2" t="n"><v>1234.5</v></c>)")) << part.toStdString();
    EXPECT_TRUE(part.contains(R"(<c r="A2" t="inlineStr"><is><t xml:space="preserve">=1+1</t></is></c>)"))
        << part.toStdString();
}

// WithImport({}, import) applies the import to an empty table. Equality then shows that the export
// loses nothing, including a price as small as 0.000002.
TEST(Xlsx, ThePriceListAndTheWorksComeBackAsTheyWereExported) {
    prices::PriceTable table;
    table[kKdPlus2].PriceN = 450;
    table[kGv5].PriceS = 120.5;
    table[kRuzelin].PriceS = 0.000002;
    const prices::PriceListImport import = prices::ReadPriceListCsv(prices::PriceListXlsx(table));
    ASSERT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
    EXPECT_TRUE(import.problems.empty());
    EXPECT_EQ(import.encoding, QStringLiteral("xlsx"));
    EXPECT_EQ(import.sheets, QStringList{QStringLiteral("Прайс-лист")});
    EXPECT_EQ(prices::WithImport({}, import), table);

    // A name starting with "=", an empty unit and a missing price (nullopt) must each come back
    // unchanged.
    const prices::ShopWorks works{{QStringLiteral("=Мойка"), QStringLiteral("шт."), 300.5},
                                  {QStringLiteral("Осмотр"), QString(), std::nullopt}};
    const prices::ShopWorksImport worksImport = prices::ReadShopWorksCsv(prices::ShopWorksXlsx(works));
    ASSERT_TRUE(worksImport.refusal.isEmpty()) << worksImport.refusal.toStdString();
    EXPECT_TRUE(worksImport.problems.empty());
    EXPECT_EQ(prices::WithImport(prices::ShopWorks{}, worksImport), works);
}

// The supplier's list in tests/data/xlsx/supplier.csv, saved as .xlsx by Gnumeric (ssconvert): a title
// before the header, columns in its own order, an article column, sizes and names as people write them.
void ExpectTheSuppliersList(const QByteArray& book) {
    const prices::PriceListImport import = prices::ReadPriceListCsv(book);
    ASSERT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
    EXPECT_TRUE(import.problems.empty())
        << (Texts(import.problems).empty() ? "" : Texts(import.problems)[0].toStdString());
    // Of the fixture's extra columns, only the article column is reported as ignored.
    EXPECT_EQ(import.ignoredColumns, std::vector<QString>{QStringLiteral("Артикул")});
    prices::PriceTable expected;
    expected[kGv5].PriceN = 950;
    expected[kRuzelin].PriceS = 47.25;
    expected[kKdPlus2].PriceN = 1234.5;
    EXPECT_EQ(prices::WithImport({}, import), expected);
    // line records spreadsheet rows, not positions in lines; the title and header come first.
    ASSERT_EQ(import.lines.size(), 3u);
    EXPECT_EQ(import.lines[0].line, 4); // the spreadsheet's row number
}

TEST(Xlsx, AWorkbookGnumericSavedIsRead) {
    ExpectTheSuppliersList(Fixture("supplier.xlsx"));
}

TEST(Xlsx, AWorkbookSavedNowByASpreadsheetProgramIsRead) {
    // Without ssconvert the test is skipped, and the committed workbook covers the same
    // expectations.
    const QString ssconvert = testsupport::FindProgram(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        GTEST_SKIP() << "ssconvert (Gnumeric) is not installed; the committed workbook stands in";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("supplier.csv"));
    testsupport::WriteAll(csv, Fixture("supplier.csv"));
    const QString saved = dir.filePath(QStringLiteral("supplier.xlsx"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the XDG directories point at the temporary directory. Gnumeric then keeps any
    // settings or cache it writes there and starts from no saved state.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.path());
    process.setProcessEnvironment(env);
    process.start(ssconvert, {csv, saved});
    // Waits up to 120000 ms, two minutes. On a timeout the message gives the process error string.
    ASSERT_TRUE(process.waitForFinished(120000)) << process.errorString().toStdString();
    // A non-zero exit prints Gnumeric's standard error to show why the conversion failed.
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ExpectTheSuppliersList(testsupport::ReadAll(saved));
}

TEST(Xlsx, SharedStringsFormulasAndASheetTheUserPicks) {
    // Shared strings (one of runs, one with a phonetic reading), a formula's saved value, a row left out.
    const prices::PriceListImport shared = prices::ReadPriceListCsv(Fixture("shared-strings.xlsx"));
    ASSERT_TRUE(shared.refusal.isEmpty()) << shared.refusal.toStdString();
    EXPECT_EQ(shared.sheets, QStringList{QStringLiteral("Цены")});
    EXPECT_EQ(Texts(shared.problems), std::vector<QString>{});
    prices::PriceTable expected;
    expected[kGv5].PriceN = 950;
    expected[kRuzelin].PriceN = 85;
    EXPECT_EQ(prices::WithImport({}, shared), expected);
    ASSERT_EQ(shared.lines.size(), 2u);
    // Only two lines are read, yet the second is row 4, because the fixture leaves a row out.
    EXPECT_EQ(shared.lines[1].line, 4);

    // Two sheets: the first by default, the second when picked; its one price column is asked about.
    const QByteArray two = Fixture("two-sheets.xlsx");
    // Without a sheet argument the first sheet is read. sheets still lists every sheet name, so
    // the user can pick another.
    const prices::PriceListImport first = prices::ReadPriceListCsv(two);
    EXPECT_EQ(first.sheets, (QStringList{QStringLiteral("supplier.csv"), QStringLiteral("other.csv")}));
    EXPECT_EQ(first.lines.size(), 3u);
    // Sheet index 1 is zero-based and selects the second sheet. PerSheet is passed because that
    // sheet has a single price column.
    const prices::PriceListImport second = prices::ReadPriceListCsv(two, prices::PriceKind::PerSheet, 1);
    EXPECT_EQ(second.sheet, 1);
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_EQ(second.lines[0].material, kGv10);
    EXPECT_EQ(second.lines[0].prices, (prices::MaterialPrices{std::nullopt, 88}));
    // Index 2 does not exist in a two-sheet book. The message counts sheets from 1, so it names
    // sheet 3 out of 2.
    EXPECT_EQ(prices::ReadPriceListCsv(two, std::nullopt, 2).refusal,
              QStringLiteral("в книге нет листа 3 (листов: 2)"));
}

TEST(Xlsx, AnArchiveThatIsNoWorkbookIsRefusedSayingSo) {
    const QString refusal = QStringLiteral("файл не книга Excel (.xlsx) или поврежден: откройте его в "
                                           "таблице и сохраните заново (.xlsx или CSV)");
    // A zip local-header signature with nothing after it is not enough to pass for a workbook.
    EXPECT_EQ(prices::ReadPriceListCsv(QByteArray("PK\3\4\0\0", 6)).refusal, refusal);
    QByteArray cut = prices::PriceListXlsx({});
    // Cutting a real exported workbook in half must produce the same refusal as the bare header.
    cut.chop(cut.size() / 2);
    EXPECT_EQ(prices::ReadPriceListCsv(cut).refusal, refusal);
    // The works import gives the same refusal for a broken archive.
    EXPECT_EQ(prices::ReadShopWorksCsv(QByteArray("PK\3\4\0\0", 6)).refusal, refusal);
}

} // namespace
