// The recalculation: quantities and masses from the body-part inputs, the rounding of the running
// amounts, the totals, the current row and the flags around it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::CalcState;
using calc::DimensionId;
using calc::Field;
using calc::OptionId;
using calc::SelectorId;

// Finds the item whose text equals the given text and makes it the chosen one by setting both
// itemIndex and text. It returns the selector so a case can pass its address to OnChange. An
// absent item records a non-fatal failure and leaves the selector as it was, so the test goes on
// with the earlier choice.
calc::MaterialSelector& Choose(CalcState& state, SelectorId id, const std::string& text) {
    calc::MaterialSelector& selector = state.Inputs.Selector(id);
    for (std::size_t i = 0; i < selector.items.size(); ++i) {
        if (selector.items[i].text == text) {
            selector.itemIndex = static_cast<int>(i);
            selector.text = text;
            return selector;
        }
    }
    ADD_FAILURE() << "no item '" << text << "' in " << calc::SelectorName(id);
    return selector;
}

// Dimensions are set as text in millimetres, as the cases read them: 1500 by 1200 gives 1.8 m2.
void SetDimensions(CalcState& state, DimensionId length, const char* l, DimensionId width, const char* w) {
    state.Inputs.Dimension(length) = l;
    state.Inputs.Dimension(width) = w;
}

// Counts the two kinds of redraw notice the sheet sends, so a test can tell one redraw of all rows
// from rows announced one by one; the current-row notice is ignored.
class RedrawCounter : public calc::SheetObserver {
  public:
    void RowChanged(int) override { ++rowChanges; }
    void AllRowsChanged() override { ++redraws; }
    void CurrentRowChanged(int) override {}
    int rowChanges = 0;
    int redraws = 0;
};

// The amounts a chosen material's row must hold, keyed by catalog id; the amounts are exact
// three-decimal numbers.
struct ExpectedRow {
    int id;
    double amountS;
    double amountN;
    double weight;
};

struct ExampleCase {
    const char* name;
    std::function<void(CalcState&)> setup;
    std::vector<ExpectedRow> rows; // every other row stays empty
    const char* allWeight;
};

class WorkedExample : public ::testing::TestWithParam<ExampleCase> {};

// Ready is set before the setup so the single OnChange at the end computes; without it OnChange
// leaves the sheet as seeded. Passing no selector leaves the current row where it is.
TEST_P(WorkedExample, FillsTheRowsAndTheTotals) {
    const ExampleCase& c = GetParam();
    CalcState state;
    state.Ready = true;
    c.setup(state);
    calc::OnChange(state);

    // Every row is visited, so a value that no case expects fails too; rows are matched by their
    // Id, not by position.
    for (int i = 0; i < state.Sheet.RecordCount(); ++i) {
        const calc::SheetRow& row = state.Sheet.Row(i);
        SCOPED_TRACE("row id " + std::to_string(row.Id));
        const ExpectedRow* expected = nullptr;
        for (const ExpectedRow& e : c.rows)
            if (e.id == row.Id)
                expected = &e;
        if (expected == nullptr) {
            // An unchosen material's row keeps all three values empty, not zero; a chosen material
            // whose area comes to zero still gets zeros written, as the empty-dimension cases
            // show.
            EXPECT_FALSE(row.AmountS || row.AmountN || row.Weight)
                << "an unchosen material's row is not blank";
        } else {
            // the amounts are stored rounded: they must be exactly the three-decimal numbers
            EXPECT_EQ(row.AmountS, expected->amountS);
            EXPECT_EQ(row.AmountN, expected->amountN);
            ASSERT_TRUE(row.Weight.has_value());
            // The weight is stored without rounding, so it is compared with a tolerance, not
            // exactly.
            EXPECT_NEAR(*row.Weight, expected->weight, 1e-9);
        }
        EXPECT_FALSE(row.Summa) << "no prices, no sums";
    }
    // The total weight is shown with three decimals even when it is zero.
    EXPECT_EQ(state.StAllWeight, c.allWeight);
    EXPECT_EQ(state.StSumma, "0.00");
    EXPECT_FALSE(state.Calculating);
}

