// The calculation window's model: opening (restore, then the timer tick with the stored price list),
// closing (the stored price list), the user's input changes, and clearing.

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <limits>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/main_form_model.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/model_helpers.h"
#include "support/sheet_fixtures.h"
#include "support/stored_names.h"

namespace {

using testsupport::PrintTo;

using calc::DimensionId;
using calc::Field;
using calc::OptionId;
using calc::SelectorId;
using model::MainFormModel;
using storage::StoredValues;
using Price = std::optional<double>;

// Concatenates `text` `times` times; a count of zero or less gives the empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A closed sheet's price list with no price in any of its 18 rows: one
// "per-square-metre:per-sheet;" entry per row, 0 standing for no price.
const std::string kNoPrices = Repeat("0:0;", 18);

// Fills every input, as the user would, and prices every row, per square metre and per sheet in turn.
void FillEverything(MainFormModel& model) {
    testsupport::FillEveryInput(model, 4);
    // Even rows get a price per square metre and odd rows a price per sheet, so both columns and
    // fractions are stored: row 0 gets 12.5, row 2 gets 20.25, row 3 gets 300.5.
    for (int row = 0; row < 18; ++row) {
        if (row % 2 == 0)
            testhelpers::TypePrice(model, row, Field::PriceS, row == 0 ? 12.5 : 10.0 * row + 0.25);
        else
            testhelpers::TypePrice(model, row, Field::PriceN, 100.0 * row + 0.5);
    }
}

// Both the item index and the text are compared, because a restored text that names no item keeps
// index −1 with its text intact.
void ExpectSameInputs(const calc::CalcInputs& a, const calc::CalcInputs& b) {
    for (std::size_t i = 0; i < calc::kSelectorCount; ++i) {
        SCOPED_TRACE(calc::SelectorName(static_cast<SelectorId>(i)));
        EXPECT_EQ(a.selectors[i].itemIndex, b.selectors[i].itemIndex);
        EXPECT_EQ(a.selectors[i].text, b.selectors[i].text);
    }
    EXPECT_EQ(a.dimensions, b.dimensions);
    EXPECT_EQ(a.numDoors, b.numDoors);
    EXPECT_EQ(a.options, b.options);
}

// The row count is asserted first, so the loop never reads past the end of the shorter sheet.
void ExpectSameSheet(const calc::DsMaterial& a, const calc::DsMaterial& b) {
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (int i = 0; i < a.RecordCount(); ++i)
        EXPECT_TRUE(a.Row(i) == b.Row(i)) << "row " << i;
}

// A new model waits for its opening and is not Ready. Once opened with nothing stored, cost prints
// with two decimals, weight with three, and the current row is 17, the last of the 18. The sheet
// must equal that of a model never opened.
TEST(Opening, FirstRunShowsAnEmptyCalculation) {
    MainFormModel model;
    EXPECT_FALSE(model.Ready());
    EXPECT_TRUE(model.OpeningPending());
    testhelpers::OpenEmpty(model);
    EXPECT_TRUE(model.Ready());
    EXPECT_FALSE(model.OpeningPending());
    EXPECT_EQ(model.CostTotalText(), "0.00");
    EXPECT_EQ(model.WeightTotalText(), "0.000");
    EXPECT_EQ(model.State().Sheet.RecNo(), 17);
    EXPECT_TRUE(model.State().Sheet.ViewEnabled());
    MainFormModel seeded;
    ExpectSameSheet(model.State().Sheet, seeded.State().Sheet);
    for (const calc::MaterialSelector& s : model.Inputs().selectors)
        EXPECT_EQ(s.itemIndex, 0) << "an empty text chooses the empty item";
}

// Restoring announces InputsChanged once for the whole set, not once per value. It calculates
// nothing: the totals still show their caption text "StSumma", row 1 has no amount, and the
// selector keeps its text with index −1 until opening.
TEST(Opening, RestoreAloneCalculatesNothing) {
    MainFormModel model;
    int announced = 0;
    model.InputsChanged = [&announced] { ++announced; };
    model.RestoreStoredValues(
        {{"EdRoofL.Text", "1500"}, {"EdRoofW.Text", "1200"}, {"CbRoofVibro.Text", "КД plus 2"}});
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(model.Inputs().Dimension(DimensionId::RoofL), "1500");
    EXPECT_EQ(model.Inputs().Selector(SelectorId::RoofVibro).text, "КД plus 2");
    EXPECT_EQ(model.Inputs().Selector(SelectorId::RoofVibro).itemIndex, -1);
    EXPECT_FALSE(model.State().Sheet.Row(1).AmountS);
    EXPECT_EQ(model.CostTotalText(), "StSumma");
    EXPECT_EQ(model.WeightTotalText(), "StSumma");
}

// A property absent from the stored set keeps what the constructor gave it, down to the price
// list's caption "StStorePrice".
TEST(Opening, AbsentValuesKeepTheirConstructedValues) {
    MainFormModel model;
    model.RestoreStoredValues({{"EdHoodL.Text", "700"}});
    MainFormModel fresh;
    EXPECT_EQ(model.Inputs().Dimension(DimensionId::HoodW), fresh.Inputs().Dimension(DimensionId::HoodW));
    EXPECT_EQ(model.Inputs().numDoors, 0);
    EXPECT_EQ(model.StoredPriceList(), "StStorePrice");
}

// Each restored text goes through what the edit can hold: "abc" becomes five blanks, "1234567" is
// cut to "12345", and "1 2" keeps its gap.
TEST(Opening, ADimensionTheEditCannotHoldComesBackAsTheEditShowsIt) {
    MainFormModel model;
    model.RestoreStoredValues({{"EdRoofL.Text", "abc"},
                               {"EdRoofW.Text", "1234567"},
                               {"EdHoodL.Text", "1 2"},
                               {"EdHoodW.Text", "900"}});
    const calc::CalcInputs& in = model.Inputs();
    EXPECT_EQ(in.Dimension(DimensionId::RoofL), "     ");
    EXPECT_EQ(in.Dimension(DimensionId::RoofW), "12345");
    EXPECT_EQ(in.Dimension(DimensionId::HoodL), "1 2"); // the edit holds a gap: still an error to read
    EXPECT_EQ(in.Dimension(DimensionId::HoodW), "900");
}

// The opening tick loads the stored list only once. A second FinishOpening must not put the stored
// 5 back over the 7 typed since.
TEST(Opening, TheTimerTicksOnce) {
    MainFormModel model;
    model.RestoreStoredValues({{"StStorePrice.Caption", "5"}});
    model.FinishOpening();
    testhelpers::TypePrice(model, 0, Field::PriceS, 7);
    model.FinishOpening();
    EXPECT_EQ(model.State().Sheet.Row(0).PriceS, 7.0);
}

// Texts matching no item leave the selector at −1 with no material, so nothing is weighed for them
// even though the roof's dimensions are given.
TEST(Opening, UnknownSelectorTextStaysWithNothingChosen) {
    MainFormModel model;
    model.RestoreStoredValues({{"EdRoofL.Text", "1500"},
                               {"EdRoofW.Text", "1200"},
                               {"CbRoofVibro.Text", "КД plus 9"},
                               {"CbRoofNoise.Text", "гв 5"}});
    model.FinishOpening();
    for (SelectorId id : {SelectorId::RoofVibro, SelectorId::RoofNoise}) {
        EXPECT_EQ(model.Inputs().Selector(id).itemIndex, -1);
        EXPECT_EQ(calc::SelectedMaterial(&model.Inputs().Selector(id)), nullptr);
    }
    EXPECT_EQ(model.Inputs().Selector(SelectorId::RoofVibro).text, "КД plus 9");
    EXPECT_EQ(model.WeightTotalText(), "0.000");
}

struct DoorCountCase {
    const char* name;
    const char* stored;
    int doors;
};

class StoredDoorCount : public ::testing::TestWithParam<DoorCountCase> {};

// The stored text is read after trimming blanks and brought into 0…5: "9" gives 5, "-2" gives 0,
// and letters or an empty text give 0.
TEST_P(StoredDoorCount, IsBroughtIntoRange) {
    MainFormModel model;
    model.RestoreStoredValues({{"SpNumDoors.Value", GetParam().stored}});
    EXPECT_EQ(model.Inputs().numDoors, GetParam().doors);
}

INSTANTIATE_TEST_SUITE_P(Opening, StoredDoorCount,
                         ::testing::Values(DoorCountCase{"InRange", "4", 4},
                                           DoorCountCase{"Blanks", " 3 ", 3},
                                           DoorCountCase{"AboveMaximum", "9", 5},
                                           DoorCountCase{"Negative", "-2", 0},
                                           DoorCountCase{"Letters", "abc", 0}, DoorCountCase{"Empty", "", 0}),
                         testsupport::CaseName{});

struct OptionCase {
    const char* name;
    const char* stored;
    bool checked;
};

class StoredOption : public ::testing::TestWithParam<OptionCase> {};

// Only "true", "1" and "True" tick a box. ParcelShelf, which is not stored here, must stay
// unticked.
TEST_P(StoredOption, IsTickedOnlyForTheTextsOfATrueValue) {
    MainFormModel model;
    model.RestoreStoredValues(
        {{"ChTorpeda.Checked", GetParam().stored}, {"ChSeal.Checked", GetParam().stored}});
    EXPECT_EQ(model.Inputs().Option(OptionId::Torpeda), GetParam().checked);
    EXPECT_EQ(model.Inputs().Option(OptionId::Seal), GetParam().checked);
    EXPECT_FALSE(model.Inputs().Option(OptionId::ParcelShelf));
}

INSTANTIATE_TEST_SUITE_P(Opening, StoredOption,
                         ::testing::Values(OptionCase{"AsQtWritesIt", "true", true},
                                           OptionCase{"AsOne", "1", true},
                                           OptionCase{"Capitalised", "True", true},
                                           OptionCase{"False", "false", false},
                                           OptionCase{"Zero", "0", false}, OptionCase{"Other", "yes", false},
                                           OptionCase{"Empty", "", false}),
                         testsupport::CaseName{});

// An empty optional means the row has no price in that column.
struct RowPrices {
    int row;
    Price priceS;
    Price priceN;
};

struct StoredListCase {
    const char* name;
    std::string list;
    std::vector<RowPrices> priced; // every other row has no price
};

class StoredList : public ::testing::TestWithParam<StoredListCase> {};

// Entry i of the list prices row i, and a row the case does not name must have neither price. With
// no inputs restored, no row has a sum, and the current row ends on 17.
TEST_P(StoredList, OpensWithThePricesByPosition) {
    const StoredListCase& c = GetParam();
    MainFormModel model;
    model.RestoreStoredValues({{"StStorePrice.Caption", c.list}});
    model.FinishOpening();
    const calc::DsMaterial& ds = model.State().Sheet;
    for (int i = 0; i < ds.RecordCount(); ++i) {
        RowPrices expected{i, {}, {}};
        for (const RowPrices& p : c.priced)
            if (p.row == i)
                expected = p;
        EXPECT_EQ(ds.Row(i).PriceS, expected.priceS) << "row " << i;
        EXPECT_EQ(ds.Row(i).PriceN, expected.priceN) << "row " << i;
        EXPECT_FALSE(ds.Row(i).Summa) << "row " << i;
    }
    EXPECT_EQ(ds.RecNo(), 17);
}

// Forty entries, from "1:0;" to "40:0;", of which only the first 18 have rows to price: row i gets
// i + 1 per square metre.
std::string FortyEntries() {
    std::string list;
    for (int i = 1; i <= 40; ++i)
        list += std::to_string(i) + ":0;";
    return list;
}

std::vector<RowPrices> FirstEighteen() {
    std::vector<RowPrices> rows;
    for (int i = 0; i < 18; ++i)
        rows.push_back({i, i + 1.0, {}});
    return rows;
}

// "5" alone prices row 0 per square metre. In "0:0;7:8;" row 1 holds both prices and keeps only
// the 8 per sheet. In "abc:0;x:9;3,5:0;" unreadable entries still take their row, and "3,5" reads
// as 3.5. The caption text "StStorePrice" or an empty list prices nothing.
INSTANTIATE_TEST_SUITE_P(
    Opening, StoredList,
    ::testing::Values(
        StoredListCase{"TwoPricedRows", "150:0;0:900;" + Repeat("0:0;", 16), {{0, 150, {}}, {1, {}, 900}}},
        StoredListCase{"SingleValue", "5", {{0, 5, {}}}},
        StoredListCase{"BothPricesInOneRow", "0:0;7:8;", {{1, {}, 8}}},
        StoredListCase{"FortyEntries", FortyEntries(), FirstEighteen()},
        StoredListCase{"LettersKeepPositions", "abc:0;x:9;3,5:0;", {{1, {}, 9}, {2, 3.5, {}}}},
        StoredListCase{"NothingEverStored", "StStorePrice", {}}, StoredListCase{"EmptyList", "", {}}),
    testsupport::CaseName{});

// Closing writes exactly 18 entries, one per row, with the 16 unpriced rows as "0:0;", and the
// same text goes into StStorePrice.Caption.
TEST(Closing, StoresOneEntryPerRow) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    testhelpers::TypePrice(model, 0, Field::PriceS, 150);
    testhelpers::TypePrice(model, 1, Field::PriceN, 900);
    model.BuildStoredPriceList();
    EXPECT_EQ(model.StoredPriceList(), "150:0;0:900;" + Repeat("0:0;", 16));
    EXPECT_EQ(model.StoredProperties().at("StStorePrice.Caption"), model.StoredPriceList());
}

