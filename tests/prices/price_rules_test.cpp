// The price rules of the sheet: which price a row keeps after a post, its Summa, the cost total, and
// the Delete key on a price cell. Driven through the model as the grid drives it.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/main_form_model.h"
#include "support/cases.h"
#include "support/model_helpers.h"

namespace {

using testsupport::PrintTo;

using calc::Field;
using calc::SelectorId;
using Price = std::optional<double>;

// Row index of the roof's vibration material, used by the fixture and the tests. Every expected
// sum below is built from this row's amounts: a price per m2 is multiplied by 2.5 and a price per
// sheet by 6.25.
constexpr int kRow = 1; // "КД plus 2": 2.5 m2, 6.25 sheets in the fixture

// Each test gets a fresh model, opened empty, with a 2500 by 1000 mm roof and the material chosen.
// Row kRow therefore has amounts but no price yet, and the cost total starts at 0.00.
class PriceRules : public ::testing::Test {
  protected:
    PriceRules() {
        testhelpers::OpenEmpty(model);
        model.SetDimensionText(calc::DimensionId::RoofL, "2500");
        model.SetDimensionText(calc::DimensionId::RoofW, "1000");
        testhelpers::Choose(model, SelectorId::RoofVibro, "КД plus 2");
    }
    // Reads the sheet's posted row from the model state, not the edit buffer. A value still being
    // edited is not seen here until PostPendingEdit runs; the in-edit test reads CurrentBuffer for
    // that.
    const calc::SheetRow& Row(int row = kRow) { return model.State().Sheet.Row(row); }

