// The calculation sheet: seeding, the edit cycle with its hooks, the cursor, and the view switch that
// keeps the grid quiet during walks.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/catalog.h"
#include "calc/sheet.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::DsMaterial;
using calc::Field;
using calc::MaterialCatalog;

// Records each SheetObserver call as a string in arrival order, so tests can compare the exact
// sequence; Count counts the entries equal to the text given, e.g. "all".
class RecordingObserver : public calc::SheetObserver {
  public:
    void RowChanged(int row) override { events.push_back("row " + std::to_string(row)); }
    void AllRowsChanged() override { events.push_back("all"); }
    void CurrentRowChanged(int row) override { events.push_back("current " + std::to_string(row)); }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events)
            n += e == what;
        return n;
    }
    std::vector<std::string> events;
};

class Sheet : public ::testing::Test {
  protected:
    // Hooks are installed after SeedSheet. Each one logs its name with the current row, and
    // BeforePost and AfterPost also log an extra line when the state is not Edit or not Browse, so
    // a wrong state shows up in any comparison of log.
    Sheet() {
        ds.SeedSheet();
        ds.BeforeEdit = [this](DsMaterial& s) { log.push_back("BeforeEdit " + std::to_string(s.RecNo())); };
        ds.BeforePost = [this](DsMaterial& s) {
            log.push_back("BeforePost " + std::to_string(s.RecNo()));
            if (s.GetState() != DsMaterial::State::Edit)
                log.push_back("BeforePost outside edit");
        };
        ds.AfterPost = [this](DsMaterial& s) {
            log.push_back("AfterPost " + std::to_string(s.RecNo()));
            if (s.GetState() != DsMaterial::State::Browse)
                log.push_back("AfterPost still in edit");
        };
    }
    DsMaterial ds;
    std::vector<std::string> log;
};

// Row i matches MaterialCatalog[i] in name, size text and id, and every numeric field tests false,
// i.e. is empty, until an edit writes it.
TEST_F(Sheet, SeedingGivesOneRowPerMaterialWithOnlyNameSizeAndId) {
    ASSERT_EQ(ds.RecordCount(), 18);
    for (int i = 0; i < ds.RecordCount(); ++i) {
        const calc::SheetRow& row = ds.Row(i);
        const calc::MaterialRecord& m = MaterialCatalog[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.Name, m.name);
        EXPECT_EQ(row.Size, m.sizeText);
        EXPECT_EQ(row.Id, m.id);
        EXPECT_FALSE(row.AmountS || row.AmountN || row.PriceS || row.PriceN || row.Summa || row.Weight)
            << "row " << i;
    }
    EXPECT_TRUE(log.empty()) << "seeding ran a hook";
}

// Writes during an edit go to CurrentBuffer and reach Row(3) only at Post. The hooks run in the
// order BeforeEdit, BeforePost, AfterPost, with the state Edit in BeforePost and Browse in
// AfterPost.
TEST_F(Sheet, EditAndPostRunTheHooksInOrderAndStoreTheRow) {
    ds.MoveTo(3);
    ds.Edit();
    ds.SetFloat(Field::PriceS, 12.5);
    EXPECT_FALSE(ds.Row(3).PriceS) << "the stored row changed before the post";
    EXPECT_EQ(ds.CurrentBuffer().PriceS, 12.5);
    ds.Post();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit 3", "BeforePost 3", "AfterPost 3"}));
    EXPECT_EQ(ds.Row(3).PriceS, 12.5);
    EXPECT_EQ(ds.GetState(), DsMaterial::State::Browse);
}

// The state is still Edit while BeforePost runs, so the hook can write fields, and what it writes
// is stored by the same Post.
TEST_F(Sheet, WhatTheBeforePostHookWritesIsStored) {
    ds.BeforePost = [](DsMaterial& s) { s.SetFloat(Field::Summa, 99); };
    ds.MoveTo(0);
    ds.Edit();
    ds.SetFloat(Field::PriceS, 1);
    ds.Post();
    EXPECT_EQ(ds.Row(0).Summa, 99.0);
}

// A Post with no open edit runs no hook and tells no observer.
TEST_F(Sheet, PostInBrowseDoesNothing) {
    RecordingObserver observer;
    ds.AddObserver(&observer);
    ds.Post();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(observer.events.empty());
}

// A second Edit on the row already in edit neither runs BeforeEdit again nor reloads the buffer,
// so the 5 written before survives.
TEST_F(Sheet, EditOfARowAlreadyInEditKeepsItsChanges) {
    ds.MoveTo(2);
    ds.Edit();
    ds.SetFloat(Field::PriceN, 5);
    ds.Edit();
    EXPECT_EQ(ds.CurrentBuffer().PriceN, 5.0);
    EXPECT_EQ(log, std::vector<std::string>{"BeforeEdit 2"});
}