// EditPrice leaves row 3 in edit. Building the list posts it first, so 40 lands in the fourth
// entry and the sheet is back in Browse.
TEST(Closing, PostsARowStillInEditFirst) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    model.EditPrice(3, Field::PriceN, 40);
    model.BuildStoredPriceList();
    EXPECT_EQ(model.StoredPriceList(), Repeat("0:0;", 3) + "0:40;" + Repeat("0:0;", 14));
    EXPECT_EQ(model.State().Sheet.GetState(), calc::DsMaterial::State::Browse);
}

// Before the opening tick the sheet has not loaded the stored list, so closing must store the
// restored text as it came (two entries, not padded to 18) rather than the sheet's empty prices.
TEST(Closing, BeforeTheOpeningTickKeepsTheStoredPrices) {
    MainFormModel model;
    model.RestoreStoredValues({{"StStorePrice.Caption", "150:0;0:900;"}, {"EdRoofL.Text", "1500"}});
    model.BuildStoredPriceList();
    const StoredValues stored = model.StoredProperties();
    EXPECT_EQ(stored.at("StStorePrice.Caption"), "150:0;0:900;");
    EXPECT_EQ(stored.at("EdRoofL.Text"), "1500");
}

// Every window property is stored once and nothing beyond them.
TEST(Closing, StoresEveryPropertyWithTheDoorsVibrationSelector) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    FillEverything(model);
    model.BuildStoredPriceList();
    const StoredValues values = model.StoredProperties();
    for (const char* key : testsupport::kWindowPropertyNames)
        EXPECT_EQ(values.count(key), 1u) << key;
    EXPECT_EQ(values.size(), testsupport::kWindowPropertyNames.size());
    EXPECT_EQ(values.at("CbDoorVibro.Text"), "КД duo-lam 2.7");
    EXPECT_EQ(values.at("CbHoodNoise.Text"), "ФН ЛМ 12,5");
    EXPECT_EQ(values.at("ChSeal.Checked"), "true");
    EXPECT_EQ(values.at("SpNumDoors.Value"), "4");
    EXPECT_EQ(values.at("EdTailGateW.Text"), "567");
}

