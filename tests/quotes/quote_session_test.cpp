// The quote session: saving what the window shows (a new quote, the same quote again, a new quote of
// the same car), opening, a new calculation and deleting, and what it tells the windows.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "model/shop_lists.h"
#include "quotes/quote_session.h"
#include "storage/form_storage.h"
#include "support/files.h"
#include "support/model_helpers.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"

namespace {

using calc::DimensionId;
using quotes::QuoteSession;

// Like the reuse fixture, but SetUp does not create the book's folder. The first save works
// without it; tests that write files themselves create it first. m_folder must still be declared
// before m_session, whose initializer calls Folder().
class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        testhelpers::OpenEmpty(m_model);
        m_session.SetToday([] { return QDate(2026, 12, 13); });
    }
    QString Folder() const { return m_folder.path() + QStringLiteral("/Расчёты"); }
    // Only the customer and car are set. The number stays empty, so saving a new calculation is
    // given the next number.
    static storage::QuoteHeader Details(const QString& customer, const QString& car) {
        storage::QuoteHeader details;
        details.customer = customer;
        details.car = car;
        return details;
    }
    // Quote files of the book's folder as storage lists them.
    QStringList Files() const { return storage::QuoteFiles(Folder()); }
    // Why a file of the book cannot be moved to the trash here; empty when it can.
    QString NoTrash() const {
        // The probe is written into the book's folder itself, so the check is made where the
        // quotes are.
        QDir().mkpath(Folder());
        QFile probe(Folder() + QStringLiteral("/probe.txt"));
        if (!probe.open(QIODevice::WriteOnly))
            return probe.errorString();
        probe.close();
        // An empty string means the probe went to the trash, so Delete can be tested.
        return probe.moveToTrash() ? QString() : probe.errorString();
    }

    QTemporaryDir m_cache;
    // Set for the fixture's lifetime, before the session is built.
    testsupport::ScopedEnv m_cacheHome{"XDG_CACHE_HOME", m_cache.path().toUtf8()};
    QTemporaryDir m_folder;
    model::MainFormModel m_model;
    QuoteSession m_session{m_model, Folder()};
};

TEST_F(Session, ANewCalculationIsSavedAsTheNextQuoteAndListedAtOnce) {
    // A typed dimension makes the new calculation work to lose.
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    EXPECT_TRUE(m_session.UnsavedWork());
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    // aboutToTake lets a window post a price edit still in progress before the save reads the
    // values.
    QSignalSpy taken(&m_session, &QuoteSession::aboutToTake);
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    EXPECT_EQ(taken.count(), 1) << "a price still being typed is taken first";
    // At least one signal: a save may change state more than once.
    EXPECT_GE(state.count(), 1);
    ASSERT_TRUE(m_session.Quote().has_value());
    // The folder held no quotes, so this is the first number, ending in 001.
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-001"));
    EXPECT_EQ(m_session.Quote()->header.date, QDate(2026, 12, 13));
    EXPECT_EQ(m_session.QuoteName(), QStringLiteral("№ 2026-001"));
    EXPECT_FALSE(m_session.UnsavedWork());
    // The file is named "<number> <customer> - <car>.raschet".
    EXPECT_EQ(QFileInfo(m_session.Quote()->file).fileName(),
              QStringLiteral("2026-001 Иванов - Лада Веста.raschet"));
    // The saved quote is in the index at once, with no new read of the folder.
    ASSERT_NE(m_session.Index().Find(m_session.Quote()->file), nullptr)
        << "listed without looking at the folder";
    EXPECT_EQ(m_session.Index().Find(m_session.Quote()->file)->Header().customer, QStringLiteral("Иванов"));
}

