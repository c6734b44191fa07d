// CSV: the writer quotes what RFC 4180 says must be quoted, the reader takes back every field the
// writer writes, and reads what spreadsheets save (';' or ',', CR LF, LF or bare CR, a byte order mark,
// empty fields, quote marks where the RFC has none).

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calc/csv.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::CsvField;
using calc::CsvRecord;
using calc::DetectCsvSeparator;
using calc::ReadCsv;

using Fields = std::vector<std::string>;

// written is the field alone, without separators or line end.
struct FieldCase {
    const char* name;
    std::string text;
    char separator;
    std::string written; // the field as it stands in the record
};

class AwkwardField : public ::testing::TestWithParam<FieldCase> {};

// Each field is checked three ways: as CsvField writes it, read back between two fields with a
// record after it, and read back as the only field, where a trailing quote mark or CR sits at the
// very end of the text.
TEST_P(AwkwardField, IsWrittenAsTheRfcSaysAndReadBackUnchanged) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(CsvField(c.text, c.separator), c.written);
    // Between two other fields, on a line of its own and before one more record.
    const Fields fields{"before", c.text, "after"};
    const std::string text = CsvRecord(fields, c.separator) + CsvRecord({"next"}, c.separator);
    const calc::CsvText read = ReadCsv(text, c.separator);
    EXPECT_FALSE(read.unclosedQuoteLine);
    ASSERT_EQ(read.rows.size(), 2u) << text;
    EXPECT_EQ(read.rows[0].fields, fields) << text;
    EXPECT_EQ(read.rows[1].fields, Fields{"next"}) << text;
    EXPECT_EQ(read.rows[0].line, 1);
    // Alone, as the whole text.
    const calc::CsvText alone = ReadCsv(CsvRecord({c.text}, c.separator), c.separator);
    ASSERT_EQ(alone.rows.size(), 1u);
    EXPECT_EQ(alone.rows[0].fields, Fields{c.text});
}

// A field is quoted only for the separator in use, so a comma needs quotes under ',' but not under
// ';'. Quote marks are doubled inside quotes, and CR or LF anywhere forces quotes. Blanks and
// inner apostrophes stay as they are. A byte order mark at the start is quoted, since the reader
// strips a leading one; one further in is not.
INSTANTIATE_TEST_SUITE_P(
    Csv, AwkwardField,
    ::testing::Values(FieldCase{"Plain", "Гравокс 5", ',', "Гравокс 5"}, FieldCase{"Empty", "", ',', ""},
                      FieldCase{"Comma", "530*750*1,6", ',', "\"530*750*1,6\""},
                      FieldCase{"CommaUnderSemicolons", "530*750*1,6", ';', "530*750*1,6"},
                      FieldCase{"Semicolon", "a;b", ';', "\"a;b\""},
                      FieldCase{"SemicolonUnderCommas", "a;b", ',', "a;b"},
                      FieldCase{"QuoteMarksDoubled", "Кордилат \"duo\"", ',', "\"Кордилат \"\"duo\"\"\""},
                      FieldCase{"OnlyAQuoteMark", "\"", ';', "\"\"\"\""},
                      FieldCase{"BareCr", "a\rb", ',', "\"a\rb\""}, FieldCase{"Lf", "a\nb", ',', "\"a\nb\""},
                      FieldCase{"CrLf", "a\r\nb", ';', "\"a\r\nb\""},
                      FieldCase{"EndsInCr", "a\r", ',', "\"a\r\""},
                      FieldCase{"Apostrophe", "Кордилат 'Тормель plus'", ',', "Кордилат 'Тормель plus'"},
                      FieldCase{"BlanksKept", "  a  ", ',', "  a  "},
                      FieldCase{"ByteOrderMarkInside", "a\xEF\xBB\xBF", ',', "a\xEF\xBB\xBF"},
                      FieldCase{"ByteOrderMarkFirst",
                                "\xEF\xBB\xBF"
                                "a",
                                ';',
                                "\"\xEF\xBB\xBF"
                                "a\""},
                      FieldCase{"Everything", "\"x\",\r\n;\"", ',', "\"\"\"x\"\",\r\n;\"\"\""}),
    testsupport::CaseName{});