struct SeparatorCase {
    const char* name;
    char writer;
    char reader;
};

class ReopenAcrossSettings : public ::testing::TestWithParam<SeparatorCase> {
  protected:
    testsupport::ScopedConfigDir config;
};

// Close, store, reopen: every input, every price and the recalculated sheet come back.
TEST_P(ReopenAcrossSettings, EverythingComesBack) {
    MainFormModel before(GetParam().writer);
    testhelpers::OpenEmpty(before);
    FillEverything(before);
    ASSERT_EQ(before.State().Sheet.Row(0).PriceS, 12.5);
    before.BuildStoredPriceList();
    EXPECT_EQ(before.StoredPriceList().substr(0, 7), std::string("12") + GetParam().writer + "5:0;");
    storage::FormStorage().Store(before.StoredProperties());

    MainFormModel after(GetParam().reader);
    after.RestoreStoredValues(storage::FormStorage().Restore());
    after.FinishOpening();

    ExpectSameInputs(after.Inputs(), before.Inputs());
    EXPECT_EQ(after.Inputs().Selector(SelectorId::DoorVibro).text, "КД duo-lam 2.7");
    ExpectSameSheet(after.State().Sheet, before.State().Sheet);
    EXPECT_EQ(after.CostTotalText(), before.CostTotalText());
    EXPECT_EQ(after.WeightTotalText(), before.WeightTotalText());
    EXPECT_EQ(after.State().Sheet.RecNo(), 17);
}

