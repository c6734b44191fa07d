// The sheet as CSV and JSON: every field in its place, with a point as the decimal separator, and
// numbers that are not finite written as empty fields (CSV) or null (JSON), never as INF or NaN.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "model/sheet_text.h"
#include "support/cases.h"
#include "support/json.h"

namespace {

using testsupport::PrintTo;

// Used by the parameterised cases below as an overflowed Summa (1e308 prices give kInf) and as a
// NaN amount or sum.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The second row (Id 2) with the given numbers; every other row stays empty.
void SetRow(calc::CalcState& state, std::optional<double> amountS, std::optional<double> priceS,
            std::optional<double> summa) {
    calc::DsMaterial& sheet = state.Sheet;
    sheet.MoveTo(1);
    sheet.Edit();
    sheet.SetValue(calc::Field::AmountS, amountS);
    sheet.SetValue(calc::Field::PriceS, priceS);
    sheet.SetValue(calc::Field::Summa, summa);
    sheet.Post();
}

// Splits on LF and drops the last byte of each line, the CR of its CRLF; the empty piece after the
// final line break is skipped, so the vector holds only real lines.
std::vector<std::string> CsvLines(const QByteArray& csv) {
    std::vector<std::string> lines;
    for (const QByteArray& line : csv.split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.chopped(1).toStdString()); // without the CR
    return lines;
}

TEST(SheetText, CsvQuotesFieldsWithCommasAndEndsLinesWithCrLf) {
    calc::CalcState state;
    SetRow(state, 1.8, 100, 180);
    state.StSumma = "180.00";
    state.StAllWeight = "6.750";
    const QByteArray csv = model::SheetCsv(state);
    // 20 line ends are the header, 18 sheet rows and the totals line, so lines[19] is the totals.
    EXPECT_EQ(csv.count("\r\n"), 20);
    const std::vector<std::string> lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Id,Name,Size,AmountS,AmountN,PriceS,PriceN,Summa,Weight");
    // Row 1's Size holds a comma, so it is quoted; row 2's Size has none and stays bare.
    EXPECT_EQ(lines[1], "1,Кордилат 'Тормель plus',\"530*750*1,6\",,,,,,");
    EXPECT_EQ(lines[2], "2,Кордилат 'Тормель plus',530*750*2,1.8,,100,,180,");
    EXPECT_EQ(lines[19], ",Итого,,,,,,180.00,6.750");
}

// The JSON is one line (a single '\n', at the end), and its 18 rows match the 18 CSV sheet rows.
TEST(SheetText, JsonHoldsEveryRowWithNullForEmptyFields) {
    calc::CalcState state;
    SetRow(state, 1.8, 100, 180);
    state.StSumma = "180.00";
    state.StAllWeight = "6.750";
    const QByteArray json = model::SheetJson(state);
    EXPECT_TRUE(json.endsWith("}\n"));
    EXPECT_EQ(json.count('\n'), 1);
    const QJsonObject doc = testsupport::StrictJsonObject(json);
    EXPECT_EQ(doc.value(QStringLiteral("StSumma")).toString(), QStringLiteral("180.00"));
    EXPECT_EQ(doc.value(QStringLiteral("StAllWeight")).toString(), QStringLiteral("6.750"));
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 18);
    const QJsonObject second = rows[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("Id")).toInt(), 2);
    EXPECT_EQ(second.value(QStringLiteral("Size")).toString(), QStringLiteral("530*750*2"));
    EXPECT_EQ(second.value(QStringLiteral("AmountS")).toDouble(), 1.8);
    EXPECT_EQ(second.value(QStringLiteral("Summa")).toDouble(), 180.0);
    EXPECT_TRUE(second.value(QStringLiteral("AmountN")).isNull());
    EXPECT_TRUE(second.value(QStringLiteral("Weight")).isNull());
    // Nine keys, the nine CSV columns: empty fields are present as null, not left out.
    EXPECT_EQ(second.size(), 9);
}