// The save dialog's completions come from what the session knows of the book: learnt once, then
// following each save of this seat and each quote of another seat the index reads, as a fresh learn
// of the whole book would know them.
TEST_F(Session, WhatItKnowsFollowsTheBook) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов Иван"), QStringLiteral("Лада Веста")));
    // Held as a reference across the saves below; the test checks that the same object keeps up.
    const quotes::KnownDetails& known = m_session.Known();
    EXPECT_EQ(known.CustomerNames(), QStringList{QStringLiteral("Иванов Иван")});
    m_model.NewCalculation();
    m_model.SetDimensionText(DimensionId::RoofL, "1600");
    m_session.Save(Details(QStringLiteral("Петров Петр"), QStringLiteral("Нива")));
    // Written straight into the folder, as another seat's save would be, not through this session.
    testsupport::SampleCar other; // saved by another seat
    other.number = QStringLiteral("2026-050");
    other.customer = QStringLiteral("Сидорова Анна");
    other.car = QStringLiteral("Kia Rio");
    testsupport::WriteSampleQuote(Folder(), other);
    // Look::Always makes the index look at the folder, so it reads the quote this session did not
    // save.
    m_session.Index().Refresh(quotes::QuoteIndex::Look::Always);
    m_session.Index().WaitUntilRead();
    // A fresh KnownDetails over the same index is the reference the session's copy must equal.
    const quotes::KnownDetails fresh(m_session.Index());
    EXPECT_EQ(&m_session.Known(), &known) << "learnt once";
    EXPECT_EQ(known.CustomerNames(), fresh.CustomerNames());
    EXPECT_EQ(known.CarNames(), fresh.CarNames());
    // Completions for an empty prefix must match too, not only the name lists.
    EXPECT_EQ(known.CustomerCompletions({}), fresh.CustomerCompletions({}));
    EXPECT_TRUE(known.CustomerNames().contains(QStringLiteral("Сидорова Анна")));
}

TEST_F(Session, SavingAnOpenedQuoteUpdatesItUnderItsNumberAndName) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    // Kept to check that the old name is gone after the renaming save.
    const QString first = m_session.Quote()->file;
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    EXPECT_TRUE(m_session.QuoteChanged());
    // Same quote saved with a different car: same number, new file name.
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Гранта")));
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-001"));
    EXPECT_EQ(QFileInfo(m_session.Quote()->file).fileName(),
              QStringLiteral("2026-001 Иванов - Лада Гранта.raschet"));
    EXPECT_FALSE(QFileInfo::exists(first)) << "renamed with its details";
    // Exactly one file remains: the renamed one, not a copy.
    EXPECT_EQ(Files(), QStringList{m_session.Quote()->file});
    // The stored input is read back by its form property key.
    EXPECT_EQ(storage::ReadQuote(m_session.Quote()->file).values.at("EdRoofW.Text"), "1100");
    EXPECT_EQ(m_session.Index().Entries().size(), 1u);
    // The index drops the old path rather than keeping a stale entry.
    EXPECT_EQ(m_session.Index().Find(first), nullptr);
}

TEST_F(Session, SaveAsNewGivesTheSameCarANewNumberAndLeavesTheFirstAsItWas) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    const QString first = m_session.Quote()->file;
    // The first file's bytes, to check that SaveAsNew leaves it byte for byte.
    const QByteArray firstBytes = testsupport::ReadAll(first);
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    // SaveAsNew takes the next number even though the car is the same.
    m_session.SaveAsNew(Details(QStringLiteral("Петров"), QStringLiteral("Лада Веста")));
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-002"));
    EXPECT_EQ(m_session.Quote()->header.customer, QStringLiteral("Петров"));
    EXPECT_NE(m_session.Quote()->file, first);
    EXPECT_EQ(testsupport::ReadAll(first), firstBytes);
    EXPECT_EQ(Files().size(), 2);
    EXPECT_EQ(m_session.Index().Entries().size(), 2u);
}

TEST_F(Session, OpeningTellsWhenTheTotalsDifferAndShowsOnlyWhenAsked) {
    QDir().mkpath(Folder());
    const QString file = testsupport::WriteSampleQuote(Folder());
    // The roof width in the raw file is changed from 1200 to 120 but its recorded totals are left
    // as they were, so they no longer match the inputs.
    testsupport::WriteAll(file, testsupport::ReadAll(file).replace("EdRoofW.Text=1200", "EdRoofW.Text=120"));
    const QByteArray bytes = testsupport::ReadAll(file);
    // Read only reports the mismatch and shows nothing.
    const QuoteSession::Opening opening = m_session.Read(file);
    ASSERT_TRUE(opening.totalsDiffer.has_value());
    EXPECT_FALSE(m_session.Quote().has_value()) << "nothing shown yet";
    QSignalSpy replaced(&m_session, &QuoteSession::shownReplaced);
    m_session.Show(opening);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(m_session.Quote()->file, file);
    // The file's own input is shown as it stands, not corrected.
    EXPECT_EQ(m_model.Inputs().Dimension(DimensionId::RoofW), "120");
    // Neither reading nor showing rewrote the file.
    EXPECT_EQ(testsupport::ReadAll(file), bytes);
}

