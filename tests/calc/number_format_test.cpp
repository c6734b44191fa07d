// Number texts: the printf-style rounding of stored amounts and sums, the general format of the grid
// and the price list, and the reading of typed numbers. None of them may follow the process locale.

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ios>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "calc/number_format.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::FormatFixed;
using calc::FormatGeneral;
using calc::ParseNumber;
using calc::RoundTo;

// RoundTo(v, 3) must be the double you get by printing v with three decimals and reading it back.
// 1.5 * 1.2 is 1.7999999999999998, which prints as "1.800" and reads back as exactly 1.8. 0.377 +
// 0.699678 is about 1.076678, which rounds to 1.077.
TEST(RoundTo, ThreeDecimalsAsPrintedAndReadBack) {
    EXPECT_EQ(RoundTo(1.8, 3), 1.8);
    EXPECT_EQ(RoundTo(1.5 * 1.2, 3), 1.8); // 1.7999999999999998 before rounding
    EXPECT_EQ(RoundTo(4.5004, 3), 4.5);
    EXPECT_EQ(RoundTo(0.377 + 0.699678, 3), 1.077);
    EXPECT_EQ(RoundTo(1.076379, 3), 1.076);
}

// 0.0004 prints as "0.000" with three decimals and 0.001 prints as "0.00" with two, so both read
// back as zero.
TEST(RoundTo, BelowHalfTheLastDecimalIsZero) {
    const double v = RoundTo(0.0004, 3);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(RoundTo(0.001 * 1, 2), 0.0);
}

// The value printed with std::to_chars and read back: what RoundTo must give, bit for bit.
double PrintedAndReadBack(double value, int decimals) {
    // std::to_chars is locale-independent, and 400 characters hold any fixed-format double with up
    // to 6 decimals, since even 1e300 needs only about 310 characters.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    double back = 0;
    // If from_chars failed, back would stay 0; the text here always comes from to_chars, so that
    // should not happen.
    std::from_chars(buf, res.ptr, back);
    return back;
}

::testing::AssertionResult SameAsPrinted(double value, int decimals) {
    // The sign bit is compared as well as the value, because 0.0 == -0.0. For example, -0.0004
    // with three decimals prints as "-0.000" and reads back as negative zero, so RoundTo must give
    // negative zero too.
    const double expected = PrintedAndReadBack(value, decimals);
    const double got = RoundTo(value, decimals);
    if (got == expected && std::signbit(got) == std::signbit(expected))
        return ::testing::AssertionSuccess();
    // On failure the numbers are printed in hexfloat, so the exact bits of the input, the result
    // and the expected value show.
    return ::testing::AssertionFailure() << std::hexfloat << value << " to " << decimals << " decimals gives "
                                         << got << " instead of " << expected;
}