INSTANTIATE_TEST_SUITE_P(
    OnChange, WorkedExample,
    ::testing::Values(
        ExampleCase{"NothingChosen", [](CalcState&) {}, {}, "0.000"},
        ExampleCase{"RoofWithPlusTwo",
                    [](CalcState& s) {
                        // 1500 × 1200 mm is 1.8 m2; id 2 takes 0.4 m2 a sheet and 3.75 kg a m2,
                        // giving 4.5 sheets and 6.75 kg.
                        SetDimensions(s, DimensionId::RoofL, "1500", DimensionId::RoofW, "1200");
                        Choose(s, SelectorId::RoofVibro, "КД plus 2");
                    },
                    {{2, 1.8, 4.5, 6.75}},
                    "6.750"},
        ExampleCase{"FourDoorsThreeLayers",
                    [](CalcState& s) {
                        // With four doors, id 1's row shows 3.2 m2 and 8 sheets, while the noise
                        // and heat rows show 1.6 m2 each. Their sheets equal their area, and 1.6 ×
                        // 0.35 = 0.56 and 1.6 × 0.17 = 0.272 kg give 8.8 + 0.56 + 0.272 = 9.632.
                        s.Inputs.numDoors = 4;
                        Choose(s, SelectorId::DoorVibro, "КД plus 1.6");
                        Choose(s, SelectorId::DoorNoise, "ГВ 5");
                        Choose(s, SelectorId::DoorHeat, "СН 3002");
                    },
                    {{1, 3.2, 8, 8.8}, {11, 1.6, 1.6, 0.56}, {13, 1.6, 1.6, 0.272}},
                    "9.632"},
        ExampleCase{"OnlyTheThreeOptions",
                    [](CalcState& s) {
                        // No dimensions are set, so the options alone add sheets. Id 1 gets 2 + 2
                        // sheets of 0.4 m2, giving 1.6 m2 and 4.4 kg. Id 11 gets 1 + 1 sheets, 2
                        // m2 and 0.7 kg. The seal adds 0.2 m2 of id 18, which is 0.16 sheets and
                        // 0.048 kg.
                        s.Inputs.Option(OptionId::Torpeda) = true;
                        s.Inputs.Option(OptionId::ParcelShelf) = true;
                        s.Inputs.Option(OptionId::Seal) = true;
                    },
                    {{1, 1.6, 4, 4.4}, {11, 2.0, 2, 0.7}, {18, 0.2, 0.16, 0.048}},
                    "5.148"},
        // Each addition rounds the running amount: 0.377 + 0.699678 gives 1.077, not the 1.076 of the
        // exact sum 1.076379.
        ExampleCase{"RunningAmountRoundedAtEachAddition",
                    [](CalcState& s) {
                        // 507 × 743 mm is 0.376701 m2 and 1234 × 567 mm is 0.699678 m2. The weight
                        // is taken from the exact area times 0.35, and its total, about 0.3767,
                        // shows as 0.377.
                        SetDimensions(s, DimensionId::RoofL, "507", DimensionId::RoofW, "743");
                        SetDimensions(s, DimensionId::TailGateL, "1234", DimensionId::TailGateW, "567");
                        Choose(s, SelectorId::RoofNoise, "ГВ 5");
                        Choose(s, SelectorId::TailGateNoise, "ГВ 5");
                    },
                    {{11, 1.077, 1.077, 1.076379 * 0.35}},
                    "0.377"},
        ExampleCase{"SheetsFromTheUnroundedAmount",
                    [](CalcState& s) {
                        // 0.0014 m2 is stored as 0.001, but its sheets are 0.0014 / 0.2, not 0.001 / 0.2
                        SetDimensions(s, DimensionId::FloorL, "1400", DimensionId::FloorW, "1");
                        // Id 3 takes 0.2 m2 a sheet and 4.75 kg a m2: 1400 × 1 mm gives 0.007
                        // sheets and 0.00665 kg, shown as 0.007.
                        Choose(s, SelectorId::FloorVibro, "КД plus 2.3");
                    },
                    {{3, 0.001, 0.007, 0.0014 * 4.75}},
                    "0.007"},
        ExampleCase{"TinyAreaStoredAsZero",
                    [](CalcState& s) {
                        // The stored area rounds to 0, yet the sheets (0.0004 / 0.4 = 0.001) and
                        // the weight (0.0015 kg) come from the unrounded area.
                        SetDimensions(s, DimensionId::RoofL, "1", DimensionId::RoofW, "400");
                        Choose(s, SelectorId::RoofVibro, "КД plus 2"); // 0.0004 m2
                    },
                    {{2, 0, 0.001, 0.0004 * 3.75}},
                    "0.002"},
        ExampleCase{"ThreeLayersOnOnePart",
                    [](CalcState& s) {
                        // One part with a material in each of its three layers fills three rows
                        // from the same 1.8 m2: 6.75 + 1.26 + 0.81 = 8.82 kg.
                        SetDimensions(s, DimensionId::RoofL, "1500", DimensionId::RoofW, "1200");
                        Choose(s, SelectorId::RoofVibro, "КД plus 2");
                        Choose(s, SelectorId::RoofNoise, "ГВ 10");
                        Choose(s, SelectorId::RoofHeat, "СН 3008");
                    },
                    {{2, 1.8, 4.5, 6.75}, {12, 1.8, 1.8, 1.8 * 0.7}, {15, 1.8, 1.8, 1.8 * 0.45}},
                    "8.820"},
        ExampleCase{"SameMaterialOnTwoParts",
                    [](CalcState& s) {
                        // Two parts choosing the same material add into its one row: 1 + 0.5 = 1.5
                        // m2, 3.75 sheets and 5.625 kg.
                        SetDimensions(s, DimensionId::RoofL, "1000", DimensionId::RoofW, "1000");
                        SetDimensions(s, DimensionId::HoodL, "1000", DimensionId::HoodW, "500");
                        Choose(s, SelectorId::RoofVibro, "КД plus 2");
                        Choose(s, SelectorId::HoodVibro, "КД plus 2");
                    },
                    {{2, 1.5, 3.75, 5.625}},
                    "5.625"},
        ExampleCase{"ChosenMaterialWithEmptyDimension",
                    [](CalcState& s) {
                        // The width is left empty. This raises no conversion error, and the chosen
                        // material's row is written with zeros rather than left blank.
                        s.Inputs.Dimension(DimensionId::HoodL) = "800";
                        Choose(s, SelectorId::HoodVibro, "КД plus 1.6");
                    },
                    {{1, 0, 0, 0}},
                    "0.000"},
        ExampleCase{"DoorMaterialWithNoDoors",
                    [](CalcState& s) { Choose(s, SelectorId::DoorHeat, "СН 3008"); },
                    {{15, 0, 0, 0}},
                    "0.000"},
        ExampleCase{"EachPartReadsItsOwnDimensions",
                    [](CalcState& s) {
                        // Each part takes its own length and width: roof 1 m2, tail gate 0.7 m2
                        // and floor 2 m2. The floor's id 4, at 0.2 m2 a sheet and 7 kg a m2, gives
                        // 10 sheets and 14 kg, and 3.75 + 14 + 0.119 = 17.869.
                        SetDimensions(s, DimensionId::RoofL, "1000", DimensionId::RoofW, "1000");
                        SetDimensions(s, DimensionId::HoodL, "1000", DimensionId::HoodW, "500");
                        SetDimensions(s, DimensionId::TailGateL, "700", DimensionId::TailGateW, "1000");
                        SetDimensions(s, DimensionId::FloorL, "2000", DimensionId::FloorW, "1000");
                        Choose(s, SelectorId::RoofVibro, "КД plus 2");
                        Choose(s, SelectorId::TailGateHeat, "СН 3002");
                        Choose(s, SelectorId::FloorVibro, "КД plus 3");
                    },
                    {{2, 1, 2.5, 3.75}, {4, 2, 10, 14}, {13, 0.7, 0.7, 0.7 * 0.17}},
                    "17.869"},
        ExampleCase{"EmptyItemChosen",
                    [](CalcState& s) {
                        SetDimensions(s, DimensionId::RoofL, "1500", DimensionId::RoofW, "1200");
                        // Choose finds the item with empty text, which adds no material, so every
                        // row stays blank even though the roof has an area.
                        Choose(s, SelectorId::RoofVibro, "");
                    },
                    {},
                    "0.000"}),
    testsupport::CaseName{});