TEST_F(Session, AQuoteThatCannotBeReadIsNotShown) {
    QDir().mkpath(Folder());
    // A file that does not exist throws.
    EXPECT_THROW(m_session.Read(Folder() + QStringLiteral("/нет.raschet")), storage::StorageError);
    const QString file = Folder() + QStringLiteral("/x.raschet");
    // A file holding only a format version throws as well.
    testsupport::WriteAll(file, "[Quote]\nFormatVersion=1\n");
    EXPECT_THROW(m_session.Read(file), storage::StorageError);
    EXPECT_FALSE(m_session.Quote().has_value());
}

TEST_F(Session, DeletingTheShownQuoteLeavesItShownAsNotSaved) {
    QTemporaryDir data;
    // Under XDG the trash lives below XDG_DATA_HOME, so the deleted file goes to a temporary
    // trash.
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    const QString file = m_session.Quote()->file;
    // Delete moves to the trash, so the test is skipped where the probe cannot be trashed.
    if (const QString none = NoTrash(); !none.isEmpty())
        GTEST_SKIP() << "no recycle bin here (Wine has none): " << none.toStdString();
    m_session.Delete(file);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(m_session.Quote().has_value());
    // The shown calculation loses its quote but keeps its inputs, so it becomes unsaved work.
    EXPECT_TRUE(m_session.UnsavedWork()) << "the car is still shown";
    // The index drops the deleted quote at once.
    EXPECT_TRUE(m_session.Index().Entries().empty());
}

// A settings file opened as a quote is no quote of the book: saved, it becomes the book's next quote,
// and the settings file stays where it is as it was.
TEST_F(Session, ASettingsFileShownAndSavedBecomesTheBooksNextQuote) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    // The settings file lies in the temporary dir's root, outside the book's folder.
    const QString settings = m_folder.path() + QStringLiteral("/старые настройки.ini");
    // FormStorage writes the form's current values in settings form, the file being opened below.
    storage::FormStorage(settings).Store(m_model.ValuesNow());
    const QByteArray bytes = testsupport::ReadAll(settings);
    m_session.Show(m_session.Read(settings));
    ASSERT_TRUE(m_session.Quote().has_value());
    // The file has no quote header, so the shown "quote" is not one of the book's.
    ASSERT_FALSE(m_session.Quote()->header.present);
    // With no number, the shown name is the file name in guillemets.
    EXPECT_EQ(m_session.QuoteName(), QStringLiteral("«старые настройки.ini»"));
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    // Saving gives it the book's first number in the book's folder, not a rewrite of the settings
    // file.
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    EXPECT_EQ(testsupport::ReadAll(settings), bytes);
    ASSERT_EQ(Files().size(), 1);
    EXPECT_EQ(m_session.Quote()->file, Files().first());
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-001"));
    EXPECT_EQ(storage::ReadQuote(Files().first()).values.at("EdRoofW.Text"), "1100");
    // Hidden files are listed too, so no temporary or side file written beside the settings file
    // goes unnoticed.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(settings).fileName()})
        << "nothing written beside the settings file";
}