    model::MainFormModel model;
};

// Checks the fixture's premises first, so a wrong amount shows up here rather than as wrong sums
// in every other test.
TEST_F(PriceRules, FixtureRowHasItsAmounts) {
    ASSERT_EQ(Row().AmountS, 2.5);
    ASSERT_EQ(Row().AmountN, 6.25);
    EXPECT_EQ(model.CostTotalText(), "0.00");
}

// One change to a price cell; an empty value empties the cell.
struct PriceEdit {
    Field field;
    Price value;
};

// One price-rule scenario: the row's prices before, the changes under test, and the prices, Summa
// and cost total expected after the single post. An empty expected Summa means no sum at all.
struct OutcomeCase {
    const char* name;
    std::vector<PriceEdit> before; // edits made and posted first, one row edit each
    std::vector<PriceEdit> edit;   // the changes of the edit under test, posted together
    Price priceS;
    Price priceN;
    Price summa;
    const char* total;
};

class PriceOutcome : public PriceRules, public ::testing::WithParamInterface<OutcomeCase> {};

// Before-edits go through TypePrice and are posted one by one. The edits under test go through
// EditPrice into one open edit and are posted together, so the rules see both changes of a
// two-change case at once. The amounts must come out unchanged whatever the prices do.
TEST_P(PriceOutcome, TheNewPriceWinsAndTheOtherIsEmptied) {
    const OutcomeCase& c = GetParam();
    for (const PriceEdit& e : c.before)
        testhelpers::TypePrice(model, kRow, e.field, e.value);
    for (const PriceEdit& e : c.edit)
        model.EditPrice(kRow, e.field, e.value);
    model.PostPendingEdit();
    EXPECT_EQ(Row().PriceS, c.priceS);
    EXPECT_EQ(Row().PriceN, c.priceN);
    EXPECT_EQ(Row().Summa, c.summa);
    EXPECT_EQ(model.CostTotalText(), c.total);
    EXPECT_EQ(Row().AmountS, 2.5) << "a price edit changed the amounts";
}

// Shorthand edits: 100 per m2 gives 100 × 2.5 = 250, and 1200 per sheet gives 1200 × 6.25 = 7500.
const PriceEdit S100{Field::PriceS, 100};
const PriceEdit N1200{Field::PriceN, 1200};

// When one post changes both prices, the kind the row did not have before wins. With no price or a
// per-m2 price, the sheet price wins (7500); with a sheet price, the m2 price wins (250). Summa is
// rounded to cents: 1.234 × 6.25 = 7.7125 gives 7.71. Emptying the only price empties Summa and
// brings the total to 0.00.
INSTANTIATE_TEST_SUITE_P(
    PriceRules, PriceOutcome,
    ::testing::Values(
        OutcomeCase{"NoPriceEnterS", {}, {S100}, 100, {}, 250, "250.00"},
        OutcomeCase{"NoPriceEnterN", {}, {N1200}, {}, 1200, 7500, "7500.00"},
        OutcomeCase{"NoPriceEnterBoth", {}, {S100, N1200}, {}, 1200, 7500, "7500.00"},
        OutcomeCase{"PerM2ChangeS", {S100}, {{Field::PriceS, 120}}, 120, {}, 300, "300.00"},
        OutcomeCase{"PerM2EmptyS", {S100}, {{Field::PriceS, {}}}, {}, {}, {}, "0.00"},
        OutcomeCase{"PerM2EnterN", {S100}, {N1200}, {}, 1200, 7500, "7500.00"},
        OutcomeCase{
            "PerM2EnterNAndChangeS", {S100}, {{Field::PriceS, 120}, N1200}, {}, 1200, 7500, "7500.00"},
        OutcomeCase{"PerSheetChangeN", {N1200}, {{Field::PriceN, 1.234}}, {}, 1.234, 7.71, "7.71"},
        OutcomeCase{"PerSheetEmptyN", {N1200}, {{Field::PriceN, {}}}, {}, {}, {}, "0.00"},
        OutcomeCase{"PerSheetEnterS", {N1200}, {S100}, 100, {}, 250, "250.00"},
        OutcomeCase{
            "PerSheetEnterSAndChangeN", {N1200}, {{Field::PriceN, 1000}, S100}, 100, {}, 250, "250.00"}),
    testsupport::CaseName{});

// A roof of 1500 by 1200 mm gives 1.8 m2 and 4.5 sheets, so 100 per m2 makes 180 and 50 per sheet
// makes 225.
struct RoofCase {
    const char* name;
    Field field;
    double price;
    bool priceFirst; // typed before the material was chosen: the recalculation computes the sum
    double summa;
    const char* total;
};

class RoofPriced : public ::testing::TestWithParam<RoofCase> {};

// Builds its own model because a price-first case must type the price before any dimension or
// material exists. Both orders must end with the same amounts, sum, cost total and weight.
TEST_P(RoofPriced, SumFromTheMatchingAmount) {
    const RoofCase& c = GetParam();
    model::MainFormModel model;
    testhelpers::OpenEmpty(model);
    if (c.priceFirst)
        testhelpers::TypePrice(model, kRow, c.field, c.price);
    model.SetDimensionText(calc::DimensionId::RoofL, "1500");
    model.SetDimensionText(calc::DimensionId::RoofW, "1200");
    testhelpers::Choose(model, SelectorId::RoofVibro, "КД plus 2");
    if (!c.priceFirst)
        testhelpers::TypePrice(model, kRow, c.field, c.price);
    const calc::SheetRow& row = model.State().Sheet.Row(kRow);
    EXPECT_EQ(row.AmountS, 1.8);
    EXPECT_EQ(row.AmountN, 4.5);
    EXPECT_EQ(row.Summa, c.summa);
    EXPECT_EQ(model.CostTotalText(), c.total);
    EXPECT_EQ(model.WeightTotalText(), "6.750");
}

INSTANTIATE_TEST_SUITE_P(
    PriceRules, RoofPriced,
    ::testing::Values(RoofCase{"PerSquareMetre", Field::PriceS, 100, false, 180, "180.00"},
                      RoofCase{"PerSheet", Field::PriceN, 50, false, 225, "225.00"},
                      RoofCase{"PerSquareMetreBeforeTheMaterial", Field::PriceS, 100, true, 180, "180.00"},
                      RoofCase{"PerSheetBeforeTheMaterial", Field::PriceN, 50, true, 225, "225.00"}),
    testsupport::CaseName{});

// A 1000 by 1 mm roof gives 0.001 m2. At a price of 1, the product 0.001 rounds to 0.00, and Summa
// must hold that zero rather than be left empty.
TEST_F(PriceRules, ProductBelowHalfACentIsZeroNotEmpty) {
    model.SetDimensionText(calc::DimensionId::RoofL, "1000");
    model.SetDimensionText(calc::DimensionId::RoofW, "1");
    ASSERT_EQ(Row().AmountS, 0.001);
    testhelpers::TypePrice(model, kRow, Field::PriceS, 1);
    EXPECT_EQ(Row().Summa, 0.0);
    EXPECT_EQ(model.CostTotalText(), "0.00");
}

// Typing 0 into the given price column; priceS and priceN are what the row must then hold.
struct ZeroCase {
    const char* name;
    Field field;
    Price priceS;
    Price priceN;
};

class ZeroPrice : public PriceRules, public ::testing::WithParamInterface<ZeroCase> {};

// A zero per-sheet price leaves PriceN empty, while a zero per-m2 price is kept as 0.0 in PriceS.
// Either way no Summa is made and the total stays 0.00.
TEST_P(ZeroPrice, CountsAsNoPrice) {
    testhelpers::TypePrice(model, kRow, GetParam().field, 0);
    EXPECT_EQ(Row().PriceS, GetParam().priceS);
    EXPECT_EQ(Row().PriceN, GetParam().priceN);
    EXPECT_FALSE(Row().Summa);
    EXPECT_EQ(model.CostTotalText(), "0.00");
}

INSTANTIATE_TEST_SUITE_P(PriceRules, ZeroPrice,
                         ::testing::Values(ZeroCase{"PerSheet", Field::PriceN, {}, {}},
                                           ZeroCase{"PerSquareMetre", Field::PriceS, 0.0, {}}),
                         testsupport::CaseName{});

// A negative price is not refused: -10 × 2.5 = -25, and the total text keeps the sign.
TEST_F(PriceRules, NegativePriceGivesANegativeSum) {
    testhelpers::TypePrice(model, kRow, Field::PriceS, -10);
    EXPECT_EQ(Row().Summa, -25.0);
    EXPECT_EQ(model.CostTotalText(), "-25.00");
}

// Row 4 has no amount in this fixture, so the price is stored but no sum can be formed.
TEST_F(PriceRules, RowWithoutQuantityKeepsItsPriceWithoutSum) {
    testhelpers::TypePrice(model, 4, Field::PriceN, 80);
    EXPECT_EQ(Row(4).PriceN, 80.0);
    EXPECT_FALSE(Row(4).Summa);
    EXPECT_EQ(model.CostTotalText(), "0.00");
}

// Before the delete, the total is row kRow's 1200 × 6.25 = 7500 plus the door row's 0.4 m2 × 10 =
// 4. Row 2's price adds nothing without a quantity. DeletePrice takes only a field and acts on the
// current row, hence MoveTo first. Emptying the sheet price also empties the other price and
// Summa, leaving 4.00.
TEST_F(PriceRules, DeleteEmptiesAPriceCellAndLowersTheTotal) {
    testhelpers::TypePrice(model, kRow, Field::PriceN, 1200);
    testhelpers::TypePrice(model, 2, Field::PriceS, 5); // a priced row without quantity
    model.SetNumDoors(1);
    testhelpers::Choose(model, SelectorId::DoorNoise, "ГВ 5");
    testhelpers::TypePrice(model, 10, Field::PriceS, 10); // 0.4 m2: 4.00
    ASSERT_EQ(model.CostTotalText(), "7504.00");

    model.Sheet().MoveTo(kRow);
    EXPECT_TRUE(model.DeletePrice(Field::PriceN));
    EXPECT_FALSE(Row().PriceN);
    EXPECT_FALSE(Row().PriceS);
    EXPECT_FALSE(Row().Summa);
    EXPECT_EQ(model.CostTotalText(), "4.00");
}

// DeletePrice returns false for every non-price column and must leave the price, the Summa of 100
// × 2.5 and the total as they were.
TEST_F(PriceRules, DeleteDoesNothingOutsideThePriceColumns) {
    testhelpers::TypePrice(model, kRow, Field::PriceS, 100);
    for (Field field : {Field::Name, Field::Size, Field::AmountS, Field::AmountN, Field::Summa}) {
        EXPECT_FALSE(model.DeletePrice(field)) << calc::FieldName(field);
        EXPECT_EQ(Row().PriceS, 100.0);
        EXPECT_EQ(Row().Summa, 250.0);
        EXPECT_EQ(model.CostTotalText(), "250.00");
    }
}

// With an edit open, DeletePrice returns false and leaves the buffer alone. The typed 120 survives
// and posts as 120 × 2.5 = 300.
TEST_F(PriceRules, DeleteWhileARowIsInEditLeavesTheCellToTheEditor) {
    testhelpers::TypePrice(model, kRow, Field::PriceS, 100);
    model.EditPrice(kRow, Field::PriceS, 120);
    EXPECT_FALSE(model.DeletePrice(Field::PriceS));
    EXPECT_EQ(model.Sheet().GetState(), calc::DsMaterial::State::Edit);
    EXPECT_EQ(model.Sheet().CurrentBuffer().PriceS, 120.0);
    model.PostPendingEdit();
    EXPECT_EQ(Row().PriceS, 120.0);
    EXPECT_EQ(model.CostTotalText(), "300.00");
}

// Wraps the sheet's AfterPost hook, calling the installed one first so the price rules still run.
// It records StSumma at every post made while the recalculation runs. Changing the doors triggers
// a recalculation; rows pass through an empty Summa, yet the total must read 250.00 at each of
// those posts and after.
TEST_F(PriceRules, TotalIsNotRefreshedRowByRowDuringARecalculation) {
    testhelpers::TypePrice(model, kRow, Field::PriceS, 100);
    ASSERT_EQ(model.CostTotalText(), "250.00");
    calc::CalcState& state = model.State();
    std::vector<std::string> totalsSeen;
    auto rulesAfterPost = state.Sheet.AfterPost;
    state.Sheet.AfterPost = [&](calc::DsMaterial& ds) {
        rulesAfterPost(ds);
        if (state.Calculating)
            totalsSeen.push_back(state.StSumma);
    };
    model.SetNumDoors(2); // the reset empties the row's Summa before the roof adds its amount again
    ASSERT_FALSE(totalsSeen.empty());
    for (const std::string& total : totalsSeen)
        EXPECT_EQ(total, "250.00");
    EXPECT_EQ(model.CostTotalText(), "250.00");
}

// Row 17 is priced at 7 per sheet, and its Summa of 1.12 means 0.16 sheets. Turning the option on
// makes the recalculation edit that row last. OldPriceN must still be 0, so the recalculation's
// own edits are not recorded as a user's price edit, and neither row loses its price.
TEST_F(PriceRules, RecalculationEditsAreNotTakenForTheUsers) {
    testhelpers::TypePrice(model, 17, Field::PriceN, 7);
    testhelpers::TypePrice(model, kRow, Field::PriceS, 100);
    ASSERT_EQ(model.OldPriceN(), 0.0);
    model.SetOption(calc::OptionId::Seal, true); // the tape's row, priced per sheet, is edited last
    EXPECT_EQ(model.OldPriceN(), 0.0);
    EXPECT_EQ(Row(17).PriceN, 7.0);
    EXPECT_EQ(Row(17).Summa, 1.12);
    EXPECT_EQ(Row().PriceS, 100.0);
}

// A model that has not finished opening does not run the price rules at its posts, so a row can
// hold both prices and no Summa. FinishOpening applies the rules, and such a row keeps only its
// sheet price.
TEST_F(PriceRules, RowWithBothPricesBeforeReadyBecomesPerSheetAtItsFirstPost) {
    model::MainFormModel opening;
    calc::DsMaterial& ds = opening.Sheet();
    ds.MoveTo(kRow);
    ds.Edit();
    ds.SetFloat(Field::PriceS, 3);
    ds.SetFloat(Field::PriceN, 4);
    ds.Post();
    EXPECT_EQ(ds.Row(kRow).PriceS, 3.0) << "the rules ran before Ready";
    EXPECT_FALSE(ds.Row(kRow).Summa);
    opening.FinishOpening();
    EXPECT_FALSE(ds.Row(kRow).PriceS);
    EXPECT_EQ(ds.Row(kRow).PriceN, 4.0);
}

} // namespace