INSTANTIATE_TEST_SUITE_P(Reopen, ReopenAcrossSettings,
                         ::testing::Values(SeparatorCase{"CommaThenComma", ',', ','},
                                           SeparatorCase{"CommaThenPoint", ',', '.'},
                                           SeparatorCase{"PointThenComma", '.', ','},
                                           SeparatorCase{"PointThenPoint", '.', '.'}),
                         testsupport::CaseName{});

// Typed door counts are clamped as stored ones are: 7 gives 5, −1 gives 0.
TEST(Inputs, DoorCountIsBroughtIntoRange) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    model.SetNumDoors(7);
    EXPECT_EQ(model.Inputs().numDoors, 5);
    model.SetNumDoors(-1);
    EXPECT_EQ(model.Inputs().numDoors, 0);
}

// Each of 1e12, −1e12, infinity and NaN is refused with invalid_argument, and after the pending
// edit is posted the row still holds 100. −999999999999.99 is accepted, so the bound lies between
// that magnitude and 1e12.
TEST(Prices, OnesNoPriceMayBeAreRefusedAndTheRowKeepsItsPrice) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    testhelpers::TypePrice(model, 2, Field::PriceS, 100);
    for (const double absurd :
         {1e12, -1e12, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(model.EditPrice(2, Field::PriceS, absurd), std::invalid_argument) << absurd;
        model.PostPendingEdit();
        EXPECT_EQ(model.State().Sheet.Row(2).PriceS, 100) << absurd;
    }
    testhelpers::TypePrice(model, 2, Field::PriceS, -999999999999.99);
    EXPECT_EQ(model.State().Sheet.Row(2).PriceS, -999999999999.99);
}

// Choosing "СН 3008" moves the current row to 14. A later change of the door count leaves it
// there.
TEST(Inputs, ChoosingAMaterialMovesTheCurrentRowToIt) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    testhelpers::Choose(model, SelectorId::FloorHeat, "СН 3008");
    EXPECT_EQ(model.State().Sheet.RecNo(), 14);
    model.SetNumDoors(2);
    EXPECT_EQ(model.State().Sheet.RecNo(), 14);
    EXPECT_EQ(model.Inputs().Selector(SelectorId::FloorHeat).text, "СН 3008");
}

// FinishOpening throws on "1 2" yet leaves the model Ready, not calculating, with the view
// enabled. Leaving the edit takes out the gap to give "12", announces the change once and
// calculates: 12 mm × 1000 mm = 0.012 m² in row 1. A second leave finds nothing to remove, returns
// false and announces nothing.
TEST(Inputs, UnreadableDimensionFailsUntilTheEditIsLeft) {
    MainFormModel model;
    model.RestoreStoredValues(
        {{"EdRoofL.Text", "1 2"}, {"EdRoofW.Text", "1000"}, {"CbRoofVibro.Text", "КД plus 2"}});
    EXPECT_THROW(model.FinishOpening(), calc::ConversionError);
    EXPECT_TRUE(model.Ready());
    EXPECT_FALSE(model.State().Calculating);
    EXPECT_TRUE(model.State().Sheet.ViewEnabled());

    int announced = 0;
    model.InputsChanged = [&announced] { ++announced; };
    EXPECT_TRUE(model.LeaveDimension(DimensionId::RoofL));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(model.Inputs().Dimension(DimensionId::RoofL), "12");
    EXPECT_EQ(model.State().Sheet.Row(1).AmountS, 0.012);
    EXPECT_FALSE(model.LeaveDimension(DimensionId::RoofL)) << "nothing left to remove";
    EXPECT_EQ(announced, 1);
}

// Filled, priced and moved to row 3, so clearing must reset the inputs, the prices and the current
// row.
class Clearing : public ::testing::Test {
  protected:
    Clearing() {
        testhelpers::OpenEmpty(model);
        FillEverything(model);
        model.State().Sheet.MoveTo(3);
    }
    MainFormModel model;
};

// The sheet must equal a never-opened model's, the totals print zero, the current row is back on
// 17 and the model stays Ready. Dimensions are compared trimmed, because an empty edit may hold
// blanks.
TEST_F(Clearing, EmptiesEveryInputAndPrice) {
    ASSERT_NE(model.CostTotalText(), "0.00");
    model.ClearInputs();
    for (const calc::MaterialSelector& s : model.Inputs().selectors) {
        EXPECT_EQ(s.itemIndex, 0);
        EXPECT_EQ(s.text, "");
    }
    for (const std::string& d : model.Inputs().dimensions)
        EXPECT_EQ(calc::Trim(d), "");
    EXPECT_EQ(model.Inputs().options, (std::array<bool, 3>{}));
    EXPECT_EQ(model.Inputs().numDoors, 0);
    MainFormModel seeded;
    ExpectSameSheet(model.State().Sheet, seeded.State().Sheet);
    EXPECT_EQ(model.CostTotalText(), "0.00");
    EXPECT_EQ(model.WeightTotalText(), "0.000");
    EXPECT_EQ(model.State().Sheet.RecNo(), 17);
    EXPECT_TRUE(model.Ready());
}