// One non-finite input with the CSV it must give; name is used for the test's name through
// CaseName.
struct NonFiniteCase {
    const char* name;
    std::optional<double> amountS;
    std::optional<double> priceS;
    std::optional<double> summa;
    const char* stSumma;
    const char* csvRow;    // the second row as CSV
    const char* csvTotals; // the totals line
};

class SheetTextNonFinite : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(SheetTextNonFinite, IsWrittenAsAnEmptyFieldOrNull) {
    const NonFiniteCase& c = GetParam();
    calc::CalcState state;
    SetRow(state, c.amountS, c.priceS, c.summa);
    state.StSumma = c.stSumma;
    state.StAllWeight = "6.750";

    const QByteArray csv = model::SheetCsv(state);
    const std::vector<std::string> lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[2], c.csvRow);
    EXPECT_EQ(lines[19], c.csvTotals);

    const QByteArray json = model::SheetJson(state);
    // toLower catches INF, Inf, NaN and the like in either text.
    for (const QByteArray& text : {csv, json}) {
        EXPECT_FALSE(text.toLower().contains("inf")) << text.toStdString();
        EXPECT_FALSE(text.toLower().contains("nan")) << text.toStdString();
    }
    const QJsonObject doc = testsupport::StrictJsonObject(json);
    const QJsonObject second = doc.value(QStringLiteral("rows")).toArray()[1].toObject();
    // A finite value must come back equal; an absent or non-finite one must be null.
    auto expectNumber = [&](const char* field, std::optional<double> value) {
        const QJsonValue shown = second.value(QString::fromLatin1(field));
        if (value && std::isfinite(*value))
            EXPECT_EQ(shown.toDouble(), *value) << field;
        else
            EXPECT_TRUE(shown.isNull()) << field;
    };
    expectNumber("AmountS", c.amountS);
    expectNumber("PriceS", c.priceS);
    expectNumber("Summa", c.summa);
    const QJsonValue total = doc.value(QStringLiteral("StSumma"));
    // A totals line ending ",,6.750" has an empty Summa column, so JSON StSumma must be null;
    // otherwise the text is kept as given, e.g. "2e307".
    if (std::string(c.csvTotals).ends_with(",,6.750"))
        EXPECT_TRUE(total.isNull());
    else
        EXPECT_EQ(total.toString(), QString::fromLatin1(c.stSumma));
}

// Finite prices print with a capital exponent (1e308 as 1E308) while the total text is copied as
// is; an inf, -inf or NaN sum empties its field, and totals texts "inf", "-nan" and "nan" are
// dropped even when the row's own numbers are finite.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SheetTextNonFinite,
    ::testing::Values(
        NonFiniteCase{"OverflowingSum", 1.8, 1e308, kInf, "inf",
                      "2,Кордилат 'Тормель plus',530*750*2,1.8,,1E308,,,", ",Итого,,,,,,,6.750"},
        NonFiniteCase{"NegativeInfinity", 1.8, -1e308, -kInf, "-inf",
                      "2,Кордилат 'Тормель plus',530*750*2,1.8,,-1E308,,,", ",Итого,,,,,,,6.750"},
        NonFiniteCase{"NotANumber", kNan, 5, kNan, "-nan", "2,Кордилат 'Тормель plus',530*750*2,,,5,,,",
                      ",Итого,,,,,,,6.750"},
        NonFiniteCase{"NanTotalOnly", 1.8, 100, 180, "nan",
                      "2,Кордилат 'Тормель plus',530*750*2,1.8,,100,,180,", ",Итого,,,,,,,6.750"},
        NonFiniteCase{"HugeButFinite", 2, 1e307, 2e307, "2e307",
                      "2,Кордилат 'Тормель plus',530*750*2,2,,1E307,,2E307,", ",Итого,,,,,,2e307,6.750"}),
    testsupport::CaseName{});

} // namespace