// Cancel throws the buffer away without the post hooks, and the stored row keeps its empty PriceN.
TEST_F(Sheet, CancelDropsTheChanges) {
    ds.MoveTo(5);
    ds.Edit();
    ds.SetFloat(Field::PriceN, 5);
    ds.Cancel();
    EXPECT_FALSE(ds.Row(5).PriceN);
    EXPECT_EQ(ds.GetState(), DsMaterial::State::Browse);
    EXPECT_EQ(log, std::vector<std::string>{"BeforeEdit 5"});
}

// The buffer starts as a copy of the stored row, so AsText shows the stored size before anything
// is written.
TEST_F(Sheet, TheOpenRowShowsItsTextsAndOnlyAPostStoresThem) {
    const calc::MaterialRecord& m = MaterialCatalog[3];
    ds.MoveTo(3);
    ds.Edit();
    EXPECT_EQ(ds.CurrentBuffer().Name, m.name);
    EXPECT_EQ(ds.AsText(Field::Size), m.sizeText);
    ds.SetText(Field::Name, "Новое имя");
    EXPECT_EQ(ds.CurrentBuffer().Name, "Новое имя");
    EXPECT_EQ(ds.Row(3).Name, m.name) << "the stored row changed before the post";
    ds.Post();
    EXPECT_EQ(ds.Row(3).Name, "Новое имя");
    EXPECT_EQ(ds.Row(3).Size, m.sizeText);
}

// The texts an edit changed or showed belong to its row only: the next edits, posted or cancelled,
// neither carry them over nor lose their own.
TEST_F(Sheet, EachEditKeepsItsOwnRowsTexts) {
    ds.MoveTo(3);
    ds.Edit();
    ds.SetText(Field::Name, "Новое имя");
    ds.Post();

    // The name posted for row 3 must not carry over into row 4's buffer.
    ds.MoveTo(4);
    ds.Edit();
    ds.SetFloat(Field::PriceS, 2);
    ds.Post();
    EXPECT_EQ(ds.Row(4).Name, MaterialCatalog[4].name);
    EXPECT_EQ(ds.Row(4).Size, MaterialCatalog[4].sizeText);

    ds.MoveTo(5);
    ds.Edit();
    // SetEmpty makes the field null in the buffer only; after Cancel, the next Edit reloads the
    // stored name.
    ds.SetEmpty(Field::Name);
    EXPECT_TRUE(ds.IsNull(Field::Name));
    ds.Cancel();
    EXPECT_EQ(ds.Row(5).Name, MaterialCatalog[5].name);
    ds.Edit();
    EXPECT_EQ(ds.CurrentBuffer().Name, MaterialCatalog[5].name) << "a cancelled text came back";
    EXPECT_FALSE(ds.IsNull(Field::Name));
    ds.SetFloat(Field::PriceN, 3);
    ds.Post();
    EXPECT_EQ(ds.Row(5).Name, MaterialCatalog[5].name);
    EXPECT_EQ(ds.Row(5).PriceN, 3.0);
}

// StoredSum adds the stored rows only: rows 2 and 7 hold 20 and 70, giving 90, and the 1000 in the
// open buffer is left out. Cancel reloads the buffer's 70. A text field such as Name cannot be
// summed and throws std::invalid_argument.
TEST_F(Sheet, TheStoredSumLeavesOutAnOpenEditAndCancelPutsTheRowBack) {
    for (int row : {2, 7}) {
        ds.MoveTo(row);
        ds.Edit();
        ds.SetFloat(Field::Summa, row * 10.0);
        ds.Post();
    }
    ds.MoveTo(7);
    ds.Edit();
    ds.SetFloat(Field::Summa, 1000);
    ds.SetEmpty(Field::PriceS);
    EXPECT_EQ(ds.StoredSum(Field::Summa), 90.0) << "the open row counted before its post";
    EXPECT_EQ(ds.Row(7).Summa, 70.0);
    EXPECT_EQ(ds.CurrentBuffer().Summa, 1000.0);
    ds.Cancel();
    EXPECT_EQ(ds.Row(7).Summa, 70.0);
    EXPECT_EQ(ds.CurrentBuffer().Summa, 70.0) << "a cancelled number stayed in the row";
    EXPECT_EQ(ds.StoredSum(Field::Summa), 90.0);
    EXPECT_THROW(ds.StoredSum(Field::Name), std::invalid_argument);
}

