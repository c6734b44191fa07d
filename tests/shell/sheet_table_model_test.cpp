// The grid's adapter of the sheet: what it tells the grid when the sheet changes. A recalculation
// names each cell whose shown text changed, one cell at a time, and no other; a posted row or a price
// set through the grid names its whole row.

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "model/main_form_model.h"
#include "shell/sheet_table_model.h"
#include "support/cases.h"
#include "support/model_helpers.h"
#include "support/sheet_fixtures.h"

namespace {

using testsupport::PrintTo;

using calc::DimensionId;
using calc::OptionId;
using calc::SelectorId;
using model::MainFormModel;
using shell::SheetTableModel;
using Cell = std::pair<int, int>; // row, column

// What the grid shows: the text of every cell.
std::vector<QString> ShownTexts(const SheetTableModel& table) {
    // Row-major order: the text of row r, column c lands at r * columnCount() + c, the index
    // ChangedCells uses to compare.
    std::vector<QString> texts;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            texts.push_back(table.index(row, column).data().toString());
    return texts;
}

// Compares the grid's texts now with `before`, taken by ShownTexts on the same table; the row and
// column counts must be the same as when `before` was taken, since `before` is indexed with the
// current counts.
std::set<Cell> ChangedCells(const SheetTableModel& table, const std::vector<QString>& before) {
    const std::vector<QString> after = ShownTexts(table);
    std::set<Cell> changed;
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column) {
            // With 10 columns, for example, cell (4, 3) is at 4 * 10 + 3 = 43.
            const auto at = static_cast<std::size_t>(row * table.columnCount() + column);
            if (after[at] != before[at])
                changed.insert({row, column});
        }
    return changed;
}

// The cells the adapter named, each announcement of one cell; a range fails the test.
std::set<Cell> AnnouncedCells(const QSignalSpy& spy) {
    // The first two arguments of dataChanged are the top-left and bottom-right indexes; only the
    // top-left corner is recorded, so a range fails the EXPECT_EQ but adds just its corner.
    std::set<Cell> cells;
    for (const QList<QVariant>& signal : spy) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        EXPECT_EQ(from, to) << "a range from " << from.row() << ',' << from.column() << " to " << to.row()
                            << ',' << to.column();
        cells.insert({from.row(), from.column()});
    }
    return cells;
}

using Change = std::function<void(MainFormModel&, SheetTableModel&)>;

// Opens the model on the filled sheet, makes the adapter and runs `prepare`; `check` then sees it.
void WithFilledSheet(const Change& prepare,
                     const std::function<void(MainFormModel&, SheetTableModel&)>& check) {
    // The model is built with ',' and the adapter is given the model's own separator, so both
    // format numbers alike.
    MainFormModel model(',');
    testsupport::OpenFilled(model);
    SheetTableModel table(model, model.DecimalSeparator());
    // `prepare` runs before `check`, so whatever it announces happens before the spies in `check`
    // exist and is not counted.
    if (prepare)
        prepare(model, table);
    check(model, table);
}

// A price typed into the grid, the row left in edit.
void PriceInEdit(MainFormModel&, SheetTableModel& table) {
    // Row 4 and the ColPriceS column; the WholeRow cases that use this expect row 4 to be named.
    table.setData(table.index(4, SheetTableModel::ColPriceS), 123.0);
}

// One change of the model and whether it must alter any shown text.
struct RecalculationCase {
    const char* name;
    Change prepare; // before the adapter is watched; may be empty
    std::function<void(MainFormModel&)> change;
    bool changesCells;
};

class RecalculationTest : public ::testing::TestWithParam<RecalculationCase> {};

TEST_P(RecalculationTest, NamesEachCellWhoseTextChangedAndNoOther) {
    WithFilledSheet(GetParam().prepare, [](MainFormModel& model, SheetTableModel& table) {
        // Taken before the spies and the change, so the comparison sees only what `change`
        // altered.
        const std::vector<QString> before = ShownTexts(table);
        QSignalSpy announced(&table, &SheetTableModel::dataChanged);
        QSignalSpy sheetChanged(&table, &SheetTableModel::sheetChanged);

        GetParam().change(model);

        const std::set<Cell> changed = ChangedCells(table, before);
        // Announcements and real text changes must match exactly: a cell announced without a
        // change, or changed without an announcement, fails.
        EXPECT_EQ(AnnouncedCells(announced), changed);
        // With `changesCells` false, `changed` is empty, so the line above also demands that
        // nothing at all is announced.
        EXPECT_EQ(!changed.empty(), GetParam().changesCells);
        EXPECT_GE(sheetChanged.count(), 1); // the totals follow every recalculation
    });
}