// Deleting another quote of the book leaves the shown one shown as that quote: the next save saves it
// again, under its number, and makes no other.
TEST_F(Session, DeletingAnotherQuoteKeepsTheShownOne) {
    QTemporaryDir data;
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    // The first quote gets the first number.
    m_session.Save(Details(QStringLiteral("Петров"), QStringLiteral("Нива")));
    const QString other = m_session.Quote()->file;
    // SaveAsNew makes the second quote, with the next number, and shows it.
    m_session.SaveAsNew(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    const QString shown = m_session.Quote()->file;
    ASSERT_EQ(Files().size(), 2);
    if (const QString none = NoTrash(); !none.isEmpty())
        GTEST_SKIP() << "no recycle bin here (Wine has none): " << none.toStdString();
    m_session.Delete(other);
    EXPECT_FALSE(QFileInfo::exists(other));
    ASSERT_TRUE(m_session.Quote().has_value());
    EXPECT_EQ(m_session.Quote()->file, shown);
    // Deleting another quote leaves the shown quote saved and unchanged.
    EXPECT_FALSE(m_session.UnsavedWork());
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    // The save overwrote the shown file under its own number; no third file appeared.
    EXPECT_EQ(Files(), QStringList{shown});
    EXPECT_EQ(m_session.Quote()->header.number, QStringLiteral("2026-002"));
    EXPECT_EQ(storage::ReadQuote(shown).values.at("EdRoofW.Text"), "1100");
}

TEST_F(Session, ANewCalculationReplacesWhatIsShown) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    QSignalSpy replaced(&m_session, &QuoteSession::shownReplaced);
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    m_session.NewCalculation();
    // One replacement and one state change, even though both the quote and the unsaved state
    // change.
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(state.count(), 1);
    EXPECT_FALSE(m_session.Quote().has_value());
    // A fresh new calculation is not work to lose.
    EXPECT_FALSE(m_session.UnsavedWork());
}

TEST_F(Session, TellsAChangeOfTheChangedStateOnce) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    // Counting starts after the save, with the quote unchanged.
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    // Two edits in a row: only the first moves the quote from unchanged to changed, so one signal.
    m_model.SetDimensionText(DimensionId::RoofW, "9");
    m_session.NoteChange();
    m_model.SetDimensionText(DimensionId::RoofW, "90");
    m_session.NoteChange();
    EXPECT_EQ(state.count(), 1);
    // The width was never set before the save, and blanks count as empty, so this brings the quote
    // back as saved and signals again.
    m_model.SetDimensionText(DimensionId::RoofW, "     ");
    m_session.NoteChange();
    EXPECT_EQ(state.count(), 2) << "back as it was saved";
}

} // namespace

namespace {

// 4 × 1500 = 6000 and 1.5 × 1234.56 = 1851.84, so 7851.84 of works.
calc::QuoteWorks TwoWorks() {
    calc::QuoteWorks works;
    works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500}, {"Работа мастера", "ч", 1.5, 1234.56}};
    // The discount is 10 % of the works only: 785.184, kept as 785.18.
    works.discount = {10, calc::DiscountBase::Works};
    return works;
}

// The works and the discount belong to the quote shown: a change marks it changed, saving (again or as
// new) writes them with their totals, opening shows them, a new calculation has none.
TEST_F(Session, WorksAndTheDiscountAreTheQuotesOwn) {
    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    const QString first = m_session.Quote()->file;
    QSignalSpy works(&m_session, &QuoteSession::worksChanged);
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    m_session.SetWorks(TwoWorks());
    // Setting works signals once for the works and once for the state.
    EXPECT_EQ(works.count(), 1);
    EXPECT_EQ(state.count(), 1);
    EXPECT_TRUE(m_session.QuoteChanged());
    EXPECT_EQ(m_session.Totals().toPay, 7066.66); // no material priced: 6000 + 1851.84 − 785.18

    m_session.Save(m_session.DetailsToSave());
    EXPECT_FALSE(m_session.QuoteChanged());
    const storage::Quote saved = storage::ReadQuote(first);
    // A quote with works is written as format 2.
    EXPECT_EQ(saved.header.formatVersion, 2);
    EXPECT_EQ(saved.works, TwoWorks());
    // The totals are recorded as text with two decimals.
    EXPECT_EQ(saved.header.totalWorks, QStringLiteral("7851.84"));
    EXPECT_EQ(saved.header.totalDiscount, QStringLiteral("785.18"));
    EXPECT_EQ(saved.header.totalToPay, QStringLiteral("7066.66"));
    // The header the session holds after saving equals the file's, totals included.
    EXPECT_EQ(m_session.Quote()->header, saved.header);
    // The index reads the file it was just given as a good quote.
    EXPECT_EQ(m_session.Index().Find(first)->condition, quotes::QuoteEntry::Condition::Good);

    // Another customer's quote of the same job keeps the works.
    m_session.SaveAsNew(Details(QStringLiteral("Петров"), QStringLiteral("Лада Веста")));
    // The new quote carries the works over unchanged.
    EXPECT_EQ(storage::ReadQuote(m_session.Quote()->file).works, TwoWorks());

    m_session.NewCalculation();
    EXPECT_TRUE(m_session.Works().Empty());
    EXPECT_FALSE(m_session.UnsavedWork());
    // Opening the first quote again shows its saved works, unchanged.
    m_session.Show(m_session.Read(first));
    EXPECT_EQ(m_session.Works(), TwoWorks());
    EXPECT_FALSE(m_session.QuoteChanged());

    // Back to materials alone: the quote is format 1 again, as an older program reads it.
    m_session.SetWorks({});
    EXPECT_TRUE(m_session.QuoteChanged());
    m_session.Save(m_session.DetailsToSave());
    // Without works the quote is written as format 1, with no totals and no works section.
    EXPECT_EQ(storage::ReadQuote(first).header.formatVersion, 1);
    EXPECT_TRUE(m_session.Quote()->header.totalToPay.isEmpty());
    EXPECT_FALSE(testsupport::ReadAll(first).contains("[Works]"));
}