// Every test starts from the roof with id 2 on 1.8 m2, whose row is at index 1.
class Recalculation : public ::testing::Test {
  protected:
    Recalculation() {
        state.Ready = true;
        SetDimensions(state, DimensionId::RoofL, "1500", DimensionId::RoofW, "1200");
        Choose(state, SelectorId::RoofVibro, "КД plus 2");
    }
    CalcState state;
};

// OnChange is called with a selector while Ready is false; rows, totals and the current row must
// all match a freshly built state.
TEST_F(Recalculation, DoesNothingUntilReady) {
    state.Ready = false;
    calc::OnChange(state, &state.Inputs.Selector(SelectorId::RoofVibro));
    CalcState seeded;
    for (int i = 0; i < state.Sheet.RecordCount(); ++i)
        EXPECT_EQ(state.Sheet.Row(i), seeded.Sheet.Row(i));
    EXPECT_EQ(state.StSumma, seeded.StSumma);
    EXPECT_EQ(state.StAllWeight, seeded.StAllWeight);
    EXPECT_EQ(state.Sheet.RecNo(), seeded.Sheet.RecNo());
}

// Running twice must give the same 1.8, not 3.6, so each run clears the amounts before adding.
// Turning the seal off then blanks the tape's row at index 17, and the weight falls back to the
// roof's 6.75.
TEST_F(Recalculation, StartsFromEmptyRowsEveryTime) {
    state.Inputs.Option(OptionId::Seal) = true;
    calc::OnChange(state);
    calc::OnChange(state);
    EXPECT_EQ(state.Sheet.Row(1).AmountS, 1.8) << "a second run added to the first";
    EXPECT_EQ(state.Sheet.Row(17).AmountS, 0.2);

    state.Inputs.Option(OptionId::Seal) = false;
    calc::OnChange(state);
    EXPECT_FALSE(state.Sheet.Row(17).AmountS);
    EXPECT_FALSE(state.Sheet.Row(17).Weight);
    EXPECT_EQ(state.Sheet.Row(1).AmountS, 1.8);
    EXPECT_EQ(state.StAllWeight, "6.750");
}

