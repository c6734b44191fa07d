// The works of a quote: line sums and totals in exact kopecks, with a discount on the materials, the
// works or both.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "calc/number_format.h"
#include "calc/works.h"

namespace {

using calc::DiscountBase;
using calc::QuoteWorks;
using calc::WorkLine;

// Formats the value with exactly two decimals through FormatFixed, so each check compares printed
// kopecks rather than binary doubles: 1851.84 is checked as the text "1851.84".
std::string Kopecks(double value) {
    return calc::FormatFixed(value, 2);
}

// One line's quantity and price, with the sum it must print in kopecks; PrintTo makes gtest name a
// failing case by `name` instead of dumping its bytes.
struct LineCase {
    const char* name;
    double quantity;
    double price;
    const char* sum;
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class LineSum : public ::testing::TestWithParam<LineCase> {};

// LineSum must return a value that RoundTo(…, 2) leaves unchanged, so later totals add kopecks and
// not the binary remainders of a product: 1.5 × 1234.56 must come back as 1851.84 itself.
TEST_P(LineSum, IsQuantityTimesPriceInKopecks) {
    const LineCase& c = GetParam();
    const double sum = calc::LineSum(WorkLine{"Работа", "ч", c.quantity, c.price});
    EXPECT_EQ(Kopecks(sum), c.sum);
    EXPECT_EQ(sum, calc::RoundTo(sum, 2)) << "a sum is kept in kopecks";
}

// SquareMetres: 2.75 × 480.5 = 1321.375, printed "1321.38". HalfAKopeckAbove: 1.5 × 0.55 gives
// half a kopeck that prints rounded up to "0.83". TenthsAddUp: 3 × 0.1 is not exactly 0.3 in
// binary, yet it must print "0.30". A zero price or a zero quantity must give "0.00".
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSum,
    ::testing::Values(LineCase{"Whole", 4, 1500, "6000.00"},
                      LineCase{"HoursAndKopecks", 1.5, 1234.56, "1851.84"},
                      LineCase{"ThirdOfAnHour", 0.333, 100, "33.30"},
                      // 83.325 is 83.32499… in binary: printed, it rounds down, as the sheet's sums do.
                      LineCase{"HalfAKopeckBelow", 2.5, 33.33, "83.32"},
                      LineCase{"HalfAKopeckAbove", 1.5, 0.55, "0.83"},
                      LineCase{"TenthsAddUp", 3, 0.1, "0.30"}, LineCase{"Free", 2, 0, "0.00"},
                      LineCase{"NoneDone", 0, 950, "0.00"}, LineCase{"SquareMetres", 2.75, 480.5, "1321.38"}),
    [](const auto& info) { return std::string(info.param.name); });

// The materials' total going in and the three texts the totals must print: the works, the discount
// and the amount to pay.
struct TotalsCase {
    const char* name;
    double materials;
    QuoteWorks works;
    const char* worksTotal;
    const char* discount;
    const char* toPay;
    friend void PrintTo(const TotalsCase& c, std::ostream* out) { *out << c.name; }
};

// The same three lines as the line cases, whose sums 6000.00, 1851.84 and 83.32 make 7935.16,
// under a discount of `percent` taken on `base`.
QuoteWorks Works(double percent, DiscountBase base) {
    return QuoteWorks{{WorkLine{"Шумоизоляция дверей", "шт.", 4, 1500},
                       WorkLine{"Разбор салона", "ч", 1.5, 1234.56}, WorkLine{"Пол", "м²", 2.5, 33.33}},
                      {percent, base}};
}

class QuoteTotalsOf : public ::testing::TestWithParam<TotalsCase> {};

// TenPercentOnBoth: (1890 + 7935.16) × 10 % = 982.516, giving 982.52, and 9825.16 − 982.52 =
// 8842.64. FifteenPercentOnMaterials: 1860.71 × 15 % = 279.1065, giving 279.11 and 9516.76.
// SevenAndAHalfOnWorks: 7935.16 × 7.5 % = 595.137, giving 595.14 and 9200.73. The last check
// demands that the rounded figures add up as printed.
TEST_P(QuoteTotalsOf, AddUpInKopecks) {
    const TotalsCase& c = GetParam();
    const calc::QuoteTotals totals = calc::TotalsOf(c.materials, c.works);
    EXPECT_EQ(Kopecks(totals.materials), Kopecks(c.materials));
    EXPECT_EQ(Kopecks(totals.works), c.worksTotal);
    EXPECT_EQ(Kopecks(totals.discount), c.discount);
    EXPECT_EQ(Kopecks(totals.toPay), c.toPay);
    EXPECT_EQ(Kopecks(totals.toPay),
              Kopecks(calc::RoundTo(totals.materials + totals.works - totals.discount, 2)))
        << "the page's figures add up";
}

// The works: 6000.00 + 1851.84 + 83.32 = 7935.16.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTotalsOf,
    ::testing::Values(
        TotalsCase{"MaterialsOnly", 1890, QuoteWorks{}, "0.00", "0.00", "1890.00"},
        TotalsCase{"NoDiscount", 1890, Works(0, DiscountBase::Both), "7935.16", "0.00", "9825.16"},
        TotalsCase{"TenPercentOnBoth", 1890, Works(10, DiscountBase::Both), "7935.16", "982.52", "8842.64"},
        TotalsCase{"FifteenPercentOnMaterials", 1860.71, Works(15, DiscountBase::Materials), "7935.16",
                   "279.11", "9516.76"},
        TotalsCase{"SevenAndAHalfOnWorks", 1860.71, Works(7.5, DiscountBase::Works), "7935.16", "595.14",
                   "9200.73"},
        TotalsCase{"AllOfTheWorks", 1890, Works(100, DiscountBase::Works), "7935.16", "7935.16", "1890.00"},
        TotalsCase{"AllOfBoth", 1890, Works(100, DiscountBase::Both), "7935.16", "9825.16", "0.00"},
        TotalsCase{"ADiscountWithoutWorks", 2859.1, QuoteWorks{{}, {5, DiscountBase::Materials}}, "0.00",
                   "142.96", "2716.14"}),
    [](const auto& info) { return std::string(info.param.name); });

