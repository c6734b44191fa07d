// A quote's recorded totals against the ones its values give.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "model/main_form_model.h"
#include "model/quote_check.h"
#include "support/model_helpers.h"
#include "support/sheet_fixtures.h"

namespace {

using calc::DimensionId;
using calc::Field;
using model::MainFormModel;

// A quote as the window saves it: a roof of 1500 by 1180 in "КД plus 2" at 420 a sheet, with its totals.
storage::Quote SavedQuote(char separator) {
    // The model takes the decimal separator, so the totals below come out in that separator.
    MainFormModel model(separator);
    testhelpers::OpenEmpty(model);
    model.SetDimensionText(DimensionId::RoofL, "1500");
    model.SetDimensionText(DimensionId::RoofW, "1180");
    testhelpers::Choose(model, calc::SelectorId::RoofVibro, "КД plus 2");
    // Price 420.5 goes into entry 1's PriceN field, which the chosen material uses for the cost
    // total.
    testhelpers::TypePrice(model, 1, Field::PriceN, 420.5);
    storage::Quote quote;
    quote.header.present = true;
    quote.header.number = QStringLiteral("2026-001");
    // The totals are copied as the model shows them, so an unchanged quote agrees with its own
    // recorded text.
    quote.header.totalCost = QString::fromStdString(model.CostTotalText());
    quote.header.totalWeight = QString::fromStdString(model.WeightTotalText());
    quote.header.decimalSeparator = separator;
    // The window's values are taken after every edit, so recomputing from them gives the same
    // totals.
    quote.values = model.ValuesNow();
    return quote;
}

// The quote with two works and 10 % off materials and works, its totals recorded as saved: works
// 4 × 1500 + 2.5 × 1234.56 = 9086.40; discount 10 % of 10947.11 = 1094.71; to pay 9852.40.
void AddWorks(storage::Quote& q) {
    q.works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500}, {"Работа мастера", "ч", 2.5, 1234.56}};
    q.works.discount = {10, calc::DiscountBase::Both};
    // The works totals below belong with this header version.
    q.header.formatVersion = 2;
    q.header.totalWorks = QStringLiteral("9086.40");
    q.header.totalDiscount = QStringLiteral("1094.71");
    q.header.totalToPay = QStringLiteral("9852.40");
}

