#pragma once
// A complete quote: the workshop's works beside the materials (insulating the doors, the floor, the
// roof: a name, a unit, a quantity and a price per unit), a discount in percent on the materials, the
// works or both, and one total to pay. Every sum is rounded to kopecks the way the sheet's sums are
// (printed with two decimals and read back): a line's sum, the works' total, the discount and the
// total to pay, each from the rounded figures before it, so that the page's figures add up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

struct WorkLine {
    std::string name;
    std::string unit; // «шт.», «м²», «ч», …
    double quantity = 0;
    double price = 0; // per unit
    bool operator==(const WorkLine&) const = default;
};

// What a discount is given on.
enum class DiscountBase : std::uint8_t { Materials, Works, Both };

// The base's name as files and the headless command's JSON write it: "Materials", "Works", "Both";
// the base of such a name, nothing for any other text.
const char* DiscountBaseName(DiscountBase base);
std::optional<DiscountBase> DiscountBaseNamed(std::string_view name);

struct Discount {
    double percent = 0; // 0 to 100
    DiscountBase base = DiscountBase::Both;
    bool operator==(const Discount&) const = default;
};

// The works and the discount of a quote. Empty (no line, no discount) for a quote of materials only.
struct QuoteWorks {
    std::vector<WorkLine> lines;
    Discount discount;
    bool Empty() const { return lines.empty() && discount.percent == 0; }
    bool operator==(const QuoteWorks&) const = default;
};

struct QuoteTotals {
    double materials = 0; // the sheet's total cost
    double works = 0;
    double discount = 0;
    double toPay = 0; // «Итого к оплате»
    bool operator==(const QuoteTotals&) const = default;
};

// Quantities, prices and percentages a quote may hold: finite, not negative, below these bounds.
inline constexpr double kMaxWorkQuantity = 1e6;
inline constexpr double kMaxWorkPrice = 1e9;
inline constexpr double kMaxDiscountPercent = 100;
bool IsAcceptableQuantity(double quantity);
bool IsAcceptableWorkPrice(double price);
bool IsAcceptableDiscount(double percent);

// A line's sum: quantity × price, in kopecks.
double LineSum(const WorkLine& line);

// The totals of a quote whose materials cost `materials` (the sheet's total, already in kopecks).
QuoteTotals TotalsOf(double materials, const QuoteWorks& works);

} // namespace calc
