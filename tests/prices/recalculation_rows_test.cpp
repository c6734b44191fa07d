// The recalculation writes each row once, after adding up what the parts and options put on it. The
// rows, the totals and the captions must be what the sheet's own procedure gives: every row cleared
// through an edit and a post, then every addition posted in its turn, each post running the price rule.
// Both are run on the same random cars and prices, with the price rules installed, on a sheet a
// recalculation of another car filled.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "calc/calculation.h"
#include "calc/number_format.h"
#include "model/main_form_model.h"
#include "support/model_helpers.h"

namespace {

using calc::Field;

// The recalculation as the sheet's procedure describes it, one post per addition.
void RecalculateByPosts(calc::CalcState& state) {
    state.Calculating = true;
    calc::DsMaterial& ds = state.Sheet;
    const auto mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        calc::SheetNumbers& row = ds.OpenRow();
        row.AmountS.reset();
        row.AmountN.reset();
        row.Weight.reset();
        ds.Post();
    }
    state.TotalWeight = 0;
    const calc::CalcInputs& in = state.Inputs;
    for (const calc::BodyPartSlot& slot : state.BodyPartSlots) {
        std::optional<double> partArea;
        for (const calc::MaterialSelector* selector :
             {slot.vibroSelector, slot.noiseSelector, slot.heatSelector}) {
            const calc::MaterialRecord* m = calc::SelectedMaterial(selector);
            if (m == nullptr)
                continue;
            double area = 0;
            if (slot.lengthEdit == nullptr) {
                area = in.numDoors * 0.001 * calc::DoorFactor(m->layer);
            } else {
                if (!partArea)
                    partArea = calc::ReadDimension(*slot.lengthEdit) * 0.001 *
                               (calc::ReadDimension(*slot.widthEdit) * 0.001);
                area = *partArea;
            }
            calc::AddConsumption(state, m, area);
        }
    }
    for (const calc::MaterialRecord& m : calc::MaterialCatalog) {
        if (in.Option(calc::OptionId::Torpeda) && m.torpedaSheets != 0)
            calc::AddConsumption(state, &m, m.torpedaSheets * m.sheetArea);
    }
    for (const calc::MaterialRecord& m : calc::MaterialCatalog) {
        if (in.Option(calc::OptionId::ParcelShelf) && m.parcelShelfSheets != 0)
            calc::AddConsumption(state, &m, m.parcelShelfSheets * m.sheetArea);
    }
    for (const calc::MaterialRecord& m : calc::MaterialCatalog) {
        if (in.Option(calc::OptionId::Seal) && m.onSeal != 0)
            calc::AddConsumption(state, &m, 0.2);
    }
    calc::UpdateTotalSumma(state);
    ds.GotoBookmark(mark);
    state.StAllWeight = calc::FormatFixed(state.TotalWeight, calc::kAmountDecimals);
    state.Calculating = false;
}

// A random car and random prices, the same for the same seed; the model recalculates as it is filled.
void FillRandomly(model::MainFormModel& model, unsigned seed) {
    std::mt19937 random(seed);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    testhelpers::OpenEmpty(model);
    for (std::size_t i = 0; i < calc::kDimensionCount; ++i) {
        const auto id = static_cast<calc::DimensionId>(i);
        model.SetDimensionText(id, chance(20) ? std::string() : std::to_string(random() % 3000));
    }
    for (std::size_t i = 0; i < calc::kSelectorCount; ++i) {
        const auto id = static_cast<calc::SelectorId>(i);
        const auto& items = model.Inputs().Selector(id).items;
        model.ChooseItem(id, static_cast<int>(random() % items.size()));
    }
    model.SetNumDoors(static_cast<int>(random() % 6));
    for (calc::OptionId id : {calc::OptionId::Torpeda, calc::OptionId::ParcelShelf, calc::OptionId::Seal})
        model.SetOption(id, chance(50));
    for (int row = 0; row < static_cast<int>(calc::kMaterialCount); ++row) {
        if (chance(40))
            continue;
        const Field field = chance(50) ? Field::PriceS : Field::PriceN;
        testhelpers::TypePrice(model, row, field, static_cast<double>(random() % 100000) / 100);
    }
}

// Takes some choices and options back without recalculating: rows the last recalculation filled are
// then left without additions.
void TakeBackSome(calc::CalcState& state, unsigned seed) {
    std::mt19937 random(seed * 7919);
    for (calc::MaterialSelector& selector : state.Inputs.selectors) {
        if (random() % 100 < 40) {
            selector.itemIndex = 0; // the empty item
            selector.text = selector.items[0].text;
        }
    }
    for (bool& option : state.Inputs.options)
        option = option && random() % 2 == 0;
}

TEST(RecalculationRows, AreWhatPostingEveryAdditionGives) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        model::MainFormModel ours;
        model::MainFormModel byPosts;
        FillRandomly(ours, seed);
        FillRandomly(byPosts, seed);
        TakeBackSome(ours.State(), seed);
        TakeBackSome(byPosts.State(), seed);
        calc::OnChange(ours.State());
        RecalculateByPosts(byPosts.State());
        const calc::CalcState& a = ours.State();
        const calc::CalcState& b = byPosts.State();
        for (int row = 0; row < a.Sheet.RecordCount(); ++row) {
            const calc::SheetNumbers& x = a.Sheet.Row(row);
            const calc::SheetNumbers& y = b.Sheet.Row(row);
            ASSERT_EQ(x, y) << "seed " << seed << ", row " << row << ": Summa " << x.Summa.value_or(-1)
                            << " / " << y.Summa.value_or(-1) << ", AmountN " << x.AmountN.value_or(-1)
                            << " / " << y.AmountN.value_or(-1);
        }
        ASSERT_EQ(a.TotalWeight, b.TotalWeight) << "seed " << seed;
        ASSERT_EQ(a.TotalSumma, b.TotalSumma) << "seed " << seed;
        ASSERT_EQ(a.StSumma, b.StSumma) << "seed " << seed;
        ASSERT_EQ(a.StAllWeight, b.StAllWeight) << "seed " << seed;
        ASSERT_EQ(a.Sheet.RecNo(), b.Sheet.RecNo()) << "seed " << seed;
    }
}

} // namespace