// Writes outside an edit throw std::logic_error and leave the stored row as it was.
TEST_F(Sheet, FieldsCannotBeWrittenOutsideAnEdit) {
    ds.MoveTo(0);
    EXPECT_THROW(ds.SetFloat(Field::PriceS, 1), std::logic_error);
    EXPECT_THROW(ds.SetEmpty(Field::PriceS), std::logic_error);
    EXPECT_FALSE(ds.Row(0).PriceS);
}

// An empty numeric field is null, reads as 0.0 and shows as "". A stored 0 is a number and differs
// from empty, and only SetEmpty makes the field empty again.
TEST_F(Sheet, EmptyNumbersReadAsZeroAndWritingEmptyClears) {
    ds.MoveTo(1);
    EXPECT_TRUE(ds.IsNull(Field::AmountS));
    EXPECT_EQ(ds.AsFloat(Field::AmountS), 0.0);
    EXPECT_EQ(ds.AsText(Field::AmountS), "");
    ds.Edit();
    ds.SetFloat(Field::AmountS, 0);
    ds.Post();
    EXPECT_EQ(ds.Row(1).AmountS, 0.0) << "0 is a number, not an empty field";
    ds.Edit();
    ds.SetEmpty(Field::AmountS);
    ds.Post();
    EXPECT_FALSE(ds.Row(1).AmountS);
}

// Eof turns true on the Next after the last row, the cursor stays on row 17, and all 18 rows are
// visited from 0 in order.
TEST_F(Sheet, WalkEndsAfterTheLastRowAndLeavesItCurrent) {
    int visited = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        EXPECT_EQ(ds.RecNo(), visited++);
    EXPECT_EQ(visited, 18);
    EXPECT_EQ(ds.RecNo(), 17);
}

TEST(EmptySheet, IsAtItsEndAtOnce) {
    // An unseeded sheet has no rows: First puts it at its end with RecNo -1, and Edit throws
    // because there is no row to edit.
    DsMaterial ds;
    ds.First();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_THROW(ds.Edit(), std::logic_error);
}

// Every move of the cursor completes an open edit: a changed row is posted, an unchanged one cancelled.
struct MoveCase {
    const char* name;
    // The cursor operation under test; a std::function lets the table list it as a lambda.
    std::function<void(DsMaterial&)> move;
};

// Reuses the Sheet fixture's seeded rows and logging hooks, with a MoveCase as the parameter.
class CursorMove : public Sheet, public ::testing::WithParamInterface<MoveCase> {};

// With a changed row, each move posts it with the full hook sequence before moving and leaves the
// sheet in Browse.
TEST_P(CursorMove, PostsAChangedRow) {
    ds.MoveTo(4);
    ds.Edit();
    ds.SetFloat(Field::PriceS, 7);
    GetParam().move(ds);
    EXPECT_EQ(ds.Row(4).PriceS, 7.0);
    EXPECT_EQ(ds.GetState(), DsMaterial::State::Browse);
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit 4", "BeforePost 4", "AfterPost 4"}));
}

// With nothing written since Edit, each move cancels, so only BeforeEdit appears in the log.
TEST_P(CursorMove, CancelsAnUnchangedRow) {
    ds.MoveTo(4);
    ds.Edit();
    GetParam().move(ds);
    EXPECT_EQ(ds.GetState(), DsMaterial::State::Browse);
    EXPECT_EQ(log, std::vector<std::string>{"BeforeEdit 4"});
}

// CheckBrowseMode does not move the cursor, but it completes an open edit in the same way as the
// moves do.
INSTANTIATE_TEST_SUITE_P(
    Sheet, CursorMove,
    ::testing::Values(MoveCase{"First", [](DsMaterial& d) { d.First(); }},
                      MoveCase{"Next", [](DsMaterial& d) { d.Next(); }},
                      MoveCase{"MoveTo", [](DsMaterial& d) { d.MoveTo(9); }},
                      MoveCase{"LocateMaterialRow",
                               [](DsMaterial& d) { d.LocateMaterialRow(&MaterialCatalog[0]); }},
                      MoveCase{"GotoBookmark", [](DsMaterial& d) { d.GotoBookmark(11); }},
                      MoveCase{"CheckBrowseMode", [](DsMaterial& d) { d.CheckBrowseMode(); }}),
    testsupport::CaseName{});

// Catalog ids are 1-based, so the material with id m.id is found at row m.id - 1, and the row's Id
// field reads back as m.id.
TEST_F(Sheet, LocateMaterialRowFindsTheRowById) {
    for (const calc::MaterialRecord& m : MaterialCatalog) {
        ds.MoveTo(0);
        ASSERT_TRUE(ds.LocateMaterialRow(&m));
        EXPECT_EQ(ds.RecNo(), m.id - 1);
        EXPECT_EQ(ds.AsFloat(Field::Id), m.id);
    }
}