// What is shown is what a saved file gives back, so that a quote's recorded totals are its file's.
TEST_F(Session, WorksAreKeptToThreeDecimalsAndKopecks) {
    calc::QuoteWorks works;
    // Each value has more decimals than a quote keeps, to show the rounding.
    works.lines = {{"Работа мастера", "ч", 1.23456, 1234.5678}};
    works.discount = {7.126, calc::DiscountBase::Both};
    m_session.SetWorks(works);
    // 1.23456 is kept to three decimals as 1.235; 1234.5678 becomes 1234.57, and 7.126 % becomes
    // 7.13.
    EXPECT_EQ(m_session.Works().lines[0].quantity, 1.235);
    EXPECT_EQ(m_session.Works().lines[0].price, 1234.57);
    EXPECT_EQ(m_session.Works().discount.percent, 7.13);
}

TEST_F(Session, WorksNoQuoteMayHoldAreRefusedAndNothingChanges) {
    // A valid set first, which the refused ones must leave in place.
    m_session.SetWorks(TwoWorks());
    calc::QuoteWorks bad = TwoWorks();
    // A negative quantity is refused with std::invalid_argument.
    bad.lines[1].quantity = -1;
    EXPECT_THROW(m_session.SetWorks(bad), std::invalid_argument);
    bad = TwoWorks();
    // A percent above 100 is refused as well.
    bad.discount.percent = 101;
    EXPECT_THROW(m_session.SetWorks(bad), std::invalid_argument);
    // The refusals left the earlier works as they were.
    EXPECT_EQ(m_session.Works(), TwoWorks());
    EXPECT_TRUE(m_session.UnsavedWork()) << "a new calculation with works is work to lose";
}

// The shop's prices with the book's folder in use: a row posted in a new calculation is stored there at
// once, and a quote's prices made the shop's change only the prices they change, so a price another
// seat stored meanwhile is kept (and shown).
TEST_F(Session, TheShopsPricesAreStoredAtOnceAndOnlyWhereTheyChange) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // The other seat's own settings file, outside the book's folder.
    storage::FormStorage otherSeat(m_folder.path() + QStringLiteral("/other-seat.ini"));
    // A second reader of the shop's prices in the same book folder, standing for another seat.
    model::ShopLists other(Folder(), otherSeat);
    m_model.EditPrice(1, calc::Field::PriceN, 420);
    // Posting the row stores the price in the book at once, so the other seat reads it without any
    // save.
    m_model.PostPendingEdit();
    EXPECT_EQ(other.Prices()[1].PriceN, 420) << "stored when the row was posted";

    m_model.SetDimensionText(DimensionId::RoofL, "1500");
    m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
    // The shown quote's price, row 2, must stay out of the shop's.
    m_model.EditPrice(2, calc::Field::PriceS, 150); // the quote's own price
    m_model.PostPendingEdit();
    EXPECT_FALSE(other.Prices()[2].PriceS.has_value()) << "a quote's price is not the shop's";

    // Refreshed before the snapshot, so the shop's prices known here match the book.
    m_session.RefreshShopPrices(); // as the command does before it asks
    // The quote's prices: row 1 at 420 and row 2 at 150.
    const prices::PriceTable shown = m_session.ShownPrices();
    // While the user is asked, another seat gives Гравокс 5 a price.
    other.StoreRow(10, {std::nullopt, 950}, '.');
    QSignalSpy changed(&m_session, &QuoteSession::shopPricesChanged);
    // Only rows that differ from the shop as refreshed are stored: row 2 is added and row 10 is
    // kept.
    m_session.SetShopPrices(shown);
    EXPECT_EQ(changed.count(), 1);

    prices::PriceTable expected;
    expected[1].PriceN = 420;
    expected[2].PriceS = 150;
    expected[10].PriceN = 950;
    EXPECT_EQ(other.Prices(), expected);
    // The session's view of the shop's prices includes the other seat's row.
    EXPECT_EQ(m_session.ShopPrices(), expected) << "what was stored meanwhile shows";
}

} // namespace