TEST(RoundTo, SameAsPrintingForAllKindsOfValues) {
    // A fixed seed makes the 20000 rounds repeat the same values on every run.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> millimetres(0, 99999);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_int_distribution<long long> whole(-100000000, 100000000);
    for (int i = 0; i < 20000; ++i) {
        for (int decimals : {0, 2, 3, 6}) {
            // areas and sheets as the calculation makes them
            const double area = millimetres(random) * 0.001 * (millimetres(random) * 0.001);
            ASSERT_TRUE(SameAsPrinted(area, decimals));
            ASSERT_TRUE(SameAsPrinted(area / 0.4, decimals));
            ASSERT_TRUE(SameAsPrinted(area * 1234.56, decimals));
            // any magnitude, either sign
            ASSERT_TRUE(SameAsPrinted(std::ldexp(unit(random), exponent(random) * 2), decimals));
            // near and exactly on the halves
            const double scale = std::pow(10.0, decimals);
            // An integer plus 0.5, divided by 10^decimals, lies nominally midway between two
            // printable values. Such decimal halves are seldom exact in binary, so the value and
            // its neighbours one step either side (lines below) check that RoundTo picks the same
            // side as printing.
            const double half = (static_cast<double>(whole(random)) + 0.5) / scale;
            ASSERT_TRUE(SameAsPrinted(half, decimals));
            ASSERT_TRUE(SameAsPrinted(std::nextafter(half, 0.0), decimals));
            ASSERT_TRUE(SameAsPrinted(std::nextafter(half, 1e300), decimals));
            // An odd integer times 2^-(1 to 12) is exact in binary, so for some decimal counts it
            // is a true tie (x.5, x.25, x.125...), and the tie must be rounded as printing does.
            const double binaryHalf = std::ldexp(static_cast<double>(2 * whole(random) + 1), -(1 + i % 12));
            ASSERT_TRUE(SameAsPrinted(binaryHalf, decimals));
        }
    }
    // Both zeros, a negative value that rounds to negative zero, exact binary ties, huge
    // magnitudes, 5e15 and the smallest subnormal 0x1p-1074.
    for (double special : {0.0, -0.0, -0.0004, 0.125, 0.375, 2.5, -2.5, 1e300, -1e300, 5e15, 0x1p-1074})
        for (int decimals : {0, 2, 3})
            ASSERT_TRUE(SameAsPrinted(special, decimals));
}

// FormatFixed always writes a point, exactly the decimals asked, no digit grouping, and keeps the
// minus sign.
TEST(FormatFixed, PointAndExactlyTheDecimalsAsked) {
    EXPECT_EQ(FormatFixed(180, 2), "180.00");
    EXPECT_EQ(FormatFixed(6.75, 3), "6.750");
    EXPECT_EQ(FormatFixed(0, 2), "0.00");
    EXPECT_EQ(FormatFixed(0.37673265, 3), "0.377");
    EXPECT_EQ(FormatFixed(1234567.891, 2), "1234567.89"); // no grouping
    EXPECT_EQ(FormatFixed(-2.5, 2), "-2.50");
}

// Runs with LC_NUMERIC switched to a locale whose decimal separator is a comma.
class CommaLocale : public ::testing::Test {
  protected:
    // Saves the current LC_NUMERIC name, switches to ru_RU.UTF-8 and skips the test when that
    // locale is missing or snprintf still prints "1.5". The fixture's tests therefore run only
    // when the process locale really prints a decimal comma.
    void SetUp() override {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        // Copied into a std::string because, under the C standard, the next setlocale call may
        // overwrite the text setlocale returned.
        m_saved = current ? current : "C";
        if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr)
            GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed";
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        if (std::string(buf) != "1,5")
            GTEST_SKIP() << "ru_RU.UTF-8 does not print a decimal comma here";
    }
    // Puts the saved locale back so that later tests run under the locale they started with.
    void TearDown() override { std::setlocale(LC_NUMERIC, m_saved.c_str()); }

  private:
    std::string m_saved;
};

// Even under a comma locale, FormatFixed writes a point and RoundTo gives the same values.
TEST_F(CommaLocale, FixedFormatStillUsesAPoint) {
    EXPECT_EQ(FormatFixed(180, 2), "180.00");
    EXPECT_EQ(FormatFixed(6.75, 3), "6.750");
    EXPECT_EQ(RoundTo(4.5004, 3), 4.5);
}

// FormatGeneral and ParseNumber take the separator from their argument, so the comma locale
// changes neither.
TEST_F(CommaLocale, GeneralFormatUsesTheSeparatorAsked) {
    EXPECT_EQ(FormatGeneral(12.5, '.'), "12.5");
    EXPECT_EQ(FormatGeneral(12.5, ','), "12,5");
    EXPECT_EQ(ParseNumber("12.5", '.'), 12.5);
}

// A value and the texts FormatGeneral must give for it with a comma and with a point as separator.
struct GeneralCase {
    const char* name;
    double value;
    const char* withComma;
    const char* withPoint;
};

class GeneralFormat : public ::testing::TestWithParam<GeneralCase> {};