// What a spreadsheet would run as a formula is written as text, with an apostrophe before it; a
// negative number is data, which a spreadsheet reads as the same number.
INSTANTIATE_TEST_SUITE_P(
    Formulas, AwkwardField,
    ::testing::Values(FieldCase{"Equals", "=1+1", ';', "'=1+1"}, FieldCase{"Plus", "+1+1", ';', "'+1+1"},
                      FieldCase{"Minus", "-1+1", ';', "'-1+1"}, FieldCase{"At", "@SUM(1)", ',', "'@SUM(1)"},
                      FieldCase{"AfterATab", "\t=1+1", ',', "'\t=1+1"},
                      FieldCase{"AfterACr", "\r=1+1", ',', "\"'\r=1+1\""},
                      FieldCase{"HyperlinkQuoted", "=HYPERLINK(\"http://example.com\",\"y\")", ',',
                                "\"'=HYPERLINK(\"\"http://example.com\"\",\"\"y\"\")\""},
                      FieldCase{"ApostropheFirst", "'abc", ';', "''abc"},
                      FieldCase{"ApostropheBeforeAFormula", "'=1", ';', "''=1"},
                      FieldCase{"OnlyAnApostrophe", "'", ';', "''"}, FieldCase{"OnlyAMinus", "-", ';', "'-"},
                      FieldCase{"MinusBeforeANumberAndMore", "-310 руб", ';', "'-310 руб"},
                      FieldCase{"NegativeNumber", "-310", ';', "-310"},
                      FieldCase{"NegativeFractionWithExponent", "-1,5E-7", ';', "-1,5E-7"},
                      FieldCase{"NegativeFractionUnderCommas", "-0.25", ',', "-0.25"}),
    testsupport::CaseName{});

// Without a separator argument the writer uses a comma, and each record ends with CR LF.
TEST(CsvRecord, JoinsWithTheSeparatorAndEndsWithCrLf) {
    EXPECT_EQ(CsvRecord({"a", "", "b,c"}), "a,,\"b,c\"\r\n");
    EXPECT_EQ(CsvRecord({"a", "", "b,c"}, ';'), "a;;b,c\r\n");
    EXPECT_EQ(CsvRecord({""}), "\"\"\r\n"); // an empty line would be no record
    // Two empty fields need no quotes, because the separator already makes the line non-empty.
    EXPECT_EQ(CsvRecord({"", ""}), ",\r\n");
}

// lines holds the 1-based line on which each record starts; unclosedQuoteLine is the line where a
// quoted field that never closes began.
struct ReadCase {
    const char* name;
    std::string text;
    char separator;
    std::vector<Fields> rows;
    std::vector<int> lines;
    std::optional<int> unclosedQuoteLine = std::nullopt;
};