// A price is written the way an editor would, with Edit, SetFloat and Post. The recalculation
// keeps it and leaves the other price empty.
TEST_F(Recalculation, KeepsThePrices) {
    state.Sheet.MoveTo(1);
    state.Sheet.Edit();
    state.Sheet.SetFloat(Field::PriceS, 100);
    state.Sheet.Post();
    calc::OnChange(state);
    EXPECT_EQ(state.Sheet.Row(1).PriceS, 100.0);
    EXPECT_FALSE(state.Sheet.Row(1).PriceN);
}

// Passing the selector of a chosen material moves the cursor to that material's row, here index 1,
// from wherever it was.
TEST_F(Recalculation, ChoosingAMaterialMakesItsRowCurrent) {
    state.Sheet.MoveTo(5);
    calc::OnChange(state, &state.Inputs.Selector(SelectorId::RoofVibro));
    EXPECT_EQ(state.Sheet.RecNo(), 1);
}

// change makes one kind of edit and returns the selector to pass to OnChange, or nullptr when the
// edit was not a choice.
struct KeepRowCase {
    const char* name;
    std::function<const calc::MaterialSelector*(CalcState&)> change;
};

class CurrentRowKept : public Recalculation, public ::testing::WithParamInterface<KeepRowCase> {};

// After each kind of change the cursor stays on index 5 and is not past the end, and the roof row
// is still computed.
TEST_P(CurrentRowKept, OtherChangesLeaveTheCurrentRow) {
    state.Sheet.MoveTo(5);
    calc::OnChange(state, GetParam().change(state));
    EXPECT_EQ(state.Sheet.RecNo(), 5);
    EXPECT_FALSE(state.Sheet.Eof());
    EXPECT_EQ(state.Sheet.Row(1).AmountS, 1.8);
}

