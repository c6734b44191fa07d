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

void PriceRules::RememberPerSheetPrice(DsMaterial& sheet) {
    if (state.Ready && !state.Calculating)
        OldPriceN = sheet.AsFloat(Field::PriceN);
}

void PriceRules::ApplyPricingRule(DsMaterial& sheet) {
    if (!state.Ready)
        return;
    const double s = sheet.AsFloat(Field::PriceS);
    const double n = sheet.AsFloat(Field::PriceN);
    const bool perSheet = (OldPriceN == 0 && n != 0) || (OldPriceN != 0 && s == 0);
    double product = 0;
    if (perSheet) {
        sheet.SetEmpty(Field::PriceS);
        product = sheet.AsFloat(Field::AmountN) * n;
    } else {
        sheet.SetEmpty(Field::PriceN);
        product = sheet.AsFloat(Field::AmountS) * s;
    }
    if (product != 0)
        sheet.SetFloat(Field::Summa, calc::RoundTo(product, calc::kSumDecimals));
    else
        sheet.SetEmpty(Field::Summa);
}

void PriceRules::RefreshCostTotal(DsMaterial&) {
    if (state.Ready && !state.Calculating)
        calc::UpdateTotalSumma(state);
}

void PriceRules::Install() {
    state.Sheet.BeforeEdit = [this](DsMaterial& s) { RememberPerSheetPrice(s); };
    state.Sheet.BeforePost = [this](DsMaterial& s) { ApplyPricingRule(s); };
    state.Sheet.AfterPost = [this](DsMaterial& s) { RefreshCostTotal(s); };
}

} // namespace prices