class ReadText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadText, GivesTheRecordsWithTheirLines) {
    const ReadCase& c = GetParam();
    const calc::CsvText read = ReadCsv(c.text, c.separator);
    std::vector<Fields> rows;
    std::vector<int> lines;
    for (const calc::CsvRow& row : read.rows) {
        rows.push_back(row.fields);
        lines.push_back(row.line);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(read.unclosedQuoteLine, c.unclosedQuoteLine);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, ReadText,
    ::testing::Values(ReadCase{"CrLf", "a;b\r\nc;d\r\n", ';', {{"a", "b"}, {"c", "d"}}, {1, 2}},
                      ReadCase{"Lf", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
                      ReadCase{"BareCr", "a,b\rc,d\r", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
                      ReadCase{"NoLineEndAtTheEnd", "a,b\r\nc,d", ',', {{"a", "b"}, {"c", "d"}}, {1, 2}},
                      ReadCase{"ByteOrderMark",
                               "\xEF\xBB\xBF"
                               "a;b\r\n",
                               ';',
                               {{"a", "b"}},
                               {1}},
                      ReadCase{"EmptyFields", ";;x;\r\n", ';', {{"", "", "x", ""}}, {1}},
                      ReadCase{"SeparatorAtTheVeryEnd", "a,", ',', {{"a", ""}}, {1}},
                      ReadCase{"EmptyLinesAreNoRecords", "\r\n\r\na\n\n\rb\r\n", ',', {{"a"}, {"b"}}, {3, 6}},
                      ReadCase{"QuotedEmptyFieldIsARecord", "\"\"\r\n", ',', {{""}}, {1}},
                      ReadCase{"LineEndsInsideQuotesCountAsLines",
                               "\"a\r\nb\",c\r\n\"d\re\nf\"\r\ng\r\n",
                               ',',
                               {{"a\r\nb", "c"}, {"d\re\nf"}, {"g"}},
                               {1, 3, 6}},
                      ReadCase{"OtherSeparatorIsText", "a,b;c\r\n", ';', {{"a,b", "c"}}, {1}},
                      ReadCase{"QuoteMarkInsideAnUnquotedField", "ab\"c,d\r\n", ',', {{"ab\"c", "d"}}, {1}},
                      ReadCase{"TextAfterTheClosingQuoteMark", "\"ab\"c,d\r\n", ',', {{"abc", "d"}}, {1}},
                      ReadCase{"UnclosedQuoteMark", "a,b\r\n\"c,d\r\ne,f\r\n", ',', {{"a", "b"}}, {1}, 2},
                      ReadCase{"UnclosedAfterADoubledOne", "x;\"a\"\"", ';', {}, {}, 1},
                      ReadCase{"Nothing", "", ',', {}, {}},
                      ReadCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", ',', {}, {}}),
    testsupport::CaseName{});

// One apostrophe before a character a spreadsheet runs is the writer's and is taken off; any other is
// the text's own.
INSTANTIATE_TEST_SUITE_P(
    Apostrophes, ReadText,
    ::testing::Values(
        ReadCase{"TakenOffBeforeWhatASpreadsheetRuns",
                 "'=1+1;\"'+2\";'-x;'@A;''b;'\t1\r\n",
                 ';',
                 {{"=1+1", "+2", "-x", "@A", "'b", "\t1"}},
                 {1}},
        ReadCase{"KeptBeforeAnythingElse", "'abc;'1;';a'\r\n", ';', {{"'abc", "'1", "'", "a'"}}, {1}}),
    testsupport::CaseName{});

// separator is the one DetectCsvSeparator must pick for the text.
struct SeparatorCase {
    const char* name;
    std::string text;
    char separator;
};

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

// Only the first record counts. Its line ends inside quotes are part of it, and empty lines and a
// byte order mark before it are skipped.
TEST_P(Separator, IsTakenFromTheFirstRecord) {
    EXPECT_EQ(DetectCsvSeparator(GetParam().text), GetParam().separator);
}

// A semicolon outside quotes gives ';', even beside commas or tabs. Failing that, a tab outside
// quotes gives a tab, even beside a comma. Otherwise, and for empty text, the result is a comma.
INSTANTIATE_TEST_SUITE_P(
    Csv, Separator,
    ::testing::Values(SeparatorCase{"RussianSpreadsheet", "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2\r\n", ';'},
                      SeparatorCase{"Commas", "Name,Size,Price\r\n", ','},
                      SeparatorCase{"CommasInsideFieldsOfSemicolons", "a;530*750*1,6;12,5\r\n", ';'},
                      SeparatorCase{"SemicolonOnlyInsideQuotes", "\"a;b\",c\r\nd;e\r\n", ','},
                      SeparatorCase{"SemicolonOnlyOnALaterLine", "a,b\r\nc;d\r\n", ','},
                      SeparatorCase{"EmptyLinesFirst", "\r\n\na;b\r\n", ';'},
                      SeparatorCase{"QuotedLineEndInTheFirstRecord", "\"a\r\nb\";c\r\n", ';'},
                      SeparatorCase{"ByteOrderMark", "\xEF\xBB\xBF;", ';'},
                      SeparatorCase{"Tabs", "Наименование\tРазмер\tЦена, руб.\r\n", '\t'},
                      SeparatorCase{"TabsBesideSemicolons", "a\tb;c\r\n", ';'},
                      SeparatorCase{"TabOnlyInsideQuotes", "\"a\tb\",c\r\n", ','},
                      SeparatorCase{"Nothing", "", ','}),
    testsupport::CaseName{});

} // namespace