INSTANTIATE_TEST_SUITE_P(OnChange, CurrentRowKept,
                         ::testing::Values(KeepRowCase{"EmptyItemChosen",
                                                       [](CalcState& s) -> const calc::MaterialSelector* {
                                                           // A selector is passed, but its item has no
                                                           // material, so there is no row to move to.
                                                           return &Choose(s, SelectorId::HoodVibro, "");
                                                       }},
                                           KeepRowCase{"DimensionTyped",
                                                       [](CalcState& s) -> const calc::MaterialSelector* {
                                                           s.Inputs.Dimension(DimensionId::RoofL) = "1500";
                                                           return nullptr;
                                                       }},
                                           KeepRowCase{"OptionTicked",
                                                       [](CalcState& s) -> const calc::MaterialSelector* {
                                                           s.Inputs.Option(OptionId::Torpeda) = true;
                                                           return nullptr;
                                                       }},
                                           KeepRowCase{"DoorCountChanged",
                                                       [](CalcState& s) -> const calc::MaterialSelector* {
                                                           s.Inputs.numDoors = 3;
                                                           return nullptr;
                                                       }}),
                         testsupport::CaseName{});

// A full run must send one notice for all rows and none per row, and must turn the view back on
// when it was on. When the view was off it stays off, and nothing is redrawn.
TEST_F(Recalculation, RedrawsOnceAndKeepsAViewThatWasOff) {
    RedrawCounter counter;
    state.Sheet.AddObserver(&counter);
    calc::OnChange(state);
    EXPECT_EQ(counter.redraws, 1);
    EXPECT_EQ(counter.rowChanges, 0) << "rows were announced one by one";
    EXPECT_TRUE(state.Sheet.ViewEnabled());

    state.Sheet.SetViewEnabled(false);
    calc::OnChange(state);
    EXPECT_FALSE(state.Sheet.ViewEnabled());
    EXPECT_EQ(counter.redraws, 1);
}

// The BeforePost hook records the flag at each post the run makes; every post must see Calculating
// set, and it must be cleared afterwards.
TEST_F(Recalculation, CalculatingIsSetOnlyWhileItRuns) {
    std::vector<bool> seen;
    state.Sheet.BeforePost = [&](calc::DsMaterial&) { seen.push_back(state.Calculating); };
    calc::OnChange(state);
    ASSERT_FALSE(seen.empty());
    for (bool calculating : seen)
        EXPECT_TRUE(calculating);
    EXPECT_FALSE(state.Calculating);
}

TEST_F(Recalculation, UnreadableDimensionEndsItAndTheNextChangeRecalculates) {
    // Runs with the view on and then off. After the error the view must be as it was, the flag
    // cleared and the sheet not left in edit, so the next change can recalculate.
    for (const bool viewWasOn : {true, false}) {
        SCOPED_TRACE(viewWasOn ? "view on" : "view off");
        state.Sheet.SetViewEnabled(viewWasOn);
        state.Inputs.Dimension(DimensionId::RoofL) = "1 2";
        try {
            calc::OnChange(state);
            FAIL() << "no ConversionError";
        } catch (const calc::ConversionError& e) {
            EXPECT_STREQ(e.what(), "'1 2' is not a valid integer value");
        }
        EXPECT_FALSE(state.Calculating);
        EXPECT_EQ(state.Sheet.ViewEnabled(), viewWasOn);
        EXPECT_EQ(state.Sheet.GetState(), calc::DsMaterial::State::Browse);

        // 12 × 1200 mm is 0.0144 m2, stored as 0.014, and 0.0144 × 3.75 = 0.054 kg.
        state.Inputs.Dimension(DimensionId::RoofL) = "12";
        calc::OnChange(state);
        EXPECT_EQ(state.Sheet.Row(1).AmountS, 0.014);
        EXPECT_EQ(state.StAllWeight, "0.054");
        // Restores the fixture's length for the second pass.
        state.Inputs.Dimension(DimensionId::RoofL) = "1500";
    }
}