// A discount of 100 % leaves nothing to pay, shown «0.00» and never «-0.00», also where the materials
// and the works add up in binary to a hair under the base the discount was taken of (0.1 + 0.7).
struct AllDiscountedCase {
    const char* name;
    double materials;
    QuoteWorks works;
    friend void PrintTo(const AllDiscountedCase& c, std::ostream* out) { *out << c.name; }
};

class AllDiscounted : public ::testing::TestWithParam<AllDiscountedCase> {};

// signbit also rejects a negative zero, which a comparison of printed text alone need not catch.
TEST_P(AllDiscounted, LeavesNothingToPay) {
    const AllDiscountedCase& c = GetParam();
    const calc::QuoteTotals totals = calc::TotalsOf(c.materials, c.works);
    EXPECT_EQ(Kopecks(totals.toPay), "0.00");
    EXPECT_FALSE(std::signbit(totals.toPay));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllDiscounted,
    ::testing::Values(
        AllDiscountedCase{"BothAddingUpUnderTheBase", 0.1,
                          QuoteWorks{{WorkLine{"Пол", "м²", 1, 0.7}}, {100, DiscountBase::Both}}},
        AllDiscountedCase{"BothInWholeRoubles", 1890, Works(100, DiscountBase::Both)},
        AllDiscountedCase{"MaterialsWithoutWorks", 0.1, QuoteWorks{{}, {100, DiscountBase::Materials}}},
        AllDiscountedCase{"WorksWithoutMaterials", 0,
                          QuoteWorks{{WorkLine{"Пол", "м²", 1, 0.7}}, {100, DiscountBase::Works}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A quantity of zero is accepted, as for a line not done yet. A negative quantity and NaN are
// refused. A discount is accepted up to 100 inclusive and refused at 100.5 or below zero.
TEST(WorkBounds, RefuseWhatNoQuoteMayHold) {
    EXPECT_TRUE(calc::IsAcceptableQuantity(0));
    EXPECT_TRUE(calc::IsAcceptableQuantity(2.5));
    EXPECT_FALSE(calc::IsAcceptableQuantity(-1));
    EXPECT_FALSE(calc::IsAcceptableQuantity(std::nan("")));
    EXPECT_FALSE(calc::IsAcceptableWorkPrice(1e12));
    EXPECT_TRUE(calc::IsAcceptableDiscount(100));
    EXPECT_FALSE(calc::IsAcceptableDiscount(100.5));
    EXPECT_FALSE(calc::IsAcceptableDiscount(-5));
}

} // namespace

namespace {

// Each of the three bases must survive name → base → name. Names are matched case for case, so
// "works" is no base while "Works" is, and an empty name gives none.
TEST(DiscountBaseName, ComesBackAndNothingElseIsABase) {
    for (const DiscountBase base : {DiscountBase::Materials, DiscountBase::Works, DiscountBase::Both})
        EXPECT_EQ(calc::DiscountBaseNamed(calc::DiscountBaseName(base)), base);
    EXPECT_EQ(std::string(calc::DiscountBaseName(DiscountBase::Works)), "Works");
    EXPECT_FALSE(calc::DiscountBaseNamed("works").has_value());
    EXPECT_FALSE(calc::DiscountBaseNamed("").has_value());
}

} // namespace
