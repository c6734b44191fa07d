// The shop's price list as CSV: the export as a spreadsheet under the user's number settings reads it,
// the import of what spreadsheets save (';' and ',', a byte order mark or none, Windows-1251, rows in
// any order), every line it cannot use named, and the preview of what an import changes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calc/catalog.h"
#include "prices/price_list_csv.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using prices::MaterialPrices;
using prices::PriceListImport;
using prices::PriceTable;
using prices::ReadPriceListCsv;

// Materials by their place in the catalog.
constexpr std::size_t kKdPlus16 = 0;  // Кордилат 'Тормель plus', 530*750*1,6
// Each index is a position in calc::MaterialCatalog, and the export writes rows in that order. So
// kKdPlus16 and kKdPlus2 are the first two rows after the header, and kRuzelin, at 17, is the last
// row.
constexpr std::size_t kKdPlus2 = 1;   // Кордилат 'Тормель plus', 530*750*2
constexpr std::size_t kDuoNil2 = 6;   // Кордилат 'duo-nil', 530*750*2
constexpr std::size_t kFn125 = 8;     // Фенсалин ЛМ 12,5, 1200*2000*12,5
constexpr std::size_t kGv5 = 10;      // Гравокс 5, 1000*1000*5
constexpr std::size_t kSn3004 = 13;   // Сальмерон 3004, 1000*1000*4
constexpr std::size_t kSnLm3004 = 15; // Сальмерон ЛМ 3004, 1000*1000*4
constexpr std::size_t kRuzelin = 17;  // Рузелин, 1000*1250*1,5

// MaterialPrices holds the price per square metre first and the price per sheet second, as
// PricesText({1, 2}) printing "1 за м2, 2 за лист" shows. This helper leaves the sheet price
// empty.
MaterialPrices PerM2(double price) {
    return {price, std::nullopt};
}
// The mirror of PerM2: only the second member, the price per sheet, is set.
MaterialPrices PerSheet(double price) {
    return {std::nullopt, price};
}
// Both prices empty. A zero or missing price imports as this, and a row whose cells are all blank
// turns a priced material back into this.
const MaterialPrices kNoPrice{};

// Passes the bytes of a source literal on unchanged, so each case decides the encoding and line
// ends of its file byte by byte.
QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// Each note goes through prices::LineText, which puts "строка N: " before the text. Expectations
// are therefore written as the user sees them, line number included.
std::vector<QString> Texts(const std::vector<prices::PriceListNote>& notes) {
    std::vector<QString> texts;
    for (const prices::PriceListNote& note : notes)
        texts.push_back(prices::LineText(note));
    return texts;
}

// The notes as the user reads them, one a line: what a failed comparison prints.
std::string Joined(const std::vector<prices::PriceListNote>& notes) {
    // A failed line count prints this, so the problems show which lines were dropped.
    std::string text;
    for (const QString& line : Texts(notes))
        text += line.toStdString() + '\n';
    return text;
}

// One row per catalog entry, in catalog order. The file carries only the name and size, which are
// the key that must find each material, and line i of the import must map to material i.
TEST(PriceListCsv, EveryMaterialIsFoundByItsOwnNameAndSizeAlone) {
    std::string csv = "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n";
    // The price i + 1 keeps every price above zero, because zero imports as no price. It also
    // gives each row its own value, so a row matched to the wrong material would show.
    for (std::size_t i = 0; i < calc::kMaterialCount; ++i)
        csv += std::string(calc::MaterialCatalog[i].name) + ";" +
               std::string(calc::MaterialCatalog[i].sizeText) + ";" + std::to_string(i + 1) + ";\r\n";
    const PriceListImport import = ReadPriceListCsv(Bytes(csv));
    // The streamed message is built only when the expectation fails, that is when problems is not
    // empty, so front() is never called on an empty vector.
    EXPECT_TRUE(import.problems.empty()) << prices::LineText(import.problems.front()).toStdString();
    // An assertion rather than an expectation: if the count differs, the loop below would index
    // past the end of lines.
    ASSERT_EQ(import.lines.size(), calc::kMaterialCount);
    for (std::size_t i = 0; i < calc::kMaterialCount; ++i) {
        EXPECT_EQ(import.lines[i].material, i);
        EXPECT_EQ(import.lines[i].prices, PerM2(static_cast<double>(i + 1)));
    }
}

// Covers both price kinds, a fractional price, a price with seven integer digits and one small
// enough to be written in exponent form. Every other material stays unpriced, so the export also
// has to write empty rows.
PriceTable ExampleTable() {
    PriceTable table;
    table[kKdPlus16] = PerSheet(420);
    table[kKdPlus2] = PerM2(300);
    table[kFn125] = PerM2(12.5);
    // Exported as 1234567,89 with no digit grouping and every digit kept, as the export tests
    // expect.
    table[kGv5] = PerSheet(1234567.89);
    // Written as "2E-6" by the export and as "2E-6:0;" in the stored list.
    table[kRuzelin] = PerM2(0.000002);
    return table;
}

