/*
 * Checks a quote's quantities, work prices and discount against their bounds, maps discount bases
 * to and from their names, and works out a quote's totals. Each line's sum is rounded, the works'
 * total is the rounded sum of those rounded sums, and the discount and the total to pay are
 * computed from the rounded figures before them.
 */
#include "calc/works.h"

#include <cmath>

#include "calc/number_format.h"

namespace calc {

bool IsAcceptableQuantity(double quantity) {
    return std::isfinite(quantity) && quantity >= 0 && quantity < kMaxWorkQuantity;
}

bool IsAcceptableWorkPrice(double price) {
    return std::isfinite(price) && price >= 0 && price < kMaxWorkPrice;
}

bool IsAcceptableDiscount(double percent) {
    return std::isfinite(percent) && percent >= 0 && percent <= kMaxDiscountPercent;
}

// "Both" is returned after the switch, so every path returns a text, whatever value the
// enumeration holds.
const char* DiscountBaseName(DiscountBase base) {
    switch (base) {
    case DiscountBase::Materials:
        return "Materials";
    case DiscountBase::Works:
        return "Works";
    case DiscountBase::Both:
        break;
    }
    return "Both";
}

// Matching is exact and case-sensitive: only the three texts DiscountBaseName gives map back, so
// "works" or " Works" gives nothing.
std::optional<DiscountBase> DiscountBaseNamed(std::string_view name) {
    for (const DiscountBase base : {DiscountBase::Materials, DiscountBase::Works, DiscountBase::Both})
        if (name == DiscountBaseName(base))
            return base;
    return std::nullopt;
}

double LineSum(const WorkLine& line) {
    return RoundTo(line.quantity * line.price, kSumDecimals);
}

QuoteTotals TotalsOf(double materials, const QuoteWorks& works) {
    QuoteTotals totals;
    totals.materials = RoundTo(materials, kSumDecimals);
    double sum = 0;
    for (const WorkLine& line : works.lines)
        sum += LineSum(line);
    totals.works = RoundTo(sum, kSumDecimals);
    double base = 0;
    switch (works.discount.base) {
    case DiscountBase::Materials:
        base = totals.materials;
        break;
    case DiscountBase::Works:
        base = totals.works;
        break;
    case DiscountBase::Both:
        base = RoundTo(totals.materials + totals.works, kSumDecimals);
        break;
    }
    // For example, 10% on Both with materials 1234.56 and works 500.00 takes base 1734.56, giving
    // 173.456 rounded to a discount of 173.46.
    totals.discount = RoundTo(base * works.discount.percent / 100, kSumDecimals);
    totals.toPay = RoundTo(totals.materials + totals.works - totals.discount, kSumDecimals);
    if (totals.toPay == 0)
        totals.toPay = 0; // never "-0.00"
    return totals;
}

} // namespace calc