// After clearing, closing stores 18 empty entries, "false" for each box, "0" doors, and blank
// texts for everything else.
TEST_F(Clearing, ThenClosingStoresNoPricesAndEmptyInputs) {
    model.ClearInputs();
    model.BuildStoredPriceList();
    EXPECT_EQ(model.StoredPriceList(), kNoPrices);
    for (const auto& [key, value] : model.StoredProperties()) {
        if (key.ends_with(".Checked")) {
            EXPECT_EQ(value, "false") << key;
        } else if (key == "SpNumDoors.Value") {
            EXPECT_EQ(value, "0");
        } else if (key != "StStorePrice.Caption") {
            EXPECT_EQ(calc::Trim(value), "") << key;
        }
    }
}

// Clearing twice must give the same sheet and total as clearing once.
TEST_F(Clearing, ClearingTwiceGivesTheSameResult) {
    model.ClearInputs();
    model.ClearInputs();
    MainFormModel seeded;
    ExpectSameSheet(model.State().Sheet, seeded.State().Sheet);
    EXPECT_EQ(model.CostTotalText(), "0.00");
}

// Clearing before the opening tick empties the inputs but leaves the model not Ready and
// calculates nothing: the cost still shows its caption text.
TEST(ClearingBeforeReady, ResetsWithoutCalculating) {
    MainFormModel model;
    model.RestoreStoredValues({{"EdRoofL.Text", "1500"}, {"StStorePrice.Caption", "5"}});
    model.ClearInputs();
    EXPECT_FALSE(model.Ready());
    EXPECT_EQ(calc::Trim(model.Inputs().Dimension(DimensionId::RoofL)), "");
    EXPECT_EQ(model.CostTotalText(), "StSumma");
}

// ---------------------------------------------------------------------------------------------------
// Quotes.

class Quotes : public ::testing::Test {
  protected:
    // A path inside the fixture's config directory.
    QString File(const char* name) const {
        return config.Path() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    // Saves what `model` shows as the quote `name`, as the window does.
    QString Save(MainFormModel& model, const char* name) {
        // Fixed number, date and customer, with the shown total and the model's decimal separator.
        // QuoteSaved is given the very values written, so QuoteChanged compares later input with
        // them.
        storage::QuoteHeader header;
        header.present = true;
        header.number = QStringLiteral("2026-001");
        header.date = QDate(2026, 12, 12);
        header.customer = QStringLiteral("Иванов");
        header.totalCost = QString::fromStdString(model.CostTotalText());
        header.decimalSeparator = model.DecimalSeparator();
        const storage::StoredValues values = model.ValuesNow();
        storage::WriteQuote(File(name), {header, values});
        model.QuoteSaved(File(name), header, values);
        return File(name);
    }
    testsupport::ScopedConfigDir config;
};

// A second, already opened model must show the same sheet, inputs and totals as the one saved,
// with the quote's header number, and opening alone must not count as a change.
TEST_F(Quotes, SavedAndOpenedGivesTheIdenticalSheet) {
    MainFormModel first(',');
    testhelpers::OpenEmpty(first);
    FillEverything(first); // both kinds of price, fractions, the doors' vibration selector
    const QString file = Save(first, "car.raschet");

    MainFormModel second(',');
    testhelpers::OpenEmpty(second);
    second.OpenQuote(file, storage::ReadQuote(file));
    ExpectSameSheet(second.Sheet(), first.Sheet());
    ExpectSameInputs(second.Inputs(), first.Inputs());
    EXPECT_EQ(second.Inputs().Selector(SelectorId::DoorVibro).text, "КД duo-lam 2.7");
    EXPECT_EQ(second.CostTotalText(), first.CostTotalText());
    EXPECT_EQ(second.WeightTotalText(), first.WeightTotalText());
    ASSERT_TRUE(second.Quote().has_value());
    EXPECT_EQ(second.Quote()->header.number, QStringLiteral("2026-001"));
    EXPECT_FALSE(second.QuoteChanged());
}

// A copy of the settings file has no quote header (present is false), yet it opens to the same
// sheet and cost.
TEST_F(Quotes, ACopyOfTheSettingsFileOpensAsAQuote) {
    MainFormModel first;
    testhelpers::OpenEmpty(first);
    FillEverything(first);
    first.BuildStoredPriceList();
    storage::FormStorage(File("Brovalin copy.ini")).Store(first.StoredProperties());

    MainFormModel second;
    testhelpers::OpenEmpty(second);
    const storage::Quote quote = storage::ReadQuote(File("Brovalin copy.ini"));
    EXPECT_FALSE(quote.header.present);
    second.OpenQuote(File("Brovalin copy.ini"), quote);
    ExpectSameSheet(second.Sheet(), first.Sheet());
    EXPECT_EQ(second.CostTotalText(), first.CostTotalText());
}

// A quote written with comma separators must read the same in a model that uses a point.
TEST_F(Quotes, OneSavedWithACommaReadsTheSameWithAPoint) {
    MainFormModel russian(',');
    testhelpers::OpenEmpty(russian);
    FillEverything(russian);
    const QString file = Save(russian, "ru.raschet");
    MainFormModel elsewhere('.');
    testhelpers::OpenEmpty(elsewhere);
    elsewhere.OpenQuote(file, storage::ReadQuote(file));
    ExpectSameSheet(elsewhere.Sheet(), russian.Sheet());
    EXPECT_EQ(elsewhere.CostTotalText(), russian.CostTotalText());
}

// The quote's prices replace the shop's only while the quote is shown. Closing stores the price
// list and the inputs of before the quote, and a new calculation starts from those, not from the
// quote or from the 77 typed into it.
TEST_F(Quotes, AnOldQuoteNeverChangesThePricesNewCalculationsStartFrom) {
    // An old quote, priced 555 per square metre for the roof's material.
    MainFormModel old;
    testhelpers::OpenEmpty(old);
    testhelpers::TypePrice(old, 1, Field::PriceS, 555);
    const QString file = Save(old, "old.raschet");

    // Today's window: the price list says 100, and a car is being typed.
    MainFormModel today;
    // Row 1 of the shop's list has 100 per square metre, against the quote's 555.
    today.RestoreStoredValues({{"StStorePrice.Caption", "0:0;100:0;"}, {"EdRoofL.Text", "1500"}});
    today.FinishOpening();
    today.OpenQuote(file, storage::ReadQuote(file));
    EXPECT_EQ(today.Sheet().Row(1).PriceS, 555.0) << "the quote shows its own prices";
    testhelpers::TypePrice(today, 2, Field::PriceN, 77); // a change to the quote only

    // Closing with the quote shown stores the price list and the inputs of before.
    today.BuildStoredPriceList();
    const StoredValues stored = today.StoredProperties();
    EXPECT_EQ(stored.at("StStorePrice.Caption"), "0:0;100:0;" + Repeat("0:0;", 16));
    EXPECT_EQ(stored.at("EdRoofL.Text"), "1500");

    // A new calculation starts from the price list, not from the quote.
    today.NewCalculation();
    EXPECT_FALSE(today.Quote().has_value());
    EXPECT_EQ(today.Sheet().Row(1).PriceS, 100.0);
    EXPECT_FALSE(today.Sheet().Row(2).PriceN.has_value());
    EXPECT_EQ(calc::Trim(today.Inputs().Dimension(DimensionId::RoofL)), "");
    today.BuildStoredPriceList();
    EXPECT_EQ(today.StoredProperties().at("StStorePrice.Caption"), "0:0;100:0;" + Repeat("0:0;", 16));
}

// QuoteChanged compares what is shown with what was last saved. Putting RoofW back to the five
// blanks it was saved with counts as unchanged, and a price still in edit counts as a change.
TEST_F(Quotes, AQuoteHasChangedOnlyUntilItIsSaved) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    EXPECT_FALSE(model.QuoteChanged()) << "nothing shown is no changed quote";
    model.SetDimensionText(DimensionId::RoofL, "1500");
    Save(model, "q.raschet");
    EXPECT_FALSE(model.QuoteChanged());
    model.SetDimensionText(DimensionId::RoofW, "900");
    EXPECT_TRUE(model.QuoteChanged());
    model.SetDimensionText(DimensionId::RoofW, "     ");
    EXPECT_FALSE(model.QuoteChanged()) << "back as it was saved";
    model.EditPrice(3, Field::PriceN, 12.5); // a price still being typed counts too
    EXPECT_TRUE(model.QuoteChanged());
    Save(model, "q.raschet");
    EXPECT_FALSE(model.QuoteChanged());
}