// With the decimal comma, the field separator is ';'. The file starts with the byte order mark,
// ends each line with CRLF, and has a row for every material, priced or not. The third row, with
// both price cells empty, is an unpriced material.
TEST(PriceListCsv, ExportUnderTheDecimalCommaIsWhatARussianSpreadsheetSaves) {
    const std::string csv = prices::PriceListCsv(ExampleTable(), ',', true);
    // These three bytes are the UTF-8 byte order mark, written because the third argument is true.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF"
                                "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                                "Кордилат 'Тормель plus';530*750*1,6;;420\r\n"
                                "Кордилат 'Тормель plus';530*750*2;300;\r\n"
                                "Кордилат 'Тормель plus';350*570*2,3;;\r\n"))
        << csv;
    // A price of 12.5 under the decimal comma is written "12,5" and not quoted, since ';'
    // separates the fields.
    EXPECT_NE(csv.find("\r\nФенсалин ЛМ 12,5;1200*2000*12,5;12,5;\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nГравокс 5;1000*1000*5;;1234567,89\r\n"), std::string::npos) << csv;
    // The row of kRuzelin, index 17, is last, which fixes the row order as the catalog's.
    EXPECT_TRUE(csv.ends_with("\r\nРузелин;1000*1250*1,5;2E-6;\r\n")) << csv;
    // 19 line ends: the header plus 18 material rows, the same 18 entries the stored list holds.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 19);
}

// With the decimal point, ',' becomes the field separator. Any name or size that contains a comma
// must then be quoted, or it would split into two fields. With false, no byte order mark is
// written, so the header comes first.
TEST(PriceListCsv, ExportUnderTheDecimalPointQuotesTheCommasOfNamesAndSizes) {
    const std::string csv = prices::PriceListCsv(ExampleTable(), '.', false);
    EXPECT_TRUE(csv.starts_with("НАИМЕНОВАНИЕ,Размер,ЦЕНА за м2,ЦЕНА за лист\r\n"
                                "Кордилат 'Тормель plus',\"530*750*1,6\",,420\r\n"))
        << csv;
    // Both the name and the size hold commas and are quoted. The price 12.5 uses the point, needs
    // no quotes and stays bare.
    EXPECT_NE(csv.find("\r\n\"Фенсалин ЛМ 12,5\",\"1200*2000*12,5\",12.5,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nГравокс 5,1000*1000*5,,1234567.89\r\n"), std::string::npos) << csv;
}

// The parameter is the user's decimal separator, which chooses the export's field separator and
// number format.
class RoundTrip : public ::testing::TestWithParam<char> {};