// The table shows at most 15 significant digits with trailing zeros dropped. The exponent form,
// with a capital E and no plus sign or padding, is used below 1e-5 and from 1e15 up: 0.00001 stays
// plain but 0.000001 is "1E-6". 0.1 + 0.2 (0.30000000000000004) cuts to "0.3", and
// 2.9999999999999996 rounds up to "3".
TEST_P(GeneralFormat, ShortestFormWithFifteenSignificantDigits) {
    const GeneralCase& c = GetParam();
    EXPECT_EQ(FormatGeneral(c.value, ','), c.withComma);
    EXPECT_EQ(FormatGeneral(c.value, '.'), c.withPoint);
}

INSTANTIATE_TEST_SUITE_P(
    FormatGeneral, GeneralFormat,
    ::testing::Values(GeneralCase{"Fraction", 12.5, "12,5", "12.5"}, GeneralCase{"Whole", 30, "30", "30"},
                      GeneralCase{"Zero", 0, "0", "0"}, GeneralCase{"Negative", -2.25, "-2,25", "-2.25"},
                      GeneralCase{"SmallestWithoutExponent", 0.00001, "0,00001", "0.00001"},
                      GeneralCase{"BelowTheSmallestWithoutExponent", 0.000001, "1E-6", "1E-6"},
                      GeneralCase{"ExponentWithFraction", 0.0000015, "1,5E-6", "1.5E-6"},
                      GeneralCase{"FifteenIntegerDigits", 123456789012345, "123456789012345",
                                  "123456789012345"},
                      GeneralCase{"SixteenIntegerDigits", 1e15, "1E15", "1E15"},
                      GeneralCase{"LargeWithFraction", 1.5e20, "1,5E20", "1.5E20"},
                      GeneralCase{"CutToFifteenDigits", 1.0 / 3, "0,333333333333333", "0.333333333333333"},
                      GeneralCase{"SumNoiseDropped", 0.1 + 0.2, "0,3", "0.3"},
                      GeneralCase{"RoundedUpAtFifteenDigits", 2.9999999999999996, "3", "3"},
                      GeneralCase{"SmallFraction", 0.75, "0,75", "0.75"}),
    testsupport::CaseName{});

// A typed text, the decimal separator to read it with, and the number expected, with std::nullopt
// when the text must be rejected.
struct ParseCase {
    const char* name;
    const char* text;
    char separator;
    std::optional<double> expected;
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

// The whole text must be one number. Blanks around it, a sign and an exponent are allowed, and
// only the separator passed counts as decimal. Trailing letters, empty or blank texts, a lone
// sign, "inf" and "nan" give std::nullopt.
TEST_P(Parse, WholeTextIsOneNumber) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseNumber(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ParseNumber, Parse,
    ::testing::Values(
        ParseCase{"Comma", "12,5", ',', 12.5}, ParseCase{"Point", "12.5", '.', 12.5},
        ParseCase{"PointUnderComma", "12.5", ',', std::nullopt},
        ParseCase{"CommaUnderPoint", "12,5", '.', std::nullopt}, ParseCase{"BlanksAround", " 7 ", '.', 7.0},
        ParseCase{"PlusSign", "+3", '.', 3.0}, ParseCase{"MinusSign", "-0,5", ',', -0.5},
        ParseCase{"Exponent", "1,5E3", ',', 1500.0}, ParseCase{"Empty", "", '.', std::nullopt},
        ParseCase{"OnlyBlanks", "   ", '.', std::nullopt},
        ParseCase{"TrailingLetters", "12x", '.', std::nullopt},
        ParseCase{"Letters", "abc", '.', std::nullopt}, ParseCase{"LoneSign", "-", '.', std::nullopt},
        ParseCase{"Infinity", "inf", '.', std::nullopt}, ParseCase{"NotANumber", "nan", '.', std::nullopt}),
    testsupport::CaseName{});

} // namespace