// Leaving an edit takes its blanks out ("     " becomes ""): passing through the fields of a saved quote
// changes nothing of it.
TEST_F(Quotes, LeavingTheDimensionsChangesNoQuote) {
    // LeaveDimension returns true for each edit, so each had blanks to remove, yet the quote must
    // stay unchanged.
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    model.SetDimensionText(DimensionId::RoofL, " 1500");
    Save(model, "q.raschet");
    for (DimensionId id : {DimensionId::RoofL, DimensionId::HoodL, DimensionId::FloorW}) {
        ASSERT_TRUE(model.LeaveDimension(id)) << "blanks were taken out";
        EXPECT_FALSE(model.QuoteChanged()) << calc::DimensionName(id);
    }
    model.SetDimensionText(DimensionId::HoodL, "1");
    EXPECT_TRUE(model.QuoteChanged()) << "a digit is a change";
}

// Without a quote, a new calculation keeps the prices (row 1's price per sheet) but drops the
// amounts, and its inputs equal those of a cleared model.
TEST_F(Quotes, ANewCalculationWithoutAQuoteKeepsThePrices) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    FillEverything(model);
    const calc::SheetRow before = model.Sheet().Row(1);
    model.NewCalculation();
    EXPECT_EQ(model.Sheet().Row(1).PriceN, before.PriceN);
    EXPECT_FALSE(model.Sheet().Row(1).AmountS.has_value());
    MainFormModel cleared;
    testhelpers::OpenEmpty(cleared);
    cleared.ClearInputs();
    ExpectSameInputs(model.Inputs(), cleared.Inputs());
    EXPECT_EQ(model.WeightTotalText(), "0.000");
}

} // namespace