// For both separators, and with and without the byte order mark, an export read back must give no
// refusal, problem or note. It must give a line per material, rebuild the same table from an empty
// one, and preview as no change at all.
TEST_P(RoundTrip, AnExportedListImportedChangesNothing) {
    const PriceTable table = ExampleTable();
    for (const bool byteOrderMark : {true, false}) {
        const PriceListImport import =
            ReadPriceListCsv(Bytes(prices::PriceListCsv(table, GetParam(), byteOrderMark)));
        EXPECT_TRUE(import.refusal.isEmpty());
        EXPECT_TRUE(import.problems.empty());
        EXPECT_TRUE(import.notes.empty());
        EXPECT_EQ(import.lines.size(), calc::kMaterialCount);
        // The unpriced rows import as kNoPrice, so the rebuilt table equals the example, empty
        // entries included.
        EXPECT_EQ(prices::WithImport(PriceTable{}, import), table);
        const prices::PriceListPreview preview = prices::PreviewImport(table, import);
        EXPECT_TRUE(preview.changes.empty());
        // Every material counts as unchanged, the unpriced ones too, since each appears in the
        // file with the price it already has.
        EXPECT_EQ(preview.unchanged, static_cast<int>(calc::kMaterialCount));
        EXPECT_EQ(preview.notInFile, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(PriceListCsv, RoundTrip, ::testing::Values(',', '.'));

// The stored form has one "m2:sheet;" entry per catalog position, with 0 for an empty price.
// Written back under the decimal comma, it must give the identical string.
TEST(StoredPriceList, GivesThePricesTheWindowOpensWithAndIsWrittenBackTheSame) {
    // Entry 10 (kGv5) is "0:1234567,89", a price per sheet. Entry 17 (kRuzelin) is "2E-6:0", a
    // price per square metre in exponent form. All the others are "0:0", no price.
    const std::string list = "0:0;300:0;0:0;0:0;0:0;0:0;0:0;0:0;12,5:0;0:0;0:1234567,89;0:0;0:0;0:0;0:0;0:0;"
                             "0:0;2E-6:0;";
    PriceTable expected;
    expected[kKdPlus2] = PerM2(300);
    expected[kFn125] = PerM2(12.5);
    expected[kGv5] = PerSheet(1234567.89);
    expected[kRuzelin] = PerM2(0.000002);
    EXPECT_EQ(prices::PricesOfStoredList(list), expected);
    EXPECT_EQ(prices::StoredListOf(expected, ','), list);
}

// "7:8" has both prices set, and the table keeps only the sheet price, 8. The import applies the
// same rule when a file gives both prices.
TEST(StoredPriceList, BothPricesAreAPricePerSheetAndNothingStoredIsNoPrice) {
    PriceTable expected;
    expected[kKdPlus2] = PerSheet(8);
    EXPECT_EQ(prices::PricesOfStoredList("0:0;7:8;"), expected);
    // This text reads as a single zero, so no material gets a price.
    EXPECT_EQ(prices::PricesOfStoredList("StStorePrice"), PriceTable{});
    // An empty table still writes every position: 18 entries of the four characters "0:0;".
    EXPECT_EQ(prices::StoredListOf(PriceTable{}, '.').size(), 18u * 4u); // "0:0;" each
}

// One import: what it reads, what it refuses and what it says.
struct ImportCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, MaterialPrices>> byLine; // line -> prices of the material named below
    // Parallel to byLine, one catalog index per expected line; the test asserts the two have the
    // same length.
    std::vector<std::size_t> materials;
    std::vector<QString> problems = {};
    std::vector<QString> notes = {};
    // These defaults describe a plain ';' file in UTF-8 with no other columns, so most cases set
    // only the first four members.
    char separator = ';';
    const char* encoding = "UTF-8";
    std::vector<QString> ignored = {}; // the columns named as not used
    const char* asked = "";            // the price column whose kind is asked
    // A price kind given to the reader up front. When it is set, a single price column is read as
    // that kind, and the reader no longer counts the kind as asked.
    std::optional<prices::PriceKind> pricePer = std::nullopt;
};

class Import : public ::testing::TestWithParam<ImportCase> {};

// Checks the detected separator and encoding, then every line used, then the exact problems,
// notes, ignored columns and asked column, so a line can neither vanish nor pass unreported.
TEST_P(Import, ReadsWhatItCanAndNamesEveryLineItCannotUse) {
    const ImportCase& c = GetParam();
    const PriceListImport import = ReadPriceListCsv(Bytes(c.bytes), c.pricePer);
    EXPECT_TRUE(import.refusal.isEmpty()) << import.refusal.toStdString();
    EXPECT_EQ(import.separator, c.separator);
    EXPECT_EQ(import.encoding.toStdString(), c.encoding);
    // Asserted before the loop indexes lines; on a mismatch, the problems explain which lines were
    // dropped.
    ASSERT_EQ(import.lines.size(), c.byLine.size()) << Joined(import.problems);
    ASSERT_EQ(c.materials.size(), c.byLine.size());
    for (std::size_t i = 0; i < c.byLine.size(); ++i) {
        EXPECT_EQ(import.lines[i].line, c.byLine[i].first) << i;
        EXPECT_EQ(import.lines[i].material, c.materials[i]) << i;
        EXPECT_EQ(import.lines[i].prices, c.byLine[i].second) << i;
    }
    EXPECT_EQ(Texts(import.problems), c.problems) << Joined(import.problems);
    EXPECT_EQ(Texts(import.notes), c.notes);
    EXPECT_EQ(import.ignoredColumns, c.ignored);
    EXPECT_EQ(import.askedPriceColumn.toStdString(), c.asked);
    // The kind counts as asked only when a column was named as asked and the case gave no kind.
    // OnePriceColumnPerSheet still names "Цена" as its asked column, but it passes a kind, so
    // nothing is asked.
    EXPECT_EQ(import.PriceKindAsked(), *c.asked != '\0' && !c.pricePer);
}

// The header the export writes. Most cases prepend it, so only their rows differ.
const std::string kHeader = "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n";

INSTANTIATE_TEST_SUITE_P(
    PriceListCsv, Import,
    ::testing::Values(
        ImportCase{"RussianSpreadsheet",
                   "\xEF\xBB\xBF" + kHeader + "Гравокс 5;1000*1000*5;120,5;\r\nРузелин;1000*1250*1,5;;85\r\n",
                   {{2, PerM2(120.5)}, {3, PerSheet(85)}},
                   {kGv5, kRuzelin}},
        ImportCase{
            "Windows1251",
            "\xCD\xC0\xC8\xCC\xC5\xCD\xCE\xC2\xC0\xCD\xC8\xC5;\xD0\xE0\xE7\xEC\xE5\xF0;\xD6\xC5\xCD\xC0 "
            "\xE7\xE0 \xEC"
            "2;\xD6\xC5\xCD\xC0 \xE7\xE0 \xEB\xE8\xF1\xF2\r\n"
            "\xC3\xF0\xE0\xE2\xEE\xEA\xF1 5;1000*1000*5;120,5;\r\n"
            "\xD0\xF3\xE7\xE5\xEB\xE8\xED;1000*1250*1,5;;85\r\n"
            "\xCF\xF0\xE0\xE9\xF1 \xB9 7 \xAB\xA8\xE6\xBB;;;\r\n",
            {{2, PerM2(120.5)}, {3, PerSheet(85)}},
            {kGv5, kRuzelin},
            {"строка 4: материала «Прайс № 7 «Ёж»» нет в каталоге"},
            {},
            ';',
            "Windows-1251"},
        ImportCase{
            "CommasAndPoints",
            "НАИМЕНОВАНИЕ,Размер,ЦЕНА за м2,ЦЕНА за лист\n\"Фенсалин ЛМ 12,5\",\"1200*2000*12,5\",12.5,\n"
            "Рузелин,\"1000*1250*1,5\",,\"85,25\"\n",
            {{2, PerM2(12.5)}, {3, PerSheet(85.25)}},
            {kFn125, kRuzelin},
            {},
            {},
            ','},
        ImportCase{"ShuffledRowsSameSizesOtherNames",
                   kHeader + "Сальмерон ЛМ 3004;1000*1000*4;;40\r\nКордилат 'duo-nil';530*750*2;;2\r\n"
                             "Сальмерон 3004;1000*1000*4;;30\r\nКордилат 'Тормель plus';530*750*2;;1\r\n",
                   {{2, PerSheet(40)}, {3, PerSheet(2)}, {4, PerSheet(30)}, {5, PerSheet(1)}},
                   {kSnLm3004, kDuoNil2, kSn3004, kKdPlus2}},
        ImportCase{"BlanksAndLetterCaseAside",
                   kHeader + "  гравокс   5 ; 1000*1000*5 ; 7 ;\r\nРУЗЕЛИН;1000*1250*1,5\r\n",
                   {{2, PerM2(7)}, {3, kNoPrice}},
                   {kGv5, kRuzelin}},
        ImportCase{"SwappedPriceColumns",
                   "НАИМЕНОВАНИЕ;Размер;ЦЕНА за лист;ЦЕНА за м2\r\nГравокс 5;1000*1000*5;;120,5\r\n"
                   "Рузелин;1000*1250*1,5;85;\r\n",
                   {{2, PerM2(120.5)}, {3, PerSheet(85)}},
                   {kGv5, kRuzelin}},
        ImportCase{"SizeFirstAndTheUsualSpellings",
                   "Размеры;Цена за шт.;Товар;Цена, руб./кв. м\r\n1000*1000*5;;Гравокс 5;120\r\n"
                   "1000*1250*1,5;85;Рузелин;\r\n530*750*1,6;;Кордилат 'Тормель plus';7\r\n",
                   {{2, PerM2(120)}, {3, PerSheet(85)}, {4, PerM2(7)}},
                   {kGv5, kRuzelin, kKdPlus16}},
        ImportCase{
            "HeaderAfterTheSuppliersOwnLines",
            "Прайс-лист ООО «Север»;;;\r\nна 1 марта;;;\r\n;;;\r\nМатериал;Размер;Цена за м²;Цена за лист\r\n"
            "Гравокс 5;1000*1000*5;7;\r\n",
            {{5, PerM2(7)}},
            {kGv5}},
        ImportCase{"OtherColumnsIgnoredAndNamed",
                   "Артикул;Наименование;Размер;Ед.;Цена за лист;Цена опт;Наличие\r\n"
                   "GV-5;Гравокс 5;1000*1000*5;лист;950;900;есть\r\n",
                   {{2, PerSheet(950)}},
                   {kGv5},
                   {},
                   {},
                   ';',
                   "UTF-8",
                   {"Цена опт", "Артикул", "Ед.", "Наличие"}},
        ImportCase{"OnePriceColumnIsAskedAbout",
                   "Наименование;Размер;Цена\r\nГравокс 5;1000*1000*5;950\r\nРузелин;1000*1250*1,5;x\r\n",
                   {{2, PerM2(950)}},
                   {kGv5},
                   {"строка 3: Рузелин, 1000*1250*1,5: цена «x» - не число"},
                   {},
                   ';',
                   "UTF-8",
                   {},
                   "Цена"},
        ImportCase{"OnePriceColumnPerSheet",
                   "Наименование;Размер;Цена\r\nГравокс 5;1000*1000*5;950\r\nРузелин;1000*1250*1,5;x\r\n",
                   {{2, PerSheet(950)}},
                   {kGv5},
                   {"строка 3: Рузелин, 1000*1250*1,5: цена за лист «x» - не число"},
                   {},
                   ';',
                   "UTF-8",
                   {},
                   "Цена",
                   prices::PriceKind::PerSheet},
        ImportCase{"OnePriceColumnPerM2",
                   "Наименование;Размер;Цена\r\nГравокс 5;1000*1000*5;950\r\n",
                   {{2, PerM2(950)}},
                   {kGv5},
                   {},
                   {},
                   ';',
                   "UTF-8",
                   {},
                   "Цена",
                   prices::PriceKind::PerM2},
        ImportCase{"GroupedDigitsAndSigns",
                   kHeader + "Гравокс 5;1000*1000*5;1 234,5;\r\nРузелин;1000*1250*1,5;;\xC2\xA0"
                             "12\xC2\xA0"
                             "345\r\nСальмерон 3004;1000*1000*4;-3;\r\nСальмерон ЛМ 3004;1000*1000*4;+,5;\r\n"
                             "Кордилат 'duo-nil';530*750*2;;1E3\r\n",
                   {{2, PerM2(1234.5)}, {3, PerSheet(12345)}, {5, PerM2(0.5)}, {6, PerSheet(1000)}},
                   {kGv5, kRuzelin, kSnLm3004, kDuoNil2},
                   {"строка 4: Сальмерон 3004, 1000*1000*4: цена за м2 «-3» меньше нуля"}},
        ImportCase{"PricesAsShopsWriteThem",
                   kHeader +
                       "Гравокс 5;1000*1000*5;1234,50 руб.;\r\nГравокс 10;1000*1000*10;1 234,50 р.;\r\n"
                       "Рузелин;1000*1250*1,5;;1234,5р\r\nСальмерон 3004;1000*1000*4;;1234,50 "
                       "₽\r\n"
                       "Сальмерон 3008;1000*1000*8;1.234,50;\r\nСальмерон ЛМ 3004;1000*1000*4;;"
                       "1\xC2\xA0"
                       "234\xC2\xA0руб\r\n"
                       "Сальмерон ЛМ 3008;1000*1000*8;-310;\r\nСальмерон 3002;1000*1000*2;;-1 234,50 р.\r\n",
                   {{2, PerM2(1234.5)},
                    {3, PerM2(1234.5)},
                    {4, PerSheet(1234.5)},
                    {5, PerSheet(1234.5)},
                    {6, PerM2(1234.5)},
                    {7, PerSheet(1234)}},
                   {kGv5, 11, kRuzelin, kSn3004, 14, kSnLm3004},
                   {"строка 8: Сальмерон ЛМ 3008, 1000*1000*8: цена за м2 «-310» меньше нуля",
                    "строка 9: Сальмерон 3002, 1000*1000*2: цена за лист «-1 234,50 р.» меньше нуля"}},
        ImportCase{"NamesAndSizesAsPeopleWriteThem",
                   kHeader + "«Гравокс-5»;1000х1000х5;1;\r\nКордилат «Тормель Plus»;530 × 750 × 1,6 мм;2;\r\n"
                             "\"Кордилат \"\"duo nil\"\"\";530x750x2;3;\r\nРУЗЕЛИН;1000 * 1250 * 1.5мм;4;\r\n"
                             "Гравокс   10;1000*1000*10 мм.;5;\r\n",
                   {{2, PerM2(1)}, {3, PerM2(2)}, {4, PerM2(3)}, {5, PerM2(4)}, {6, PerM2(5)}},
                   {kGv5, kKdPlus16, kDuoNil2, kRuzelin, 11}},
        ImportCase{
            "Tabs",
            "Наименование\tРазмер\tЦена за м2\tЦена за лист\r\nФенсалин ЛМ 12,5\t1200*2000*12,5\t12,5\t\r\n",
            {{2, PerM2(12.5)}},
            {kFn125},
            {},
            {},
            '\t'},
        ImportCase{
            "OneByteNotUtf8",
            kHeader + "Гравокс 5;1000*1000*5;1;\r\nРузелин;1000*1250*1,5;;2\xE9\r\nСальмерон "
                      "3004;1000*1000*4;3;\r\n",
            {{2, PerM2(1)}, {4, PerM2(3)}},
            {kGv5, kSn3004},
            {"строка 3: в строке есть байты не в кодировке UTF-8, а весь остальной файл - в UTF-8: строка не "
             "используется (исправьте ее или сохраните файл заново)"}},
        ImportCase{"ZeroIsNoPrice",
                   kHeader + "Гравокс 5;1000*1000*5;0;0\r\nРузелин;1000*1250*1,5;0;85\r\n",
                   {{2, kNoPrice}, {3, PerSheet(85)}},
                   {kGv5, kRuzelin}},
        ImportCase{
            "BothPricesArePricedPerSheet",
            kHeader + "Гравокс 5;1000*1000*5;120;950\r\n",
            {{2, PerSheet(950)}},
            {kGv5},
            {},
            {"строка 2: Гравокс 5, 1000*1000*5: даны обе цены; как в таблице, материал оценен за лист, "
             "цена за м2 не используется"}},
        ImportCase{
            "UnknownMaterials",
            kHeader + "Гравокс 7;1000*1000*7;5;\r\nГравокс 5;1000*1000*6;5;\r\nГравокс 5;;5;\r\n;;5;\r\n"
                      "Рузелин;1000*1250*1,5;;85\r\nГравокс5;1000*1000*5;5;\r\nФанера;1000*1000*5;5;\r\n",
            {{6, PerSheet(85)}},
            {kRuzelin},
            {"строка 2: материала «Гравокс 7» размером «1000*1000*7» нет в каталоге; возможно, «Гравокс 5»?",
             "строка 3: у материала «Гравокс 5» нет размера «1000*1000*6» (есть: 1000*1000*5)",
             "строка 4: у материала «Гравокс 5» не указан размер (есть: 1000*1000*5)",
             "строка 5: не указан материал",
             "строка 7: материала «Гравокс5» размером «1000*1000*5» нет в каталоге; возможно, «Гравокс 5»?",
             "строка 8: материала «Фанера» размером «1000*1000*5» нет в каталоге"}},
        ImportCase{
            "PricesThatAreNoNumbers",
            kHeader +
                "Гравокс 5;1000*1000*5;12р;\r\nРузелин;1000*1250*1,5;1.200,5;x\r\n"
                "Сальмерон 3004;1000*1000*4;1 2;\r\nСальмерон 3008;1000*1000*8;-;\r\n"
                "Сальмерон ЛМ 3004;1000*1000*4;;1e400\r\nСальмерон ЛМ 3008;1000*1000*8;1000000000000;\r\n"
                "Гравокс 10;1000*1000*10;999999999999,99;\r\n",
            {{2, PerM2(12)}, {8, PerM2(999999999999.99)}},
            {kGv5, 11},
            {"строка 3: Рузелин, 1000*1250*1,5: цена за лист «x» - не число",
             "строка 4: Сальмерон 3004, 1000*1000*4: цена за м2 «1 2» - не число",
             "строка 5: Сальмерон 3008, 1000*1000*8: цена за м2 «-» - не число",
             "строка 6: Сальмерон ЛМ 3004, 1000*1000*4: цена за лист «1e400» слишком велика (до запятой "
             "не больше 12 цифр)",
             "строка 7: Сальмерон ЛМ 3008, 1000*1000*8: цена за м2 «1000000000000» слишком велика (до "
             "запятой не больше 12 цифр)"}},
        ImportCase{"MaterialNamedTwice",
                   kHeader +
                       "Гравокс 5;1000*1000*5;1;\r\nРузелин;1000*1250*1,5;;2\r\nгравокс 5;1000*1000*5;3;\r\n"
                       "Сальмерон 3004;1000*1000*4;x;\r\nСальмерон 3004;1000*1000*4;30;\r\n",
                   {{2, PerM2(1)}, {3, PerSheet(2)}},
                   {kGv5, kRuzelin},
                   {"строка 4: Гравокс 5, 1000*1000*5 уже указан в строке 2",
                    "строка 5: Сальмерон 3004, 1000*1000*4: цена за м2 «x» - не число",
                    "строка 6: Сальмерон 3004, 1000*1000*4 уже указан в строке 5"}},
        ImportCase{"FieldTooManyUnderCommas",
                   "НАИМЕНОВАНИЕ,Размер,ЦЕНА за м2,ЦЕНА за лист\r\nГравокс 5,1000*1000*5,12,5,\r\n"
                   "Рузелин,\"1000*1250*1,5\",,85\r\nГравокс 10,1000*1000*10,,1,5\r\n",
                   {{3, PerSheet(85)}},
                   {kRuzelin},
                   {"строка 2: Гравокс 5, 1000*1000*5: полей 5 вместо 4 (число с запятой без кавычек?)",
                    "строка 4: Гравокс 10, 1000*1000*10: полей 5 вместо 4 (число с запятой без кавычек?)"},
                   {},
                   ','},
        ImportCase{
            "ColumnsOfTheUsersOwn",
            "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист;Поставщик\r\nГравокс 5;1000*1000*5;1;;Север\r\n"
            "Рузелин;1000*1250*1,5;;2;;x\r\nСальмерон 3004;1000*1000*4;3;;;\r\n",
            {{2, PerM2(1)}, {4, PerM2(3)}},
            {kGv5, kSn3004},
            {"строка 3: Рузелин, 1000*1250*1,5: лишние поля «x»"},
            {},
            ';',
            "UTF-8",
            {"Поставщик"}},
        ImportCase{"ExtraFieldPastTheHeader",
                   kHeader + "Гравокс 5;1000*1000*5;1;;5\r\nРузелин;1000*1250*1,5;;2;;\r\n",
                   {{3, PerSheet(2)}},
                   {kRuzelin},
                   {"строка 2: Гравокс 5, 1000*1000*5: лишние поля «5»"}},
        ImportCase{"EmptyLinesAndEmptyCellsPassedOver",
                   kHeader + "\r\n;;;\r\nГравокс 5;1000*1000*5;1;\r\n;;;\r\n\r\n",
                   {{4, PerM2(1)}},
                   {kGv5}},
        ImportCase{"NameWrappedInItsCellKeepsTheLineNumbers",
                   kHeader +
                       "\"Гравокс\r\n5\";1000*1000*5;1;\r\nРузелин;1000*1250*1,5;;2\r\nГравокс 10;1;;\r\n",
                   {{2, PerM2(1)}, {4, PerSheet(2)}},
                   {kGv5, kRuzelin},
                   {"строка 5: у материала «Гравокс 10» нет размера «1» (есть: 1000*1000*10)"}},
        ImportCase{
            "UnclosedQuoteMark",
            kHeader +
                "Гравокс 5;1000*1000*5;1;\r\n\"Рузелин;1000*1250*1,5;;2\r\nГравокс 10;1000*1000*10;3;\r\n",
            {{2, PerM2(1)}},
            {kGv5},
            {"строка 3: кавычка не закрыта до конца файла: эта и следующие строки не прочитаны"}},
        ImportCase{"BareCrLineEnds",
                   kHeader + "Гравокс 5;1000*1000*5;1;\rРузелин;1000*1250*1,5;;2\r",
                   {{2, PerM2(1)}, {3, PerSheet(2)}},
                   {kGv5, kRuzelin}}),
    testsupport::CaseName{});

// The header is in the same code page, so the reader must take the whole file as Windows-1251 and
// turn every byte of the row into its letter. The only expected problem quotes that text as the
// material's name.
TEST(PriceListCsv, Windows1251IsReadWholly) {
    // Every byte of the code page from 0x80 up (0x98 is unassigned; 0xA0, a blank, would be trimmed).
    const std::string line =
        "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94"
        "\x95\x96\x97\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB"
        "\xAC\xAD\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0"
        "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5"
        "\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA"
        "\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF"
        ";;1;\r\n";
    // This header has no sheet-price column, and the row's third field gives the price 1 per
    // square metre.
    const std::string header1251 =
        "\xCD\xC0\xC8\xCC\xC5\xCD\xCE\xC2\xC0\xCD\xC8\xC5;\xD0\xE0\xE7\xEC\xE5\xF0;"
        "\xD6\xC5\xCD\xC0 \xE7\xE0 \xEC"
        "2\r\n";
    const PriceListImport import = ReadPriceListCsv(Bytes(header1251 + line));
    EXPECT_EQ(import.encoding, QStringLiteral("Windows-1251"));
    // The size is empty, yet only one problem comes back. An unknown name is reported by itself,
    // and no second complaint is made about the missing size.
    ASSERT_EQ(import.problems.size(), 1u);
    // The note's bare text is compared, without the line prefix that LineText adds.
    EXPECT_EQ(import.problems[0].text,
              QStringLiteral(
                  "материала «ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕїАБВГДЕЖЗИЙК"
                  "ЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя» нет в каталоге"));
}

// A lone price column leaves the kind open. WithPriceKind then returns an import that reads its
// one line as the given kind, and giving the other kind and then the first again must bring back
// the same prices.
TEST(PriceListCsv, ThePriceKindAskedAboutIsGivenLater) {
    const PriceListImport asked =
        ReadPriceListCsv(Bytes("Наименование;Размер;Цена, руб.\r\nГравокс 5;1000*1000*5;950\r\n"));
    ASSERT_TRUE(asked.PriceKindAsked());
    EXPECT_EQ(asked.askedPriceColumn, QStringLiteral("Цена, руб."));
    for (const auto& [kind, prices] : {std::pair{prices::PriceKind::PerSheet, PerSheet(950)},
                                       std::pair{prices::PriceKind::PerM2, PerM2(950)}}) {
        const PriceListImport given = prices::WithPriceKind(asked, kind);
        EXPECT_FALSE(given.PriceKindAsked());
        ASSERT_EQ(given.lines.size(), 1u);
        EXPECT_EQ(given.lines[0].prices, prices);
        // Given again the other way, the prices move with it.
        const auto other =
            kind == prices::PriceKind::PerM2 ? prices::PriceKind::PerSheet : prices::PriceKind::PerM2;
        // Switching twice must not lose the price or leave it in both slots.
        EXPECT_EQ(prices::WithPriceKind(prices::WithPriceKind(given, other), kind).lines[0].prices, prices);
    }
}

// A file refused as a whole, with the exact reason shown to the user.
struct RefusalCase {
    const char* name;
    QByteArray bytes;
    QString refusal;
};

// A header row needs a name column, a size column and at least one price column. Without all
// three, no row counts as the header.
const QString kNoHeader = QStringLiteral(
    "не найдена строка заголовка: нужны столбцы наименования («Наименование», «Материал» или «Товар»), "
    "размера («Размер») и цены («Цена за м2», «Цена за лист» или «Цена»)");

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// A refused file yields no lines at all, not even the readable ones.
TEST_P(Refusal, TheWholeFileIsRefusedWithItsReason) {
    const PriceListImport import = ReadPriceListCsv(GetParam().bytes);
    EXPECT_EQ(import.refusal, GetParam().refusal);
    EXPECT_TRUE(import.lines.empty());
}

// An empty file and a file with only a header share one reason: no row has a material and prices.
// A header lacking a size or price column is no header. A UTF-16 file, bytes that are not text, a
// zip-like file that is not a workbook, and a file one byte over kMaxPriceListSize are each
// refused with their own reason.
INSTANTIATE_TEST_SUITE_P(
    PriceListCsv, Refusal,
    ::testing::Values(
        RefusalCase{"Empty", QByteArray(),
                    QStringLiteral("в файле нет ни одной строки с материалом и ценами")},
        RefusalCase{"HeaderOnly", Bytes(kHeader),
                    QStringLiteral("в файле нет ни одной строки с материалом и ценами")},
        RefusalCase{"NoHeader", Bytes("Гравокс 5;1000*1000*5;7;\r\n"), kNoHeader},
        RefusalCase{"HeaderWithoutSize", Bytes("Наименование;Цена за м2\r\nГравокс 5;7\r\n"), kNoHeader},
        RefusalCase{"HeaderWithoutPrice",
                    Bytes("Наименование;Размер;Поставщик\r\nГравокс 5;1000*1000*5;7\r\n"), kNoHeader},
        RefusalCase{"Utf16", QByteArray("\xFF\xFEH\0e\0", 6),
                    QStringLiteral("файл в кодировке UTF-16: сохраните его в таблице как CSV (UTF-8 или "
                                   "Windows-1251)")},
        RefusalCase{"Binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10),
                    QStringLiteral("не текстовый файл: читаются таблицы CSV и книги Excel (.xlsx)")},
        RefusalCase{"ZipButNoWorkbook", QByteArray("PK\3\4\0\0", 6),
                    QStringLiteral("файл не книга Excel (.xlsx) или поврежден: откройте его в таблице и "
                                   "сохраните заново (.xlsx или CSV)")},
        RefusalCase{"TooLarge", QByteArray(prices::kMaxPriceListSize + 1, 'a'),
                    QStringLiteral("файл больше 1 МБ: это не прайс-лист")}),
    testsupport::CaseName{});

// The file names five materials. One keeps its price, one has both cells blank and so loses its
// price, and three get new prices. The 13 materials the file does not name keep their current
// prices.
TEST(PriceListPreview, ShowsEachChangeAndKeepsWhatTheFileDoesNotName) {
    PriceTable current;
    current[kKdPlus2] = PerM2(300);
    current[kGv5] = PerM2(120);
    current[kRuzelin] = PerSheet(85);
    current[kSn3004] = PerSheet(30);
    // The row with both price cells empty is no problem: it clears the price the table held.
    const PriceListImport import = ReadPriceListCsv(
        Bytes(kHeader + "Рузелин;1000*1250*1,5;;90\r\nГравокс 5;1000*1000*5;;950\r\n"
                        "Сальмерон 3004;1000*1000*4;;30\r\nФенсалин ЛМ 12,5;1200*2000*12,5;12,5;\r\n"
                        "Кордилат 'Тормель plus';530*750*2;;\r\n"));
    ASSERT_TRUE(import.problems.empty());
    const prices::PriceListPreview preview = prices::PreviewImport(current, import);
    std::vector<QString> changes;
    for (const prices::PriceChange& change : preview.changes)
        changes.push_back(prices::ChangeText(change, ','));
    // Changes come in catalog order, not file order. The file lists Рузелин first, but kKdPlus2
    // (1), kFn125 (8), kGv5 (10) and kRuzelin (17) follow their indices.
    EXPECT_EQ(changes, (std::vector<QString>{
                           "Кордилат 'Тормель plus', 530*750*2: 300 за м2 → нет цены",
                           "Фенсалин ЛМ 12,5, 1200*2000*12,5: нет цены → 12,5 за м2",
                           "Гравокс 5, 1000*1000*5: 120 за м2 → 950 за лист",
                           "Рузелин, 1000*1250*1,5: 85 за лист → 90 за лист",
                       }));
    // Only kSn3004 is unchanged: it is given 30 per sheet, the price it already has.
    EXPECT_EQ(preview.unchanged, 1);
    // 18 materials minus the 5 the file names.
    EXPECT_EQ(preview.notInFile, 13);

    // The expectation starts from the current table, because materials absent from the file,
    // kSn3004 among them, must keep their prices.
    PriceTable expected = current;
    expected[kKdPlus2] = kNoPrice;
    expected[kFn125] = PerM2(12.5);
    expected[kGv5] = PerSheet(950);
    expected[kRuzelin] = PerSheet(90);
    EXPECT_EQ(prices::WithImport(current, import), expected);
}

// The preview writes numbers with the user's decimal separator. When both prices are set, the
// price per square metre comes first.
TEST(PriceListPreview, NumbersWithTheUsersSeparator) {
    EXPECT_EQ(prices::PricesText(PerM2(12.5), '.'), QStringLiteral("12.5 за м2"));
    EXPECT_EQ(prices::PricesText(PerSheet(0.75), ','), QStringLiteral("0,75 за лист"));
    EXPECT_EQ(prices::PricesText({1, 2}, ','), QStringLiteral("1 за м2, 2 за лист"));
    EXPECT_EQ(prices::PricesText(kNoPrice, ','), QStringLiteral("нет цены"));
}

} // namespace