// Each case's name becomes the test's name through CaseName; an empty `{}` prepare is skipped by
// WithFilledSheet.
INSTANTIATE_TEST_SUITE_P(
    SheetTableModel, RecalculationTest,
    ::testing::Values(
        RecalculationCase{"AFifthDigitOfTheRoof",
                          {},
                          [](MainFormModel& m) { m.SetDimensionText(DimensionId::RoofL, "18005"); },
                          true},
        RecalculationCase{"ADigitTypedIntoAPartWithoutMaterials",
                          {},
                          [](MainFormModel& m) { m.SetDimensionText(DimensionId::TailGateL, "9"); },
                          false},
        RecalculationCase{"TheSameLengthAgain",
                          {},
                          [](MainFormModel& m) { m.SetDimensionText(DimensionId::RoofL, "1800"); },
                          false},
        RecalculationCase{"AnotherMaterial",
                          {},
                          [](MainFormModel& m) { testhelpers::Choose(m, SelectorId::RoofHeat, "СН 3008"); },
                          true},
        RecalculationCase{
            "AnOptionTicked", {}, [](MainFormModel& m) { m.SetOption(OptionId::Torpeda, true); }, true},
        RecalculationCase{"FewerDoors", {}, [](MainFormModel& m) { m.SetNumDoors(2); }, true},
        RecalculationCase{"EverythingCleared", {}, [](MainFormModel& m) { m.ClearInputs(); }, true},
        RecalculationCase{"WhileAPriceRowIsInEdit", PriceInEdit,
                          [](MainFormModel& m) { m.SetDimensionText(DimensionId::RoofL, "18005"); }, true}),
    testsupport::CaseName{});

struct WholeRowCase {
    const char* name;
    Change prepare; // before the adapter is watched; may be empty
    Change change;
    // The row expected to be announced as one range, from column 0 to the last column.
    int row;
};

class WholeRowTest : public ::testing::TestWithParam<WholeRowCase> {};

TEST_P(WholeRowTest, NamesTheRowAsOneRange) {
    WithFilledSheet(GetParam().prepare, [](MainFormModel& model, SheetTableModel& table) {
        QSignalSpy announced(&table, &SheetTableModel::dataChanged);

        GetParam().change(model, table);

        const QModelIndex first = table.index(GetParam().row, 0);
        const QModelIndex last = table.index(GetParam().row, SheetTableModel::ColumnCount - 1);
        bool named = false;
        // `named` turns true once any announcement spans exactly the whole row; other
        // announcements beside it are allowed.
        for (const QList<QVariant>& signal : announced)
            named = named ||
                    (signal.at(0).value<QModelIndex>() == first && signal.at(1).value<QModelIndex>() == last);
        EXPECT_TRUE(named) << announced.count() << " announcements";
    });
}

// ThePriceRowPosted uses PriceInEdit as its prepare, so the edit already exists before the spy
// watches and only the posting is observed.
INSTANTIATE_TEST_SUITE_P(
    SheetTableModel, WholeRowTest,
    ::testing::Values(WholeRowCase{"APriceSetThroughTheGrid", {}, PriceInEdit, 4},
                      WholeRowCase{"ThePriceRowPosted", PriceInEdit,
                                   [](MainFormModel& m, SheetTableModel&) { m.PostPendingEdit(); }, 4},
                      WholeRowCase{"APriceDeleted",
                                   [](MainFormModel& m, SheetTableModel&) { m.Sheet().MoveTo(0); },
                                   [](MainFormModel& m, SheetTableModel&) {
                                       // The price is deleted on the row made current by MoveTo(0)
                                       // in prepare; the call must succeed, and row 0 must be
                                       // named whole.
                                       EXPECT_TRUE(m.DeletePrice(calc::Field::PriceN));
                                   },
                                   0}),
    testsupport::CaseName{});

} // namespace