// A part's dimensions are read for its first chosen material: a text that is no number ends the
// recalculation only when some layer of its part has a material.
TEST_F(Recalculation, ADimensionIsReadOnlyForAPartWithAChosenMaterial) {
    // The hood has no material, so its unreadable width is not read and the roof is still
    // computed.
    state.Inputs.Dimension(DimensionId::HoodW) = "1 2";
    calc::OnChange(state);
    EXPECT_EQ(state.Sheet.Row(1).AmountS, 1.8);

    // Once a hood layer has a material, the same width is read and the run ends with the error,
    // with the flag still cleared.
    Choose(state, SelectorId::HoodHeat, "СН ЛМ 3004");
    EXPECT_THROW(calc::OnChange(state), calc::ConversionError);
    EXPECT_FALSE(state.Calculating);
}

TEST_F(Recalculation, TotalSummaAddsTheRowSumsAndKeepsCursorAndView) {
    // Sums are put on indices 2 and 9. UpdateTotalSumma adds them to 110.75, shown with two
    // decimals, and must leave the cursor on index 4 and the view off.
    for (const auto& [row, summa] : {std::pair{2, 20.25}, std::pair{9, 90.5}}) {
        state.Sheet.MoveTo(row);
        state.Sheet.Edit();
        state.Sheet.SetFloat(Field::Summa, summa);
        state.Sheet.Post();
    }
    state.Sheet.MoveTo(4);
    state.Sheet.SetViewEnabled(false);
    calc::UpdateTotalSumma(state);
    EXPECT_EQ(state.StSumma, "110.75");
    EXPECT_EQ(state.TotalSumma, 110.75);
    EXPECT_EQ(state.Sheet.RecNo(), 4);
    EXPECT_FALSE(state.Sheet.ViewEnabled());
}

struct TotalCase {
    const char* name;
    std::vector<std::optional<double>> sums; // rows 0, 1, ...
    const char* shown;
};

class CostTotal : public ::testing::TestWithParam<TotalCase> {};

// No Ready flag is set here; the total is taken from the Summa of every row, with an empty one
// counting as zero.
TEST_P(CostTotal, AddsEveryRowsSumEmptyAsZero) {
    CalcState state;
    for (std::size_t i = 0; i < GetParam().sums.size(); ++i) {
        state.Sheet.MoveTo(static_cast<int>(i));
        state.Sheet.Edit();
        state.Sheet.SetValue(Field::Summa, GetParam().sums[i]);
        state.Sheet.Post();
    }
    calc::UpdateTotalSumma(state);
    EXPECT_EQ(state.StSumma, GetParam().shown);
}

// In the last case 1234567.8 + 0.2 shows as 1234568.00, with no thousands separator.
INSTANTIATE_TEST_SUITE_P(
    Recalculation, CostTotal,
    ::testing::Values(TotalCase{"Nothing", {}, "0.00"},
                      TotalCase{"ThreeSums", {100.1, 200.25, 0.15}, "300.50"},
                      TotalCase{"EmptySumsCountZero", {std::nullopt, 12.0, std::nullopt}, "12.00"},
                      TotalCase{"NoGrouping", {1234567.8, 0.2}, "1234568.00"}),
    testsupport::CaseName{});

// A record copied from the catalog but given id 99 matches no row. Only TotalWeight grows, by 2 m2
// times its mass per m2, while the rows and the cursor stay as seeded.
TEST(AddConsumption, AMaterialWithoutARowCountsOnlyItsMass) {
    CalcState state;
    calc::MaterialRecord stray = calc::MaterialCatalog[1];
    stray.id = 99;
    state.Sheet.MoveTo(3);
    calc::AddConsumption(state, &stray, 2.0);
    EXPECT_DOUBLE_EQ(state.TotalWeight, 2.0 * stray.weightPerM2);
    EXPECT_EQ(state.Sheet.RecNo(), 3);
    CalcState seeded;
    for (int i = 0; i < state.Sheet.RecordCount(); ++i)
        EXPECT_EQ(state.Sheet.Row(i), seeded.Sheet.Row(i));

    // A null record adds nothing to the total.
    calc::AddConsumption(state, nullptr, 2.0);
    EXPECT_DOUBLE_EQ(state.TotalWeight, 2.0 * stray.weightPerM2);
}

} // namespace