struct Case {
    const char* name;
    // Applied to a freshly saved quote before the check.
    std::function<void(storage::Quote&)> change;
    // Words the message holds; empty: the quote agrees with its totals.
    std::vector<QString> said;
    // Lets gtest print the case by its name instead of its bytes.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class QuoteTotals : public ::testing::TestWithParam<Case> {};

TEST_P(QuoteTotals, DifferOnlyWhereTheValuesGiveOthers) {
    // Each case runs once with a point and once with a comma as the separator. A new quote is
    // built for each run, so one change never reaches the next.
    for (char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        storage::Quote quote = SavedQuote(separator);
        GetParam().change(quote);
        // An empty result means the recorded totals match the recomputed ones. Otherwise it holds
        // the message.
        const std::optional<QString> differs = model::QuoteTotalsDiffer(quote);
        if (GetParam().said.empty()) {
            EXPECT_FALSE(differs.has_value()) << differs.value_or(QString()).toStdString();
            continue;
        }
        ASSERT_TRUE(differs.has_value());
        // Every listed piece must appear in the message. Other text around it is allowed.
        for (const QString& word : GetParam().said)
            EXPECT_TRUE(differs->contains(word)) << differs->toStdString() << " lacks " << word.toStdString();
    }
}

// Quotes are checked one after another on one model per thread: nothing of one quote (its prices, its
// dimensions, values it could not take) carries over to the next.
TEST(QuoteTotalsInTurn, AreEachQuotesOwn) {
    const storage::Quote saved = SavedQuote('.');
    storage::Quote noPrices = saved;
    // Removing this value leaves the quote with no prices, so the cost recomputes to 0.00.
    noPrices.values.erase("StStorePrice.Caption");
    storage::Quote badWidth = saved;
    // "11x8" is not a number, so the totals cannot be recomputed.
    badWidth.values["EdRoofW.Text"] = "11x8";
    storage::Quote narrower = saved;
    narrower.values["EdRoofW.Text"] = "118";
    const struct {
        const storage::Quote* quote;
        const char* said; // empty: agrees
    } turns[] = {
        {&saved, ""}, {&noPrices, "по его значениям 0.00"},   {&saved, ""}, {&badWidth, "не пересчитываются"},
        {&saved, ""}, {&narrower, "по его значениям 186.28"}, {&saved, ""}};
    int turn = 0;
    for (const auto& t : turns) {
        const std::optional<QString> differs = model::QuoteTotalsDiffer(*t.quote);
        // An empty said string has a NUL as its first character, which marks a turn where the
        // quote must agree.
        if (*t.said == 0)
            EXPECT_FALSE(differs.has_value()) << turn << ": " << differs.value_or(QString()).toStdString();
        else
            EXPECT_TRUE(differs && differs->contains(QString::fromUtf8(t.said)))
                << turn << ": " << differs.value_or(QString()).toStdString();
        // Counts turns so that a failure names which one went wrong.
        ++turn;
    }
}

// The test is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTotals,
    ::testing::Values(Case{"AsSaved", [](storage::Quote&) {}, {}},
                      Case{"AWidthCut",
                           [](storage::Quote& q) { q.values["EdRoofW.Text"] = "118"; },
                           {QStringLiteral("стоимость 1860.71, по его значениям 186.28"),
                            QStringLiteral("вес 6.638 кг, по его значениям 0.664 кг")}},
                      Case{"APriceLost",
                           [](storage::Quote& q) { q.values.erase("StStorePrice.Caption"); },
                           {QStringLiteral("стоимость 1860.71, по его значениям 0.00")}},
                      Case{"TheTotalEditedByHand",
                           [](storage::Quote& q) { q.header.totalCost = QStringLiteral("1000.00"); },
                           {QStringLiteral("стоимость 1000.00, по его значениям 1860.71")}},
                      Case{"ADimensionNoNumber",
                           [](storage::Quote& q) { q.values["EdRoofL.Text"] = "15x0"; },
                           {QStringLiteral("не пересчитываются")}},
                      Case{"NoTotalsRecorded",
                           [](storage::Quote& q) {
                               // With no totals recorded, a quote without works has nothing to
                               // compare, so no message is given.
                               q.header.totalCost.clear();
                               q.header.totalWeight.clear();
                           },
                           {}},
                      Case{"WithWorksAsSaved", AddWorks, {}},
                      // A quote with works records its totals: one without them was emptied.
                      Case{"WithWorksTheMaterialsTotalsEmptied",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // The message shows the empty recorded value, for example
                               // "стоимость , по его значениям 1860.71".
                               q.header.totalCost.clear();
                               q.header.totalWeight.clear();
                           },
                           {QStringLiteral("стоимость , по его значениям 1860.71"),
                            QStringLiteral("вес  кг, по его значениям 6.638 кг")}},
                      Case{"WithWorksEveryTotalEmptied",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // Clearing all five totals makes both the materials cost and the
                               // to-pay total show as differing.
                               for (QString* total :
                                    {&q.header.totalCost, &q.header.totalWeight, &q.header.totalWorks,
                                     &q.header.totalDiscount, &q.header.totalToPay})
                                   total->clear();
                           },
                           {QStringLiteral("стоимость , по его значениям 1860.71"),
                            QStringLiteral("итого к оплате , по его значениям 9852.40")}},
                      Case{"AWorksQuantityEdited",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // Raising the quantity from 4 to 5 adds 1500 to the works: 9086.40
                               // + 1500 = 10586.40. The to-pay total differs along with it.
                               q.works.lines[0].quantity = 5;
                           },
                           {QStringLiteral("работы 9086.40, по его значениям 10586.40"),
                            QStringLiteral("итого к оплате 9852.40")}},
                      Case{"ADiscountRaised",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // With 20 % the discount is 20 % of 10947.11 = 2189.42, which is
                               // twice the recorded 1094.71.
                               q.works.discount.percent = 20;
                           },
                           {QStringLiteral("скидка 1094.71, по его значениям 2189.42")}},
                      Case{"TheDiscountOnWorksOnly",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // With the Works base only works count toward the discount: 10 % of
                               // 9086.40 = 908.64.
                               q.works.discount.base = calc::DiscountBase::Works;
                           },
                           {QStringLiteral("скидка 1094.71, по его значениям 908.64")}},
                      Case{"TheToPayEditedByHand",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // Only the to-pay total is edited by hand. The message reports it
                               // against the 9852.40 the values give.
                               q.header.totalToPay = QStringLiteral("1.00");
                           },
                           {QStringLiteral("итого к оплате 1.00, по его значениям 9852.40")}},
                      Case{"AWorksLineLost",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // Dropping the hourly line leaves 4 × 1500 = 6000.00 of works.
                               q.works.lines.pop_back();
                           },
                           {QStringLiteral("работы 9086.40, по его значениям 6000.00")}},
                      Case{"AWidthCutUnderWorks",
                           [](storage::Quote& q) {
                               AddWorks(q);
                               // A narrower roof lowers the materials cost, and through it the
                               // to-pay total, while the works stay as they were.
                               q.values["EdRoofW.Text"] = "118";
                           },
                           {QStringLiteral("стоимость 1860.71, по его значениям 186.28"),
                            QStringLiteral("итого к оплате 9852.40")}},
                      Case{
                          "ASettingsFile", [](storage::Quote& q) { q.header = storage::QuoteHeader{}; }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
