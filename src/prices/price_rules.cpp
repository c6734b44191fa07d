#include "prices/price_rules.h"

#include <cmath>

#include "calc/number_format.h"

namespace prices {

using calc::DsMaterial;
using calc::Field;

bool IsAcceptablePrice(double value) {
    static const double limit = std::pow(10.0, kPriceIntegerDigits);
    return std::isfinite(value) && std::fabs(value) < limit;
}

inline void PriceRules::RememberPerSheetPrice(DsMaterial& sheet) {
    if (state.Ready && !state.Calculating)
        OldPriceN = sheet.AsFloat(Field::PriceN);
}

inline void PriceRules::ApplyPricingRule(DsMaterial& sheet) {
    if (!state.Ready)
        return;
    calc::SheetNumbers& row = sheet.OpenRow(); // the row being posted
    const double s = row.PriceS.value_or(0.0);
    const double n = row.PriceN.value_or(0.0);
    const bool perSheet = (OldPriceN == 0 && n != 0) || (OldPriceN != 0 && s == 0);
    double product = 0;
    if (perSheet) {
        row.PriceS.reset();
        product = row.AmountN.value_or(0.0) * n;
    } else {
        row.PriceN.reset();
        product = row.AmountS.value_or(0.0) * s;
    }
    if (product != 0)
        row.Summa = calc::RoundTo(product, calc::kSumDecimals);
    else
        row.Summa.reset();
}

inline void PriceRules::RefreshCostTotal(DsMaterial&) {
    if (state.Ready && !state.Calculating)
        calc::UpdateTotalSumma(state);
}

void PriceRules::Install() {
    // The two flags are read first, straight from the state: a recalculation runs the hooks for every
    // row it posts, and in it the edit and after-post rules do nothing.
    calc::CalcState* const s = &state;
    state.Sheet.BeforeEdit = [this, s](DsMaterial& sheet) {
        if (s->Ready && !s->Calculating)
            RememberPerSheetPrice(sheet);
    };
    state.Sheet.BeforePost = [this, s](DsMaterial& sheet) {
        if (s->Ready)
            ApplyPricingRule(sheet);
    };
    state.Sheet.AfterPost = [this, s](DsMaterial& sheet) {
        if (s->Ready && !s->Calculating)
            RefreshCostTotal(sheet);
    };
}

} // namespace prices
