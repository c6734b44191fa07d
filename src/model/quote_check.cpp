#include "model/quote_check.h"

#include <QStringList>

#include <memory>

#include "calc/calculation.h"
#include "calc/number_format.h"
#include "calc/works.h"
#include "model/main_form_model.h"

namespace model {

namespace {

// The model a thread checks quotes with, for a decimal separator: opened empty once, then given quote
// after quote. Opening a quote replaces every input and every price (as the window opens one quote
// after another), so its totals are those of the quote alone; a book of thousands of quotes is
// checked without a model made and opened empty for each.
MainFormModel& CheckingModel(char decimalSeparator, bool afresh) {
    thread_local std::unique_ptr<MainFormModel> models[2];
    std::unique_ptr<MainFormModel>& model = models[decimalSeparator == ',' ? 1 : 0];
    if (!model || afresh) {
        model = std::make_unique<MainFormModel>(decimalSeparator);
        model->RestoreStoredValues({});
        model->FinishOpening();
    }
    return *model;
}

} // namespace

std::optional<QString> QuoteTotalsDiffer(const storage::Quote& quote) {
    const storage::QuoteHeader& h = quote.header;
    if (!h.present || (h.totalCost.isEmpty() && h.totalWeight.isEmpty() && h.formatVersion < 2))
        return std::nullopt;
    MainFormModel& recomputed = CheckingModel(h.decimalSeparator, false);
    try {
        recomputed.ComputeQuote(quote);
    } catch (const calc::ConversionError& error) {
        CheckingModel(h.decimalSeparator, true); // whatever the refused values left, it is not kept
        return QStringLiteral("Итоги расчета не пересчитываются по его значениям: %1.")
            .arg(QString::fromUtf8(error.what()));
    }
    QStringList differences;
    const QString cost = QString::fromStdString(recomputed.CostTotalText());
    const QString weight = QString::fromStdString(recomputed.WeightTotalText());
    if (h.totalCost != cost)
        differences << QStringLiteral("стоимость %1, по его значениям %2").arg(h.totalCost, cost);
    if (h.totalWeight != weight)
        differences << QStringLiteral("вес %1 кг, по его значениям %2 кг").arg(h.totalWeight, weight);
    if (h.formatVersion >= 2) {
        // The works' totals from its lines, on the materials the values give.
        const calc::QuoteTotals totals = calc::TotalsOf(recomputed.CostTotal(), quote.works);
        const auto text = [](double sum) { return QString::fromStdString(calc::FormatFixed(sum, 2)); };
        const struct {
            const QString& recorded;
            QString computed;
            const char* what;
        } sums[] = {{h.totalWorks, text(totals.works), "работы"},
                    {h.totalDiscount, text(totals.discount), "скидка"},
                    {h.totalToPay, text(totals.toPay), "итого к оплате"}};
        for (const auto& sum : sums)
            if (sum.recorded != sum.computed)
                differences << QStringLiteral("%1 %2, по его значениям %3")
                                   .arg(QString::fromUtf8(sum.what), sum.recorded, sum.computed);
    }
    if (differences.isEmpty())
        return std::nullopt;
    return QStringLiteral("Итоги, записанные в расчете, не совпадают с итогами по его значениям: %1.")
        .arg(differences.join(QStringLiteral("; ")));
}

} // namespace model