namespace {

// A quote written by hand: the header and `values`, nothing else.
QString WriteQuoteWith(const QString& file, const StoredValues& values) {
    // No customer or total is set, only the number and date.
    storage::QuoteHeader header;
    header.present = true;
    header.number = QStringLiteral("2026-007");
    header.date = QDate(2026, 12, 12);
    storage::WriteQuote(file, {header, values});
    return file;
}

struct ShownBefore {
    const char* name;
    // An empty optional means the window shows no such price before the quote is opened.
    std::optional<double> priceS; // row 0's prices in the window before the quote is opened
    std::optional<double> priceN;
};

class BothPricesQuote : public Quotes, public ::testing::WithParamInterface<ShownBefore> {};

// A row the quote holds with both prices resolves as it does when the window opens with them (per
// sheet), whatever the window showed in that row before: the prices load with the rules aside.
TEST_P(BothPricesQuote, OpensTheSameWhateverTheWindowShowedBefore) {
    // Row 0 of the quote holds 10 per square metre and 20 per sheet. Only the 20 per sheet must
    // remain, whatever was typed before, and the result must match a model that opened nothing but
    // this quote.
    const QString file =
        WriteQuoteWith(File("both.raschet"), {{"StStorePrice.Caption", "10:20;"}, {"EdRoofL.Text", "1500"}});
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    if (GetParam().priceS)
        testhelpers::TypePrice(model, 0, Field::PriceS, GetParam().priceS);
    if (GetParam().priceN)
        testhelpers::TypePrice(model, 0, Field::PriceN, GetParam().priceN);
    model.OpenQuote(file, storage::ReadQuote(file));
    EXPECT_FALSE(model.Sheet().Row(0).PriceS.has_value());
    EXPECT_EQ(model.Sheet().Row(0).PriceN, 20.0);

    MainFormModel alone;
    alone.OpenOnlyQuote(file, storage::ReadQuote(file));
    ExpectSameSheet(model.Sheet(), alone.Sheet());
}

INSTANTIATE_TEST_SUITE_P(Quotes, BothPricesQuote,
                         ::testing::Values(ShownBefore{"NothingPriced", std::nullopt, std::nullopt},
                                           ShownBefore{"PricedPerSheet", std::nullopt, 5.0},
                                           ShownBefore{"PricedPerSquareMetre", 7.0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening fills every property the quote leaves out, yet the quote must count neither as changed
// nor as unsaved work.
TEST_F(Quotes, AQuoteHoldingSomePropertiesOnlyIsNotChangedByOpening) {
    const QString file = WriteQuoteWith(File("part.raschet"), {{"EdRoofL.Text", "1500"}});
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    model.OpenQuote(file, storage::ReadQuote(file));
    EXPECT_FALSE(model.QuoteChanged());
    EXPECT_FALSE(model.UnsavedWork());
}

// The second quote's 777 replaces the first's 555 on screen. Closing still stores the 100 list of
// before the first quote, and a new calculation returns to it.
TEST_F(Quotes, OpeningASecondQuoteKeepsThePricesOfBeforeTheFirst) {
    const QString first = WriteQuoteWith(File("a.raschet"), {{"StStorePrice.Caption", "0:0;555:0;"}});
    const QString second = WriteQuoteWith(File("b.raschet"), {{"StStorePrice.Caption", "0:0;777:0;"}});
    MainFormModel model;
    model.RestoreStoredValues({{"StStorePrice.Caption", "0:0;100:0;"}});
    model.FinishOpening();
    model.OpenQuote(first, storage::ReadQuote(first));
    model.OpenQuote(second, storage::ReadQuote(second));
    EXPECT_EQ(model.Sheet().Row(1).PriceS, 777.0);
    model.BuildStoredPriceList();
    EXPECT_EQ(model.StoredProperties().at("StStorePrice.Caption"), "0:0;100:0;" + Repeat("0:0;", 16));
    model.NewCalculation();
    EXPECT_EQ(model.Sheet().Row(1).PriceS, 100.0);
}

// A new calculation saved as a quote is that quote: closing keeps the prices with an empty car, so the
// car never comes back after a restart as a calculation not saved (which saving would then duplicate).
TEST_F(Quotes, ANewCalculationSavedAsAQuoteLeavesAnEmptyCarToStore) {
    // Once saved, the calculation is no unsaved work. Every stored property except the price list
    // must equal a cleared model's, while the price list stays as shown.
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    FillEverything(model);
    EXPECT_TRUE(model.UnsavedWork());
    Save(model, "new.raschet");
    EXPECT_FALSE(model.UnsavedWork());
    model.BuildStoredPriceList();
    const StoredValues stored = model.StoredProperties();
    MainFormModel empty;
    testhelpers::OpenEmpty(empty);
    empty.ClearInputs();
    for (const auto& [name, text] : stored) {
        SCOPED_TRACE(name);
        if (name == "StStorePrice.Caption")
            EXPECT_EQ(text, model.ValuesNow().at(name)) << "the prices stay";
        else
            EXPECT_EQ(text, empty.ValuesNow().at(name));
    }
}

struct CarInput {
    const char* name;
    std::function<void(MainFormModel&)> fill;
};

class UnsavedNewCalculation : public ::testing::TestWithParam<CarInput> {};

// A typed price alone is no unsaved work. Any one car input is, and a new calculation discards it.
TEST_P(UnsavedNewCalculation, IsAnyCarInputButNotAPrice) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    testhelpers::TypePrice(model, 2, Field::PriceN, 40); // the shop's prices are no car
    EXPECT_FALSE(model.UnsavedWork());
    GetParam().fill(model);
    EXPECT_TRUE(model.HasCarInputs());
    EXPECT_TRUE(model.UnsavedWork());
    model.NewCalculation();
    EXPECT_FALSE(model.UnsavedWork());
}

// A dimension with only trailing blanks after digits ("900  ") still counts as car input.
INSTANTIATE_TEST_SUITE_P(
    Quotes, UnsavedNewCalculation,
    ::testing::Values(CarInput{"Dimension",
                               [](MainFormModel& m) { m.SetDimensionText(DimensionId::FloorW, "900  "); }},
                      CarInput{"Material", [](MainFormModel& m) { m.ChooseItem(SelectorId::DoorHeat, 1); }},
                      CarInput{"Doors", [](MainFormModel& m) { m.SetNumDoors(2); }},
                      CarInput{"Option", [](MainFormModel& m) { m.SetOption(OptionId::Seal, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The materials a save or a print names: a quantity in the grid and no price, a price of 0 counting as
// none (it gives no sum), a row still in edit as it is typed.
struct MissingPriceCase {
    const char* name;
    std::function<void(MainFormModel&)> price;
    const char* notice;
};

class MissingPrices : public ::testing::TestWithParam<MissingPriceCase> {};

// Row 17 has a price but no quantity, so it is never named. The notice lists the short names of
// materials that have a quantity and no price, in the order shown, and is empty when each one is
// priced.
TEST_P(MissingPrices, AreNamedByTheirShortNames) {
    MainFormModel model;
    testhelpers::OpenEmpty(model);
    model.SetDimensionText(DimensionId::RoofL, "1500");
    model.SetDimensionText(DimensionId::RoofW, "1200");
    testhelpers::Choose(model, SelectorId::RoofVibro, "КД plus 2");
    testhelpers::Choose(model, SelectorId::RoofNoise, "ГВ 5");
    testhelpers::TypePrice(model, 17, Field::PriceS, 45); // a material without a quantity
    GetParam().price(model);
    EXPECT_EQ(model.MissingPricesNotice(), GetParam().notice);
}

// Pricing row 10 at 950 takes "ГВ 5" off the list while row 1's 0 keeps "КД plus 2" on it. A price
// of 120 still in edit in row 10 counts as given, so the notice is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPrices,
    ::testing::Values(MissingPriceCase{"NoneHasAPrice", [](MainFormModel&) {}, "Нет цены: КД plus 2, ГВ 5"},
                      MissingPriceCase{
                          "OneHasAPrice",
                          [](MainFormModel& m) { testhelpers::TypePrice(m, 1, Field::PriceN, 420); },
                          "Нет цены: ГВ 5"},
                      MissingPriceCase{"APriceOfZeroIsNone",
                                       [](MainFormModel& m) {
                                           testhelpers::TypePrice(m, 1, Field::PriceS, 0);
                                           testhelpers::TypePrice(m, 10, Field::PriceN, 950);
                                       },
                                       "Нет цены: КД plus 2"},
                      MissingPriceCase{"ARowBeingTypedCounts",
                                       [](MainFormModel& m) {
                                           testhelpers::TypePrice(m, 1, Field::PriceN, 420);
                                           m.EditPrice(10, Field::PriceS, 120); // not yet posted
                                       },
                                       ""}),
    testsupport::CaseName{});

} // namespace

namespace {

// Declared ahead so the case's function can take the fixture, which is defined below and derives
// from Quotes, by reference.
class NewCalculationAfterAQuote;

// How a quote comes to stand in front of the new calculation: opened, or the calculation saved as one.
struct QuoteShownCase {
    const char* name;
    std::function<void(NewCalculationAfterAQuote&, MainFormModel&)> show;
};

// The table's lambdas are not members of the fixture, so they reach the protected Save and File
// through these public calls.
class NewCalculationAfterAQuote : public Quotes, public ::testing::WithParamInterface<QuoteShownCase> {
  public:
    // Makes Quotes' helpers reachable from the table's rows.
    QString Saved(MainFormModel& model, const char* name) { return Save(model, name); }
    QString Written(const char* name, const StoredValues& values) {
        return WriteQuoteWith(File(name), values);
    }
};

// The new calculation typed after a quote is what closing stores: its car, its prices (the shop's it
// started from, and one typed since) and its works, never the car the window had before the quote.
TEST_P(NewCalculationAfterAQuote, IsWhatClosingStores) {
    // Before the quote, the shop lists 100 for row 1 and the car has RoofL 1500. After a new
    // calculation, closing must store exactly what is shown: RoofW 900, RoofL blank, the typed 42
    // and the works, with the shop's list equal to the shown one.
    MainFormModel model;
    model.RestoreStoredValues({{"StStorePrice.Caption", "0:0;100:0;"}, {"EdRoofL.Text", "1500"}});
    model.FinishOpening();
    GetParam().show(*this, model);
    ASSERT_TRUE(model.Quote().has_value());

    model.NewCalculation();
    EXPECT_EQ(model.Sheet().Row(1).PriceS, 100.0) << "started from the shop's prices";
    model.SetDimensionText(DimensionId::RoofW, "900");
    testhelpers::TypePrice(model, 3, Field::PriceN, 42);
    calc::QuoteWorks works;
    works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500}};
    model.SetWorks(works);

    model.BuildStoredPriceList();
    const StoredValues stored = model.StoredProperties();
    EXPECT_EQ(stored, model.ValuesNow());
    EXPECT_EQ(stored.at("EdRoofW.Text"), "900");
    EXPECT_EQ(calc::Trim(stored.at("EdRoofL.Text")), "");
    EXPECT_EQ(model.StoredWorks(), works);
    EXPECT_EQ(model.ShopPriceList(), model.ShownPriceList());
}

INSTANTIATE_TEST_SUITE_P(
    Quotes, NewCalculationAfterAQuote,
    ::testing::Values(QuoteShownCase{"Opened",
                                     [](NewCalculationAfterAQuote& t, MainFormModel& m) {
                                         const QString file =
                                             t.Written("old.raschet", {{"StStorePrice.Caption", "0:0;555:0;"},
                                                                       {"EdHoodL.Text", "700"}});
                                         m.OpenQuote(file, storage::ReadQuote(file));
                                     }},
                      QuoteShownCase{"Saved", [](NewCalculationAfterAQuote& t,
                                                 MainFormModel& m) { t.Saved(m, "new.raschet"); }}),
    testsupport::CaseName{});

} // namespace