// Two seats with one quote open (two sessions over one folder): a save never silently replaces what
// the other seat saved, and a quote is found by its number whatever its file is named now.
class TwoSeats : public Session {
  protected:
    // Both seats start from the same saved quote: this seat saves it, then the other opens it.
    void SetUp() override {
        Session::SetUp();
        testhelpers::OpenEmpty(m_otherModel);
        m_model.SetDimensionText(DimensionId::RoofL, "1500");
        m_session.Save(Details(QStringLiteral("Иванов"), QStringLiteral("Лада Веста")));
        m_file = m_session.Quote()->file;
        m_other.Show(m_other.Read(m_file)); // the other seat opens it too
    }
    // What the file holds now.
    std::string Stored(const char* key) const {
        // Reads the first quote file in the folder; the tests keep one file per number.
        return storage::ReadQuote(storage::QuoteFiles(Folder()).value(0)).values.at(key);
    }
    // This seat saves what it shows again with `details`; the conflict met.
    std::optional<storage::QuoteConflict> SaveMine(const storage::QuoteHeader& details) {
        try {
            // A conflict is returned rather than thrown, so tests can go on with it.
            m_session.Save(details);
        } catch (const storage::QuoteConflict& conflict) {
            return conflict;
        }
        return std::nullopt;
    }

    QString m_file;
    model::MainFormModel m_otherModel;
    // The other session is built after its model, over the same folder.
    QuoteSession m_other{m_otherModel, Folder()};
};

TEST_F(TwoSeats, TheSecondSaveIsRefusedAndTheUserMayReplaceOrReloadNothingLostSilently) {
    // The other seat has only opened the file, which counts as no change.
    EXPECT_FALSE(m_session.CheckElsewhere().has_value()) << "nothing happened yet";
    m_otherModel.SetDimensionText(DimensionId::RoofL, "1600");
    m_other.Save(m_other.DetailsToSave());
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    // The other seat saved since this one opened the file, so this save is refused.
    const std::optional<storage::QuoteConflict> conflict = SaveMine(m_session.DetailsToSave());
    ASSERT_TRUE(conflict.has_value()) << "the other seat's save was replaced";
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Changed);
    EXPECT_EQ(Stored("EdRoofL.Text"), "1600") << "the other seat's change is kept";
    EXPECT_TRUE(m_session.QuoteChanged()) << "this seat's change is still to be saved";
    // The session keeps the collision in Elsewhere, so the windows can offer a reload.
    ASSERT_TRUE(m_session.Elsewhere().has_value());
    EXPECT_GE(state.count(), 1) << "the windows are told";

    // Replacing with the conflict in hand writes this seat's values: roof length 1500 and width
    // 1100.
    m_session.SaveReplacing(m_session.DetailsToSave(), *conflict);
    EXPECT_EQ(Stored("EdRoofL.Text"), "1500");
    EXPECT_EQ(Stored("EdRoofW.Text"), "1100");
    EXPECT_FALSE(m_session.Elsewhere().has_value());
    EXPECT_FALSE(m_session.QuoteChanged());
    m_model.SetDimensionText(DimensionId::RoofW, "1200");
    // The session knows its own save, so the next save is not taken for the other seat's.
    EXPECT_FALSE(SaveMine(m_session.DetailsToSave()).has_value()) << "its own save is no conflict";

    // The other seat learns of it when its window is activated, and takes it.
    const auto& seen = m_other.CheckElsewhere();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->Collision(), storage::QuoteCollision::Changed);
    // Reload takes the file as it stands now.
    m_other.Reload();
    EXPECT_FALSE(m_other.Elsewhere().has_value());
    EXPECT_FALSE(m_other.QuoteChanged());
    // 1200, the width of this seat's last save.
    EXPECT_EQ(m_otherModel.Inputs().dimensions[static_cast<std::size_t>(DimensionId::RoofW)], "1200");
}