// Neither a null material nor an id that no row holds is found, and a failed search leaves the
// cursor on row 6.
TEST_F(Sheet, LocateMaterialRowWithoutAMatchLeavesTheCursor) {
    ds.MoveTo(6);
    EXPECT_FALSE(ds.LocateMaterialRow(nullptr));
    EXPECT_EQ(ds.RecNo(), 6);
    calc::MaterialRecord unknown = MaterialCatalog[0];
    unknown.id = 99;
    EXPECT_FALSE(ds.LocateMaterialRow(&unknown));
    EXPECT_EQ(ds.RecNo(), 6);
}

// The search compares the id stored in each row, not the row's position: once row 6's Id is
// emptied, id 7 is no longer found, while a material with id 0 finds row 6, because the empty
// field reads as 0.
TEST_F(Sheet, LocateMaterialRowGoesByTheIdTheRowHolds) {
    ds.MoveTo(6);
    ds.Edit();
    ds.SetEmpty(Field::Id);
    ds.Post();
    ds.MoveTo(0);
    EXPECT_FALSE(ds.LocateMaterialRow(&MaterialCatalog[6])) << "row 6 no longer holds id 7";
    EXPECT_EQ(ds.RecNo(), 0);
    calc::MaterialRecord idZero = MaterialCatalog[6];
    idZero.id = 0;
    ASSERT_TRUE(ds.LocateMaterialRow(&idZero));
    EXPECT_EQ(ds.RecNo(), 6);
}

// The bookmark brings back the row it was taken on after a walk has left the cursor at the end,
// and Eof is false again.
TEST_F(Sheet, BookmarkBringsTheCursorBack) {
    ds.MoveTo(8);
    const auto mark = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.RecNo(), 8);
    EXPECT_FALSE(ds.Eof());
}

// MoveTo(2) gives "current 2" and Post gives "row 2", while Edit and SetFloat give nothing. After
// RemoveObserver, a move adds no event.
TEST_F(Sheet, ObserversHearPostsAndMovesWhileTheViewIsOn) {
    RecordingObserver observer;
    ds.AddObserver(&observer);
    ds.MoveTo(2);
    ds.Edit();
    ds.SetFloat(Field::PriceN, 3);
    ds.Post();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"current 2", "row 2"}));
    ds.RemoveObserver(&observer);
    ds.MoveTo(3);
    EXPECT_EQ(observer.events.size(), 2u);
}

// With the view off, a full walk with a post on every row tells the observer nothing. Turning it
// back on gives one "all" and no per-row events, and turning it on when it is already on gives
// nothing more.
TEST_F(Sheet, ViewOffSilencesObserversUntilOneRedrawWhenBackOn) {
    RecordingObserver observer;
    ds.AddObserver(&observer);
    ds.SetViewEnabled(false);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.SetFloat(Field::Weight, 1);
        ds.Post();
    }
    EXPECT_TRUE(observer.events.empty());
    ds.SetViewEnabled(true);
    EXPECT_EQ(observer.Count("all"), 1);
    EXPECT_EQ(observer.Count("row 0"), 0);
    ds.SetViewEnabled(true); // already on: nothing to redraw
    EXPECT_EQ(observer.Count("all"), 1);
}

TEST_F(Sheet, NestedSuspensionsKeepTheViewOffUntilTheOuterEnds) {
    RecordingObserver observer;
    ds.AddObserver(&observer);
    {
        // Each ViewSuspension turns the view off and reports through WasEnabled whether the view
        // was on when it started. The inner one sees false, so only the outer one's end turns the
        // view back on and redraws once.
        calc::ViewSuspension outer(ds);
        {
            calc::ViewSuspension inner(ds);
            EXPECT_FALSE(inner.WasEnabled());
        }
        EXPECT_FALSE(ds.ViewEnabled());
        ds.MoveTo(1);
    }
    EXPECT_TRUE(ds.ViewEnabled());
    EXPECT_EQ(observer.Count("all"), 1);
}

TEST_F(Sheet, SuspensionStartedWithTheViewOffLeavesItOff) {
    ds.SetViewEnabled(false);
    { calc::ViewSuspension walk(ds); }
    EXPECT_FALSE(ds.ViewEnabled());
}

TEST_F(Sheet, SuspensionGivesTheViewBackWhenTheWalkThrows) {
    try {
        // The suspension's destructor runs during stack unwinding, so the view is turned back on
        // even when the walk throws.
        calc::ViewSuspension walk(ds);
        throw std::runtime_error("walk failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(ds.ViewEnabled());
}

} // namespace