TEST_F(TwoSeats, AQuoteDeletedOnTheOtherSeatIsSavedOnlyAsANewOne) {
    // Removed directly, not through a session, as the other seat's delete would leave it.
    ASSERT_TRUE(QFile::remove(m_file)); // the other seat deleted it
    m_otherModel.SetDimensionText(DimensionId::RoofW, "1100");
    std::optional<storage::QuoteConflict> conflict;
    try {
        m_other.Save(m_other.DetailsToSave());
    } catch (const storage::QuoteConflict& c) {
        conflict = c;
    }
    ASSERT_TRUE(conflict.has_value()) << "brought back";
    EXPECT_EQ(conflict->Collision(), storage::QuoteCollision::Deleted);
    // A deleted quote cannot be replaced back; the same conflict is thrown again.
    EXPECT_THROW(m_other.SaveReplacing(m_other.DetailsToSave(), *conflict), storage::QuoteConflict);
    // Neither attempt wrote a file.
    EXPECT_EQ(Files(), QStringList());
    m_other.SaveAsNew(m_other.DetailsToSave());
    // The next number: the deleted quote's number is not given again, although the folder is
    // empty.
    EXPECT_EQ(m_other.Quote()->header.number, QStringLiteral("2026-002"));
    EXPECT_EQ(Files(), QStringList{m_other.Quote()->file});
}

TEST_F(TwoSeats, ARenameOnTheOtherSeatLeavesOneFilePerNumber) {
    // A new customer renames the file on the other seat.
    m_other.Save(Details(QStringLiteral("Петров"), QStringLiteral("Лада Веста")));
    const QString renamed = m_other.Quote()->file;
    ASSERT_NE(renamed, m_file);
    m_model.SetDimensionText(DimensionId::RoofW, "1100");
    const std::optional<storage::QuoteConflict> conflict = SaveMine(m_session.DetailsToSave());
    ASSERT_TRUE(conflict.has_value());
    // The conflict names the file as it is called now, found by its number.
    EXPECT_EQ(conflict->File(), renamed);
    EXPECT_EQ(Files(), QStringList{renamed}) << "two files of one number";
    // Replacing writes under this seat's name and removes the renamed file, leaving one file for
    // the number.
    m_session.SaveReplacing(m_session.DetailsToSave(), *conflict);
    EXPECT_EQ(Files(), QStringList{m_file});
    // The index drops the renamed path.
    EXPECT_EQ(m_session.Index().Find(renamed), nullptr);
    EXPECT_EQ(storage::ReadQuote(m_file).header.customer, QStringLiteral("Иванов"));
}

// Each save of the other seat is offered once; a look that finds nothing new tells nothing.
TEST_F(TwoSeats, EachSaveOfTheOtherSeatIsOfferedOnce) {
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    // Nothing was saved elsewhere: no offer and no signal.
    m_session.CheckElsewhere();
    EXPECT_FALSE(m_session.TakeReloadOffer());
    EXPECT_EQ(state.count(), 0);
    for (const char* roof : {"1600", "1700"}) {
        SCOPED_TRACE(roof);
        m_otherModel.SetDimensionText(DimensionId::RoofL, roof);
        m_other.Save(m_other.DetailsToSave());
        // Cleared so each pass counts only its own signals.
        state.clear();
        ASSERT_TRUE(m_session.CheckElsewhere().has_value());
        EXPECT_EQ(state.count(), 1);
        m_session.CheckElsewhere();
        EXPECT_EQ(state.count(), 1) << "told twice";
        // The offer is taken once per save of the other seat.
        EXPECT_TRUE(m_session.TakeReloadOffer());
        EXPECT_FALSE(m_session.TakeReloadOffer()) << "offered twice";
    }
    // Offers were taken but nothing was reloaded, so this seat still shows its own roof length.
    EXPECT_EQ(m_model.Inputs().dimensions[static_cast<std::size_t>(DimensionId::RoofL)], "1500")
        << "nothing taken unasked";
}

namespace {

// What makes a new calculation work that leaving it would lose.
struct NewWorkCase {
    const char* name;
    std::function<void(model::MainFormModel&, QuoteSession&)> make;
    // Gives googletest the case's name when it prints the parameter.
    friend void PrintTo(const NewWorkCase& c, std::ostream* out) { *out << c.name; }
};

// Session fixture with one parameter per kind of work.
class NewCalculationWork : public Session, public ::testing::WithParamInterface<NewWorkCase> {};

// The windows are told when the new calculation becomes work that leaving it would lose (once), and
// when it is none any more.
TEST_P(NewCalculationWork, IsToldWhenItBeginsAndWhenItEnds) {
    ASSERT_FALSE(m_session.UnsavedWork());
    QSignalSpy state(&m_session, &QuoteSession::stateChanged);
    // Each case makes the new calculation unsaved work in its own way.
    GetParam().make(m_model, m_session);
    ASSERT_TRUE(m_session.UnsavedWork());
    EXPECT_EQ(state.count(), 1);
    // Noting again with no new change tells nothing more.
    m_session.NoteChange();
    EXPECT_EQ(state.count(), 1) << "told twice";
    // Leaving the new calculation ends the work and signals a second time.
    m_session.NewCalculation();
    EXPECT_FALSE(m_session.UnsavedWork());
    EXPECT_EQ(state.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Session, NewCalculationWork,
    ::testing::Values(NewWorkCase{"ADimension",
                                  [](model::MainFormModel& model, QuoteSession& session) {
                                      model.SetDimensionText(DimensionId::RoofL, "1500");
                                      // Model changes do not tell the session themselves, so the
                                      // case calls NoteChange.
                                      session.NoteChange();
                                  }},
                      NewWorkCase{"AMaterial",
                                  [](model::MainFormModel& model, QuoteSession& session) {
                                      model.ChooseItem(calc::SelectorId::DoorHeat, 1);
                                      session.NoteChange();
                                  }},
                      NewWorkCase{"Works",
                                  [](model::MainFormModel&, QuoteSession& session) {
                                      calc::QuoteWorks works;
                                      works.lines = {{"Работа мастера", "ч", 1.5, 1234.56}};
                                      session.SetWorks(works);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A saved quote's header records the decimal separator its prices are written with, the user's,
// whichever it is: the quote opens with its prices as they were.
TEST(SessionSeparator, TheSavedHeaderRecordsTheUsersSeparator) {
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(std::string(1, separator));
        // Each pass gets fresh cache and book dirs, so the second separator does not see the first
        // pass's quote.
        QTemporaryDir cache;
        const testsupport::ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().toUtf8());
        QTemporaryDir folder;
        // The model is built with the user's decimal separator.
        model::MainFormModel model(separator);
        testhelpers::OpenEmpty(model);
        model.SetDimensionText(DimensionId::RoofL, "1500");
        testhelpers::TypePrice(model, 1, calc::Field::PriceN, 149.5);
        // Built after the model is opened, inside the pass.
        quotes::QuoteSession session(model, folder.path() + QStringLiteral("/Расчёты"));
        storage::QuoteHeader details;
        details.customer = QStringLiteral("Иванов");
        session.Save(details);
        ASSERT_TRUE(session.Quote().has_value());
        const storage::Quote saved = storage::ReadQuote(session.Quote()->file);
        EXPECT_EQ(saved.header.decimalSeparator, separator);
        // The caption holds the price written with that separator: "149,5" or "149.5".
        EXPECT_NE(saved.values.at("StStorePrice.Caption").find(std::string("149") + separator + "5"),
                  std::string::npos)
            << saved.values.at("StStorePrice.Caption");
    }
}
