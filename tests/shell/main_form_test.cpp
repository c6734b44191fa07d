// The calculation window driven through its real widgets: layout, key filters, the recalculation
// reaching the grid and the totals, prices typed into the grid, the saved state and Clear.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

#include "print/fprint_form.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/qt_print.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"

namespace {

using testsupport::PrintTo;

using shell::DimensionEdit;
using shell::SheetGrid;
using shell::SheetTableModel;

using Col = SheetTableModel::Column;

// Rows of the sheet by catalog id - 1.
constexpr int kRowKdPlus16 = 0;
constexpr int kRowKdPlus2 = 1;
constexpr int kRowGv5 = 10;
constexpr int kRowTape = 17;

// Types any text, Cyrillic included (QTest::keyClicks takes ASCII only).
void TypeText(QWidget* target, const QString& text) {
    // Each character goes as its own press and release pair with Key_unknown and the character as
    // the event's text, so the widget receives it as typed text whatever its script. Nothing waits
    // between characters.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

// Looks the child up by object name anywhere below the form. When none is found, the expectation
// records a failure naming it and nullptr comes back to the caller.
template <class T> T* Child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Answers the next modal window that comes up (a message window, an error box) from inside its loop. It
// is looked for every 20 ms for up to 10 s: a slow build (the sanitizers) may take a while to bring it
// up. A test's fixture stops the looking when the test ends.
void AnswerNextModal(std::function<void(QWidget*)> answer, QString* seenText = nullptr) {
    // The timer is parented to the application object, not to the test. Its object name is what
    // TearDown searches for to delete one still pending, so seenText, a pointer into the test's
    // stack, is not written after the test.
    auto* poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("AnswerNextModal"));
    poll->setInterval(20);
    // The 10 s limit counts from this call, not from the first tick.
    const QDeadlineTimer deadline(10000);
    // The answer and the deadline are captured by value. seenText is captured as a pointer, so the
    // caller's string must outlive the timer.
    QObject::connect(poll, &QTimer::timeout, [poll, answer, seenText, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        // The window is answered once it is active, as the user sees it: its focus is then where the
        // keys go (activation comes in its own time, later on a busy machine).
        if ((modal == nullptr || !modal->isActiveWindow()) && !deadline.hasExpired())
            return;
        // Stopped before the answer runs, so a tick fired while the answer is still at work cannot
        // answer a second time. deleteLater frees the timer once control is back in the event
        // loop.
        poll->stop();
        poll->deleteLater();
        // Reached with no modal only after the deadline. Nothing is answered and seenText stays as
        // it was, which the tests that wait on a non-empty text then catch.
        if (modal == nullptr)
            return;
        // The text is read before answering, since accepting the box closes it.
        if (seenText != nullptr) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                *seenText = box->text();
        }
        answer(modal);
    });
    poll->start();
}

class MainFormTest : public ::testing::Test {
  protected:
    // Every test starts under the C locale, with a point as decimal separator, so the number texts
    // in the expectations are fixed. Tests that need the comma set their own default before Open.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override {
        // Deletes only direct children of the application bearing the poll timer's name. These are
        // polls left over from AnswerNextModal, so none of them answers a window of the next test.
        qDeleteAll(
            qApp->findChildren<QTimer*>(QStringLiteral("AnswerNextModal"), Qt::FindDirectChildrenOnly));
        // The QPointer is already null when the test closed the window itself. Otherwise the
        // window still open is deleted here.
        if (m_form)
            delete m_form.data();
        // Restores the system locale so the default set by SetUp or by a test does not reach other
        // tests in the same process.
        QLocale::setDefault(QLocale::system());
    }

    // Opens a calculation window as the start window would and waits for its opening tick.
    TMainForm* Open() {
        // The form has no parent. m_form is a QPointer, so it turns null once the window is
        // destroyed.
        m_form = new TMainForm;
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form));
        // Waits up to 3 s for the model to report Ready(), so every test starts from the state the
        // opening loaded.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->Model().Ready(); }, 3000));
        return m_form;
    }
    void Close() {
        // close() alone does not null the pointer. The wait succeeds only once the window has been
        // destroyed, and tests read the settings file right after Close, so the store on closing
        // must be done by then.
        m_form->close();
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_form.isNull(); }, 3000));
    }
    TMainForm* Reopen() {
        // Close comes first, so the new window reads what the old one stored on closing.
        Close();
        return Open();
    }

    void TypeInto(const char* edit, const QString& text) {
        auto* e = Child<QLineEdit>(m_form, edit);
        // The focus is set and the events processed before the keys, so the edit's focus-in
        // handling is finished when typing starts.
        e->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(e, text);
    }
    void Choose(const char* selector, int steps) {
        // Each Down moves one item on from the current one. On a freshly opened window, whose
        // index is 0, 2 steps leave item 2 chosen, as SelectorKeysTest shows.
        auto* box = Child<QComboBox>(m_form, selector);
        box->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    // The roof of 1500 by 1200 mm in "КД plus 2": 1.8 m2, 4.5 sheets.
    void RoofExample() {
        TypeInto("EdRoofL", "1500");
        TypeInto("EdRoofW", "1200");
        Choose("CbRoofVibro", 2);
    }

    // Cells are read as display text through the grid's model, so the strings carry the model's
    // formatting: the locale's separator, and an empty string for no value.
    QAbstractItemModel* Table() const { return m_form->Grid()->model(); }
    QString Cell(int row, int column) const { return Table()->index(row, column).data().toString(); }
    QString Text(const char* label) const { return Child<QLabel>(m_form, label)->text(); }

    // Types `text` into a price cell; Tab moves on to the next cell of the row, Enter confirms the row.
    void TypePrice(int row, int column, const QString& text, Qt::Key finish = Qt::Key_Return) {
        // The test moves to the cell only when it is not current, and opens an editor only when
        // none is open. A call after a Tab therefore types into the editor the Tab left open on
        // the next price cell.
        SheetGrid* grid = m_form->Grid();
        grid->setFocus();
        if (grid->currentIndex() != Table()->index(row, column))
            grid->setCurrentIndex(Table()->index(row, column));
        if (!grid->IsEditing())
            grid->edit(Table()->index(row, column));
        // If no editor opened, the focus would still be on the grid and the keys would go to it,
        // so the assertion stops here.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        // Selecting all makes the typed text replace the cell's old price instead of adding to it.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        // An empty text means emptying: Backspace clears the selected price.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        // finish is Return to confirm, Key_Enter for the keypad, or Tab to move on within the same
        // row edit.
        QTest::keyClick(editor, finish);
        QApplication::processEvents(); // the editor commits from a queued call
    }

    QPointer<TMainForm> m_form;
    testsupport::ScopedConfigDir m_config;
};

// A fresh config directory has no stored state: every amount, price and sum cell of the 18 rows is
// blank, and the totals show two and three decimals.
TEST_F(MainFormTest, FirstRunOpensEmptyWithZeroTotalsAndTheLastRowCurrent) {
    Open();
    EXPECT_EQ(Text("StSumma"), "0.00");
    EXPECT_EQ(Text("StAllWeight"), "0.000");
    // The columns from ColAmountS to ColSumma hold amounts, prices and the row's sum. The name and
    // size columns are checked on row 0 only.
    for (int row = 0; row < 18; ++row)
        for (int column = Col::ColAmountS; column <= Col::ColSumma; ++column)
            EXPECT_EQ(Cell(row, column), QString()) << row << ',' << column;
    // The last row, kRowTape, is the current one at opening.
    EXPECT_EQ(m_form->Grid()->currentIndex().row(), kRowTape);
    EXPECT_EQ(Cell(0, Col::ColName), "Кордилат 'Тормель plus'");
    EXPECT_EQ(Cell(0, Col::ColSize), "530*750*1,6");
}

TEST_F(MainFormTest, TabWalksTheInputsInTheirOrderAndFocusStartsOnTheRoof) {
    Open();
    // The expected walk goes through the dimension edits and selectors part by part, then the door
    // selectors and counter, the three option boxes, the three buttons, and the grid last.
    const QStringList expected = {
        "EdRoofL",         "EdRoofW",         "CbRoofVibro",    "CbRoofNoise", "CbRoofHeat",  "EdHoodL",
        "EdHoodW",         "CbHoodVibro",     "CbHoodNoise",    "CbHoodHeat",  "EdTailGateL", "EdTailGateW",
        "CbTailGateVibro", "CbTailGateNoise", "CbTailGateHeat", "EdFloorL",    "EdFloorW",    "CbFloorVibro",
        "CbFloorNoise",    "CbFloorHeat",     "CbDoorVibro",    "CbDoorNoise", "CbDoorHeat",  "SpNumDoors",
        "ChTorpeda",       "ChParcelShelf",   "ChSeal",         "BuPrint",     "BuHelp",      "BuClear",
        "GrMain"};
    QStringList walked;
    // Focus often lands on an unnamed inner widget. The lambda climbs to the nearest named
    // ancestor, stopping at the form, then out of a combo box or spin box to the box itself.
    auto named = [this](QWidget* w) {
        while (w != nullptr && w != m_form && w->objectName().isEmpty())
            w = w->parentWidget();
        // an editable selector's focus sits in its line edit, a spin box's likewise
        while (w != nullptr && w->parentWidget() != nullptr &&
               (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QSpinBox*>(w->parentWidget())))
            w = w->parentWidget();
        return w != nullptr ? w->objectName() : QString();
    };
    // The first entry is where the focus is at opening, and each Tab adds one, size() − 1 presses
    // in all. The walk thereby also proves that focus starts on EdRoofL.
    walked << named(QApplication::focusWidget());
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << named(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, expected);
}

TEST_F(MainFormTest, TypedRoofReachesTheGridAndTheTotalsWithTheUsersSeparator) {
    // Set before Open, so the window is built under the comma locale. Cells show the comma, while
    // the totals labels keep the point.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    RoofExample();
    // 1500 × 1200 mm = 1.8 m2 and 4.5 sheets, shown as "1,8" and "4,5".
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColAmountS), "1,8");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColAmountN), "4,5");
    EXPECT_EQ(Text("StAllWeight"), "6.750"); // the totals are printed with a point
    // No price has been given yet, so the sum stays zero while the weight already counts.
    EXPECT_EQ(Text("StSumma"), "0.00");
    // choosing the material made its row the current one
    EXPECT_EQ(m_form->Grid()->currentIndex().row(), kRowKdPlus2);
}

TEST_F(MainFormTest, DoorsOptionsAndSelectorsRecalculateAsTheyChange) {
    Open();
    auto* doors = Child<QSpinBox>(m_form, "SpNumDoors");
    doors->setFocus();
    // Ctrl+A selects the counter's text so the typed 4 replaces it.
    QTest::keyClick(doors, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(doors, "4");
    Choose("CbDoorVibro", 1); // КД plus 1.6: 0.8 m2 a door
    // 4 doors × 0.8 m2 = 3.2 m2, which at 0.4 m2 a sheet is 8 sheets.
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "3.2");
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountN), "8");
    // Ticking the seal puts 0.16 in the tape row's sheet amount. Unticking blanks it again.
    Child<QCheckBox>(m_form, "ChSeal")->click();
    EXPECT_EQ(Cell(kRowTape, Col::ColAmountN), "0.16");
    Child<QCheckBox>(m_form, "ChSeal")->click();
    EXPECT_EQ(Cell(kRowTape, Col::ColAmountN), QString());
    // After unticking, only the door material weighs: 8.800 for 4 doors, twice the 4.400 the next
    // test shows for 2.
    EXPECT_EQ(Text("StAllWeight"), "8.800");
}

TEST_F(MainFormTest, ADoorCounterEmptiedByTheUserCountsNoDoorsAndShowsZeroOnceLeft) {
    Open();
    // The material is chosen first, while there are zero doors, so the count typed next is what
    // drives the row.
    Choose("CbDoorVibro", 1); // КД plus 1.6: 0.8 m2 a door
    auto* doors = Child<QSpinBox>(m_form, "SpNumDoors");
    doors->setFocus();
    QApplication::processEvents();
    // The spin box passes its focus to its inner line edit, so keys are sent straight to that
    // field.
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "2");
    // 2 doors × 0.8 m2 = 1.6 m2. These are ASSERTs, so the test stops here if the starting point
    // is not as expected.
    ASSERT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "1.6");
    ASSERT_EQ(Text("StAllWeight"), "4.400");

    // Ctrl+A then Backspace leaves the counter empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    // recalculated at once with no doors (a chosen material with no area shows 0), the text left as typed
    // while the counter has the focus
    EXPECT_EQ(doors->text(), QString());
    EXPECT_EQ(m_form->Model().Inputs().numDoors, 0);
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "0");
    EXPECT_EQ(Text("StAllWeight"), "0.000");

    // the former count typed again counts again
    QTest::keyClicks(field, "2");
    EXPECT_EQ(m_form->Model().Inputs().numDoors, 2);
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "1.6");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "0");

    // Leaving with Tab writes 0 into the empty counter. The widget's value and the model agree at
    // 0.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(doors->hasFocus());
    EXPECT_EQ(doors->text(), "0");
    EXPECT_EQ(doors->value(), 0);
    EXPECT_EQ(m_form->Model().Inputs().numDoors, 0);
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "0");
    EXPECT_EQ(Text("StAllWeight"), "0.000");

    Close();
    // Close stored the counter under SpNumDoors.Value as "0", and the reopened window shows it.
    EXPECT_EQ(QSettings(m_config.IniFile(), QSettings::IniFormat).value("SpNumDoors.Value").toString(), "0");
    Open();
    EXPECT_EQ(Child<QSpinBox>(m_form, "SpNumDoors")->text(), "0");
}

TEST_F(MainFormTest, DimensionEditsTakeFiveDigitsNoLettersAndNoLeadingZero) {
    Open();
    auto* edit = Child<DimensionEdit>(m_form, "EdHoodL");
    // A leading 0 is refused, so the mask stays five blanks.
    TypeInto("EdHoodL", "0");
    EXPECT_EQ(edit->MaskedText(), "     ");
    // In "1a0x234567" the letters are dropped, the 0 after the 1 is kept, and typing stops at five
    // digits: 10234. The model holds the same masked text.
    TypeInto("EdHoodL", "1a0x234567");
    EXPECT_EQ(edit->MaskedText(), "10234");
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::HoodL), "10234");
}

TEST_F(MainFormTest, AClickIntoADimensionEditSelectsItsWholeText) {
    Open();
    TypeInto("EdHoodW", "1234");
    auto* edit = Child<QLineEdit>(m_form, "EdHoodW");
    ASSERT_TRUE(edit->hasFocus());
    edit->deselect();
    // A click near the left edge selects the whole text, including the mask's blank place shown as
    // "_".
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    EXPECT_EQ(edit->selectedText(), edit->displayText()); // "1234_": every place
    // The typed 77 replaces the selection, and the model holds it right-aligned in five places.
    QTest::keyClicks(edit, "77");
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::HoodW), "   77");
}

// The first right click into a dimension edit that has not the focus: the menu comes with the text
// selected and its commands for a selection offered, and its Copy copies the dimension; the edit is not
// left while the menu is open.
TEST_F(MainFormTest, TheFirstRightClickIntoADimensionEditOffersCutAndCopy) {
    Open();
    TypeInto("EdHoodW", "1234");
    // The focus is moved to EdHoodL, so the right click is what brings the focus back. The stored
    // value and the emptied clipboard are the baselines compared at the end.
    Child<QLineEdit>(m_form, "EdHoodL")->setFocus();
    QApplication::processEvents();
    auto* edit = Child<QLineEdit>(m_form, "EdHoodW");
    ASSERT_FALSE(edit->hasFocus());
    const std::string stored = m_form->Model().Inputs().Dimension(calc::DimensionId::HoodW);
    QApplication::clipboard()->clear();

    // As an X11 desktop delivers it: the press gives the focus, the menu is asked for at once.
    const QPoint at(5, edit->height() / 2);
    QTest::mousePress(edit, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &menuEvent);
    QTest::mouseRelease(edit, Qt::RightButton, {}, at);
    QMenu* menu = nullptr;
    // The menu is looked for as the active popup for up to 5 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000))
        << "no context menu";
    EXPECT_EQ(edit->selectedText(), edit->displayText()); // "1234_": every place
    // The menu's commands by their shortcuts, which the menu shows after a tab.
    std::map<QString, QAction*> actions;
    // The key is the text after the tab, the shortcut in native text. Actions without a shortcut
    // all fall under the empty key and are not looked at.
    for (QAction* action : menu->actions())
        actions[action->text().section(QLatin1Char('\t'), 1)] = action;
    QAction* copy = nullptr;
    // Cut and Copy must each be offered exactly once and be enabled, which needs a selection.
    // After the loop, copy holds the Copy action, the last of the two.
    for (const QKeySequence::StandardKey key : {QKeySequence::Cut, QKeySequence::Copy}) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        ASSERT_EQ(actions.count(shortcut), 1u) << shortcut.toStdString();
        EXPECT_TRUE(actions[shortcut]->isEnabled()) << shortcut.toStdString();
        copy = actions[shortcut];
    }
    copy->trigger();
    menu->close();
    QApplication::processEvents();
    // The clipboard text is compared without the mask's blanks and "_" placeholders.
    EXPECT_EQ(QApplication::clipboard()->text().trimmed().remove(QLatin1Char('_')), QStringLiteral("1234"));
    // The model's value must not change: neither the menu nor the change of focus may alter it.
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::HoodW), stored);
}

TEST_F(MainFormTest, ABlankBetweenDigitsIsAnErrorWhileTypingAndIsRemovedOnLeaving) {
    Open();
    // The roof material and a 1000 mm width are set first, so the length alone decides the amount.
    Choose("CbRoofVibro", 2);
    TypeInto("EdRoofW", "1000");
    auto* edit = Child<DimensionEdit>(m_form, "EdRoofL");
    TypeInto("EdRoofL", "1");
    QString shown;
    // The answer is set up before the keys, because the error box comes up while "2" is being
    // typed, inside keyClicks.
    AnswerNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); }, &shown);
    QTest::keyClick(edit, Qt::Key_Right); // skip a place
    QTest::keyClicks(edit, "2");
    EXPECT_EQ(shown, "'1 2' is not a valid integer value");
    // No recalculation is left running after the refused value.
    EXPECT_FALSE(m_form->Model().State().Calculating);
    // leaving the edit closes the gap and recalculates with 12 mm
    Child<QLineEdit>(m_form, "EdRoofW")->setFocus();
    QApplication::processEvents();
    // Leaving closes the gap to 12, and 12 mm × 1000 mm = 0.012 m2.
    EXPECT_EQ(edit->MaskedText(), "   12");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColAmountS), "0.012");
}

TEST_F(MainFormTest, SelectorsTakeNoTypedCharacters) {
    Open();
    auto* box = Child<QComboBox>(m_form, "CbRoofNoise");
    box->setFocus();
    QApplication::processEvents();
    // Both the box and its line edit get Cyrillic text and a Latin letter. Neither may change the
    // choice.
    QWidget* field = box->lineEdit() != nullptr ? static_cast<QWidget*>(box->lineEdit()) : box;
    for (QWidget* target : {static_cast<QWidget*>(box), field}) {
        TypeText(target, QStringLiteral("ГВ1"));
        QTest::keyClicks(target, "g");
    }
    // the opening chose the empty first item; typing changed nothing
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(m_form->Model().Inputs().Selector(calc::SelectorId::RoofNoise).itemIndex, 0);
}

TEST_F(MainFormTest, SelectorsAreReadOnlyEditFieldsWithSixteenPixelRowsAndNoCompleter) {
    Open();
    auto* box = Child<QComboBox>(m_form, "CbFloorVibro"); // the longest list: eight items
    ASSERT_TRUE(box->isEditable());
    ASSERT_NE(box->lineEdit(), nullptr);
    EXPECT_TRUE(box->lineEdit()->isReadOnly());
    EXPECT_EQ(box->completer(), nullptr);
    EXPECT_TRUE(box->findChildren<QCompleter*>().isEmpty());
    EXPECT_EQ(box->lineEdit()->font().pixelSize(), box->font().pixelSize());
    // an empty choice: a white field, not a button face
    const QImage picture = box->grab().toImage();
    EXPECT_EQ(picture.pixelColor(box->lineEdit()->geometry().center()), box->palette().color(QPalette::Base));

    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    const QAbstractItemModel* items = list->model();
    ASSERT_EQ(items->rowCount(), 8);
    // Each of the 8 rows in the opened list is 16 px high and starts right below the one before,
    // so row n's top is at 16 × n.
    for (int row = 0; row < items->rowCount(); ++row) {
        const QRect place = list->visualRect(items->index(row, 0));
        EXPECT_EQ(place.height(), 16) << "row " << row;
        EXPECT_EQ(place.top(), 16 * row) << "row " << row;
    }
    box->hidePopup();
}

// How the focus came to a selector.
struct ReachCase {
    const char* name;
    bool clicked; // a click into the field, which opens the list; else Tab from the roof's width
};

// Runs the test once for each ReachCase, with MainFormTest as the fixture.
class SelectorKeysTest : public MainFormTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(SelectorKeysTest, ArrowKeysChooseWhereverTheFocusCameFrom) {
    Open();
    auto* box = Child<QComboBox>(m_form, "CbRoofVibro");
    if (GetParam().clicked) {
        QWidget* field = box->lineEdit() != nullptr ? static_cast<QWidget*>(box->lineEdit()) : box;
        // The click opens the list. Escape closes it, so the arrow keys then go to the box, not to
        // the list.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, field->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 2000));
        QTest::keyClick(box->view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 2000));
    } else {
        // A roof width is typed so Tab goes from EdRoofW to CbRoofVibro, the next in the Tab
        // order.
        TypeInto("EdRoofW", "1000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(box->hasFocus());
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto chosen = [this] { return m_form->Model().Inputs().Selector(calc::SelectorId::RoofVibro).itemIndex; };
    // Down from the empty item 0 gives 1 and then 2. The typed 7 changes nothing, Up goes back to
    // 1, and the focus never leaves the box.
    key(Qt::Key_Down);
    EXPECT_EQ(chosen(), 1);
    key(Qt::Key_Down);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_EQ(chosen(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("КД plus 2"));
    key(Qt::Key_Up);
    EXPECT_EQ(chosen(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("КД plus 1.6"));
    EXPECT_TRUE(box->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Selector, SelectorKeysTest,
                         ::testing::Values(ReachCase{"ReachedByTab", false},
                                           ReachCase{"ReachedByAClickIntoTheField", true}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainFormTest, AStoredChoiceTheListNoLongerHasShowsWithNothingChosen) {
    {
        // Stored before Open: a selector text that matches none of the list's items, and a roof of
        // 1000 by 1000 mm.
        QSettings stored(m_config.IniFile(), QSettings::IniFormat);
        stored.setValue("CbRoofVibro.Text", QStringLiteral("КД plus 9"));
        stored.setValue("EdRoofL.Text", "1000");
        stored.setValue("EdRoofW.Text", "1000");
    }
    Open();
    auto* box = Child<QComboBox>(m_form, "CbRoofVibro");
    // -1 means no list item is chosen, while the stored text stays in the field.
    EXPECT_EQ(box->currentIndex(), -1);
    // as ordinary text in the field
    ASSERT_NE(box->lineEdit(), nullptr);
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("КД plus 9"));
    EXPECT_EQ(box->placeholderText(), QString());
    EXPECT_EQ(Text("StAllWeight"), "0.000"); // the selector adds nothing
    // From -1, two Downs pass the empty item 0 and choose item 1, "КД plus 1.6". Its row gets 1 m2
    // from the stored 1000 by 1000 mm.
    Choose("CbRoofVibro", 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("КД plus 1.6"));
    EXPECT_EQ(Cell(kRowKdPlus16, Col::ColAmountS), "1");
}

TEST_F(MainFormTest, LatinEIsDroppedEvenInAPriceCell) {
    Open();
    RoofExample();
    // Both 'e' and 'E' are dropped, leaving 100. 100 a m2 × 1.8 m2 = 180.
    TypePrice(kRowKdPlus2, Col::ColPriceS, "1e0E0");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "100");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), "180");
    EXPECT_EQ(Text("StSumma"), "180.00");
}

// ---------------------------------------------------------------- prices in the grid

struct PriceEdit {
    Col column;
    const char* text;
};

// The pricing rules themselves are the model's (price_rules_test); here, what the window adds: the cell
// editor, Tab from one price to the other within the row's edit, Return or the keypad's Enter to confirm,
// Backspace to empty.
struct OutcomeCase {
    const char* name;
    std::vector<PriceEdit> before; // each confirmed on its own
    std::vector<PriceEdit> edit;   // typed in one row edit, Tab between them
    Qt::Key confirm;               // after the last
    // Expected cell texts after the edits, where empty means a blank cell.
    const char* priceS;
    const char* priceN;
    const char* summa;
};

class PriceOutcomeTest : public MainFormTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(PriceOutcomeTest, TheEditorHandsTheRowToTheRules) {
    const OutcomeCase& c = GetParam();
    Open();
    RoofExample(); // 1.8 m2, 4.5 sheets
    // Earlier edits are each confirmed with Return. The case's edits go into one row edit with Tab
    // between them, and only the last ends with the case's confirm key.
    for (const PriceEdit& e : c.before)
        TypePrice(kRowKdPlus2, e.column, QString::fromUtf8(e.text));
    for (std::size_t i = 0; i < c.edit.size(); ++i) {
        const bool last = i + 1 == c.edit.size();
        TypePrice(kRowKdPlus2, c.edit[i].column, QString::fromUtf8(c.edit[i].text),
                  last ? c.confirm : Qt::Key_Tab);
    }
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), QString::fromUtf8(c.priceS));
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QString::fromUtf8(c.priceN));
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), QString::fromUtf8(c.summa));
    const double summa = QString::fromUtf8(c.summa).toDouble();
    // The total label is the row's sum printed with two decimals.
    EXPECT_EQ(Text("StSumma"), QString::number(summa, 'f', 2));
}

// Per m2: 100 × 1.8 = 180. Per sheet: 50 × 4.5 = 225 and 12.5 × 4.5 = 56.25. With both typed and
// no earlier price, the per-sheet 50 is kept; after an earlier per-sheet 50, the per-m2 100 is
// kept and the 60 is not.
INSTANTIATE_TEST_SUITE_P(
    Grid, PriceOutcomeTest,
    ::testing::Values(
        OutcomeCase{"ReturnConfirms", {}, {{Col::ColPriceS, "100"}}, Qt::Key_Return, "100", "", "180"},
        OutcomeCase{"KeypadEnterConfirms", {}, {{Col::ColPriceN, "50"}}, Qt::Key_Enter, "", "50", "225"},
        OutcomeCase{"TabKeepsTheRowInEditBothTyped",
                    {},
                    {{Col::ColPriceS, "100"}, {Col::ColPriceN, "50"}},
                    Qt::Key_Return,
                    "",
                    "50",
                    "225"},
        OutcomeCase{"TabAfterAnEarlierPerSheetPrice",
                    {{Col::ColPriceN, "50"}},
                    {{Col::ColPriceS, "100"}, {Col::ColPriceN, "60"}},
                    Qt::Key_Return,
                    "100",
                    "",
                    "180"},
        OutcomeCase{"BackspaceEmpties",
                    {{Col::ColPriceS, "100"}},
                    {{Col::ColPriceS, ""}},
                    Qt::Key_Return,
                    "",
                    "",
                    ""},
        OutcomeCase{"AFractionTyped", {}, {{Col::ColPriceN, "12.5"}}, Qt::Key_Return, "", "12.5", "56.25"}),
    testsupport::CaseName{});

// When the keys come after a click on the price cell that was already selected.
struct QuickTypingCase {
    const char* name;
    int waitBeforeTyping; // ms after the click
    int waitAfterTheFirstKey;
};

class QuickTypingTest : public MainFormTest, public ::testing::WithParamInterface<QuickTypingCase> {};

TEST_P(QuickTypingTest, APriceTypedAfterAClickGoesIntoTheClickedCell) {
    const QuickTypingCase& c = GetParam();
    Open();
    // Three rows are priced first, so digits landing in a wrong row would show in rows 1 or 2.
    TypePrice(0, Col::ColPriceS, "100");
    TypePrice(1, Col::ColPriceS, "200");
    TypePrice(2, Col::ColPriceS, "300");
    SheetGrid* grid = m_form->Grid();
    const QModelIndex first = Table()->index(0, Col::ColPriceS);
    const QPoint where = grid->visualRect(first).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where); // selects the cell
    // Waiting past the double-click interval keeps the second click from counting as a double
    // click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    ASSERT_EQ(grid->currentIndex(), first);
    ASSERT_FALSE(grid->IsEditing());
    // The keys that follow this second click must land in row 0's editor. "3" then "50" replace
    // 100 with 350.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where); // the cell is selected already
    QTest::qWait(c.waitBeforeTyping);
    auto type = [](const char* keys) { QTest::keyClicks(QApplication::focusWidget(), keys); };
    type("3");
    QTest::qWait(c.waitAfterTheFirstKey);
    type("50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Cell(0, Col::ColPriceS), "350");
    EXPECT_EQ(Cell(1, Col::ColPriceS), "200");
    EXPECT_EQ(Cell(2, Col::ColPriceS), "300");
}

// The waits place the keys at once, 600 ms apart after the first digit, or 600 ms after the click.
INSTANTIATE_TEST_SUITE_P(
    Grid, QuickTypingTest,
    ::testing::Values(QuickTypingCase{"TypedAtOnce", 0, 0},
                      QuickTypingCase{"DoubleClickTimeRunsOutAfterTheFirstDigit", 0, 600},
                      QuickTypingCase{"TypedAfterTheDoubleClickTime", 600, 0}),
    [](const ::testing::TestParamInfo<QuickTypingCase>& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, TheGridHasNoTypeAheadSearch) {
    Open();
    SheetGrid* grid = m_form->Grid();
    grid->setFocus();
    grid->setCurrentIndex(Table()->index(0, Col::ColName));
    // Typing the first letters of a name must neither move the current cell nor open an editor.
    TypeText(grid, QStringLiteral("Гравокс"));
    EXPECT_EQ(grid->currentIndex(), Table()->index(0, Col::ColName));
    EXPECT_FALSE(grid->IsEditing());
}

// A recalculation tells the grid only of the cells it changed (sheet_table_model_test), and the grid
// repaints those: after every change, what the screen shows of the grid is the whole grid drawn anew.
TEST_F(MainFormTest, TheGridOnTheScreenIsTheWholeGridDrawnAnewAfterEveryChange) {
    const int flashTime = QApplication::cursorFlashTime();
    // The original flash time is put back at the end of the test.
    QApplication::setCursorFlashTime(0); // an open price editor's cursor stays as it is drawn
    Open();
    SheetGrid* grid = m_form->Grid();
    // The grid as it was last painted into the window (the headless platform's screen is the window's
    // backing store), once every pending repaint is done.
    auto onScreen = [&] {
        // Events are processed twice, so repaints posted while handling the first pass are done
        // too.
        QApplication::processEvents();
        QApplication::processEvents();
        const QPoint at = grid->mapTo(m_form, QPoint(0, 0));
        return m_form->screen()
            ->grabWindow(m_form->winId(), at.x(), at.y(), grid->width(), grid->height())
            .toImage();
    };
    // The key is sent to EdRoofL directly, after the step before has typed into it.
    auto backspace = [&] { QTest::keyClick(Child<QLineEdit>(m_form, "EdRoofL"), Qt::Key_Backspace); };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the roof typed and its material chosen", [&] { RoofExample(); }},
        {"a price confirmed", [&] { TypePrice(kRowKdPlus2, Col::ColPriceS, "100"); }},
        {"a price typed, its row still in edit",
         [&] { TypePrice(kRowKdPlus2, Col::ColPriceN, "50", Qt::Key_Tab); }},
        {"a length typed while the row is in edit", [&] { TypeInto("EdRoofL", "15005"); }},
        {"Backspace in the length", backspace},
        {"another material", [&] { Choose("CbRoofNoise", 3); }},
        {"the seal ticked", [&] { Child<QCheckBox>(m_form, "ChSeal")->click(); }},
    };
    // For each step: grab before, act, grab after, and expect a change. A forced full repaint of
    // the viewport must then give the same pixels, so a cell the partial repaint missed would show
    // as a difference.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QImage before = onScreen();
        step.act();
        const QImage shown = onScreen();
        ASSERT_FALSE(shown.isNull());
        EXPECT_NE(shown, before) << "the step changed nothing on the screen";
        grid->viewport()->repaint();
        EXPECT_EQ(onScreen(), shown);
    }
    QApplication::setCursorFlashTime(flashTime);
}

TEST_F(MainFormTest, DeleteEmptiesASelectedPriceCellOnly) {
    Open();
    RoofExample();
    // 50 a sheet × 4.5 sheets = 225.
    TypePrice(kRowKdPlus2, Col::ColPriceN, "50");
    ASSERT_EQ(Text("StSumma"), "225.00");
    SheetGrid* grid = m_form->Grid();
    grid->setFocus();
    grid->setCurrentIndex(Table()->index(kRowKdPlus2, Col::ColName));
    // Delete on the name cell leaves the price alone.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), "50");
    grid->setCurrentIndex(Table()->index(kRowKdPlus2, Col::ColPriceN));
    // Shift+Delete on the price cell empties it and the row's sum, and the total drops to 0.00.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QString());
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), QString());
    EXPECT_EQ(Text("StSumma"), "0.00");
}

struct RefusedPrice {
    const char* name;
    QString typed;
};

class RefusedPriceTest : public MainFormTest, public ::testing::WithParamInterface<RefusedPrice> {};

TEST_P(RefusedPriceTest, IsRefusedWithTheFieldsMessageAndThePriceKept) {
    Open();
    RoofExample();
    // A valid price of 100 is confirmed first; the refused text that follows must leave it and its
    // total (100 × 1.8 = 180) in place.
    TypePrice(kRowKdPlus2, Col::ColPriceS, "100");
    QString shown;
    AnswerNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); }, &shown);
    TypePrice(kRowKdPlus2, Col::ColPriceS, GetParam().typed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
    // The message quotes the text as typed and names the field PriceS.
    EXPECT_EQ(shown, "'" + GetParam().typed + "' is not a valid floating point value for field 'PriceS'");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "100");
    EXPECT_EQ(Text("StSumma"), "180.00");
}

// The cases are a minus among the digits, 13 digits (one more than the 12 taken below), and a 1
// followed by 308 zeros.
INSTANTIATE_TEST_SUITE_P(MainForm, RefusedPriceTest,
                         ::testing::Values(RefusedPrice{"NoNumber", "1-2"},
                                           RefusedPrice{"ThirteenDigits", "1000000000000"},
                                           RefusedPrice{"BeyondADouble", "1" + QString(308, u'0')}),
                         testsupport::CaseName{});

TEST_F(MainFormTest, APriceTheModelRefusesThroughTheGridIsShownNotThrown) {
    Open();
    RoofExample();
    TypePrice(kRowKdPlus2, Col::ColPriceS, "100");
    QString shown;
    AnswerNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); }, &shown);
    // Past the editor's own check, straight into the grid's adapter as a view would call it.
    EXPECT_FALSE(Table()->setData(Table()->index(kRowKdPlus2, Col::ColPriceS), 1e13, Qt::EditRole));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
    EXPECT_TRUE(shown.contains(QStringLiteral("is not a valid floating point value"))) << shown.toStdString();
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "100");
}

TEST_F(MainFormTest, APriceOfTwelveDigitsIsTaken) {
    Open();
    RoofExample();
    // 999999999999 × 1.8 = 1799999999998.2, shown with two decimals.
    TypePrice(kRowKdPlus2, Col::ColPriceS, "999999999999");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "999999999999");
    EXPECT_EQ(Text("StSumma"), "1799999999998.20");
}

TEST_F(MainFormTest, CommaPricesUnderACommaLocale) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    RoofExample();
    // 12,5 a sheet × 4.5 = 56,25 in the cell, and 56.25 in the total.
    TypePrice(kRowKdPlus2, Col::ColPriceN, "12,5");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), "12,5");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), "56,25");
    EXPECT_EQ(Text("StSumma"), "56.25");
}

// ---------------------------------------------------------------- saved state

TEST_F(MainFormTest, EverythingComesBackAfterCloseAndReopen) {
    Open();
    // Every kind of input gets a value: dimensions, selectors of each part, the door counter, all
    // three options, and prices in three rows.
    RoofExample();
    TypeInto("EdHoodL", "900");
    TypeInto("EdHoodW", "1100");
    Choose("CbHoodNoise", 1);
    TypeInto("EdTailGateL", "800");
    TypeInto("EdTailGateW", "1000");
    Choose("CbTailGateHeat", 2);
    TypeInto("EdFloorL", "2000");
    TypeInto("EdFloorW", "1400");
    Choose("CbFloorVibro", 5);
    Choose("CbDoorVibro", 3);
    Choose("CbDoorNoise", 1);
    Choose("CbDoorHeat", 2);
    auto* doors = Child<QSpinBox>(m_form, "SpNumDoors");
    // setValue bypasses the keyboard, yet the change still reaches the model, as the reopened
    // numDoors of 5 shows.
    doors->setValue(5);
    Child<QCheckBox>(m_form, "ChTorpeda")->click();
    Child<QCheckBox>(m_form, "ChParcelShelf")->click();
    Child<QCheckBox>(m_form, "ChSeal")->click();
    TypePrice(kRowKdPlus2, Col::ColPriceS, "12.5");
    TypePrice(kRowGv5, Col::ColPriceN, "900");
    TypePrice(kRowTape, Col::ColPriceS, "0.75");

    // The sheet rows and inputs are copied before Reopen destroys the model. For selectors, only
    // the item index and text are taken, the parts compared afterwards.
    std::vector<calc::SheetRow> before;
    for (int r = 0; r < 18; ++r)
        before.push_back(m_form->Model().State().Sheet.Row(r));
    const calc::CalcInputs inputsBefore = [&] {
        calc::CalcInputs copy;
        const calc::CalcInputs& in = m_form->Model().Inputs();
        copy.dimensions = in.dimensions;
        copy.numDoors = in.numDoors;
        copy.options = in.options;
        for (std::size_t i = 0; i < calc::kSelectorCount; ++i) {
            copy.selectors[i].itemIndex = in.selectors[i].itemIndex;
            copy.selectors[i].text = in.selectors[i].text;
        }
        return copy;
    }();
    const QString sumBefore = Text("StSumma");
    const QString weightBefore = Text("StAllWeight");

    Reopen();
    const calc::CalcInputs& in = m_form->Model().Inputs();
    EXPECT_EQ(in.dimensions, inputsBefore.dimensions);
    EXPECT_EQ(in.numDoors, 5);
    EXPECT_EQ(in.options, inputsBefore.options);
    for (std::size_t i = 0; i < calc::kSelectorCount; ++i) {
        EXPECT_EQ(in.selectors[i].itemIndex, inputsBefore.selectors[i].itemIndex) << i;
        EXPECT_EQ(in.selectors[i].text, inputsBefore.selectors[i].text) << i;
    }
    for (int r = 0; r < 18; ++r)
        EXPECT_EQ(m_form->Model().State().Sheet.Row(r), before[static_cast<std::size_t>(r)]) << "row " << r;
    // The same values are then checked through the widgets, along with the last row being current
    // again.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "12.5");
    EXPECT_EQ(Child<QComboBox>(m_form, "CbDoorVibro")->currentText(), "КД duo-lam 2.7");
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdFloorL")->text(), "2000");
    EXPECT_TRUE(Child<QCheckBox>(m_form, "ChParcelShelf")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(m_form, "SpNumDoors")->value(), 5);
    EXPECT_EQ(Text("StSumma"), sumBefore);
    EXPECT_EQ(Text("StAllWeight"), weightBefore);
    EXPECT_EQ(m_form->Grid()->currentIndex().row(), kRowTape);
}

TEST_F(MainFormTest, TheWindowComesBackWhereItWas) {
    Open();
    m_form->move(120, 130);
    // The position is read back after processing so the move has taken effect. The reopened window
    // must stand at it.
    QApplication::processEvents();
    const QPoint where = m_form->pos();
    Reopen();
    EXPECT_EQ(m_form->pos(), where);
}

TEST_F(MainFormTest, AFailureToStoreIsShownAndTheWindowStillCloses) {
    Open();
    RoofExample();
    // The settings file cannot be written where a folder of that name stands.
    ASSERT_TRUE(QDir().mkpath(m_config.IniFile()));
    QString shown;
    AnswerNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); }, &shown);
    // The message must name Brovalin.ini, and Close still sees the window destroyed.
    Close();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.contains("Brovalin.ini")) << shown.toStdString();
}

// Stored values the window cannot read are never written over when it closes.
class UnreadableStoredState : public MainFormTest {
  protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // Errors are collected instead of shown, and the former presenter is kept for TearDown.
        m_previous =
            shell::SetErrorPresenter([this](const QString&, const QString& text) { m_errors << text; });
    }
    void TearDown() override {
        shell::SetErrorPresenter(m_previous);
        MainFormTest::TearDown();
    }
    QStringList m_errors;
    shell::ErrorPresenter m_previous;
};

TEST_F(UnreadableStoredState, ADamagedFileIsKeptAsideAndAFreshOneStoredOnClose) {
    // The first line opens a section header it never closes. The test expects the window to treat
    // the file as damaged.
    const QByteArray damaged(
        "[General\nEdRoofL.Text=1500\nSpNumDoors.Value=4\nStStorePrice.Caption=\"150:0;\"\n");
    {
        QFile file(m_config.IniFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    Open();
    // Opening reports one error naming the copy kept aside as Brovalin.ini.damaged-* in the config
    // directory. None of the damaged values is loaded, so the sum stays 0.00.
    ASSERT_EQ(m_errors.size(), 1);
    const QStringList copies = QDir(m_config.Path()).entryList({QStringLiteral("Brovalin.ini.damaged-*")});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = m_config.Path() + QLatin1Char('/') + copies.first();
    EXPECT_TRUE(m_errors.first().contains(copy)) << m_errors.first().toStdString();
    EXPECT_EQ(Text("StSumma"), "0.00");
    RoofExample();
    Close();
    // After closing, the copy holds the damaged bytes unchanged, and a new settings file reads
    // without error with the roof values typed in this test.
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    QSettings fresh(m_config.IniFile(), QSettings::IniFormat);
    EXPECT_EQ(fresh.status(), QSettings::NoError);
    EXPECT_EQ(fresh.value("EdRoofL.Text").toString(), "1500");
    EXPECT_EQ(fresh.value("CbRoofVibro.Text").toString(), "КД plus 2");
}

TEST_F(UnreadableStoredState, AFileThatCannotBeOpenedIsLeftAsItIs) {
    // A pipe stands where the file should be: it cannot be read as a file, and must not be replaced.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_config.IniFile()).constData(), 0600), 0);
    Open();
    // One error naming the path is reported at opening. Closing stores nothing, so the pipe
    // remains, existing but not a regular file.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(m_config.IniFile())) << m_errors.first().toStdString();
    RoofExample();
    Close();
    EXPECT_EQ(m_errors.size(), 1) << "closing stores nothing, so it has nothing to fail at";
    EXPECT_FALSE(QFileInfo(m_config.IniFile()).isFile());
    EXPECT_TRUE(QFileInfo(m_config.IniFile()).exists());
}

TEST_F(MainFormTest, APriceStillBeingTypedIsKeptWhenTheWindowCloses) {
    Open();
    RoofExample();
    SheetGrid* grid = m_form->Grid();
    grid->setFocus();
    // The editor is opened and 40 typed with no Return. Reopening shows the price kept, and the
    // sum is 40 × 4.5 = 180.
    grid->setCurrentIndex(Table()->index(kRowKdPlus2, Col::ColPriceN));
    grid->edit(Table()->index(kRowKdPlus2, Col::ColPriceN));
    QTest::keyClicks(QApplication::focusWidget(), "40");
    Reopen();
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), "40");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), "180");
}

TEST_F(MainFormTest, CommaLocaleRoundTripReopenedUnderAPointLocaleKeepsFractions) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Open();
    RoofExample();
    TypePrice(kRowKdPlus2, Col::ColPriceS, "12,5");
    Close();
    QSettings stored(m_config.IniFile(), QSettings::IniFormat);
    // Under the comma locale, the stored list has the price written with a comma in the second
    // entry, row 1's.
    EXPECT_TRUE(stored.value("StStorePrice.Caption").toString().startsWith("0:0;12,5:0;"));

    // Read back under the C locale, the price is 12.5, and 12.5 × 1.8 = 22.5.
    QLocale::setDefault(QLocale::c());
    Open();
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "12.5");
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), "22.5");
}

struct StoredListCase {
    const char* name;
    const char* list;
    int row;
    const char* priceS;
    const char* priceN;
};

class StoredListTest : public MainFormTest, public ::testing::WithParamInterface<StoredListCase> {};

TEST_P(StoredListTest, LoadsIntoTheGridWhenTheWindowOpens) {
    const StoredListCase& c = GetParam();
    {
        QSettings stored(m_config.IniFile(), QSettings::IniFormat);
        // The list is stored under StStorePrice.Caption before Open.
        stored.setValue("StStorePrice.Caption", QString::fromUtf8(c.list));
    }
    Open();
    EXPECT_EQ(Cell(c.row, Col::ColPriceS), QString::fromUtf8(c.priceS));
    EXPECT_EQ(Cell(c.row, Col::ColPriceN), QString::fromUtf8(c.priceN));
    // Only the row of the case may be priced, or no row at all when the case expects no price.
    int priced = 0;
    for (int r = 0; r < 18; ++r)
        priced += !Cell(r, Col::ColPriceS).isEmpty() || !Cell(r, Col::ColPriceN).isEmpty();
    EXPECT_EQ(priced, c.priceS[0] || c.priceN[0] ? 1 : 0);
}

// Entries are "per m2:per sheet;" in row order. In "0:0;7:8;", row 1 has both, and only the
// per-sheet 8 is shown. A text with no list in it leaves every price blank.
INSTANTIATE_TEST_SUITE_P(Opening, StoredListTest,
                         ::testing::Values(StoredListCase{"SingleValue", "5", 0, "5", ""},
                                           StoredListCase{"BothPricesBecomePerSheet", "0:0;7:8;", 1, "", "8"},
                                           StoredListCase{"PerSheetEntry", "0:0;0:0;0:900;", 2, "", "900"},
                                           StoredListCase{"NothingStoredYet", "StStorePrice", 0, "", ""}),
                         [](const ::testing::TestParamInfo<StoredListCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- Clear

TEST_F(MainFormTest, ClearDeclinedChangesNothing) {
    Open();
    RoofExample();
    TypePrice(kRowKdPlus2, Col::ColPriceS, "100");
    bool cancelWasDefault = false;
    // Return goes to the focused Cancel button, so the test expects nothing to have changed.
    AnswerNextModal([&](QWidget* modal) {
        // Отмена holds the focus, so Enter answers it.
        auto* cancel = modal->findChild<QPushButton*>("BuCancel");
        cancelWasDefault = cancel != nullptr && cancel->hasFocus();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    Child<QPushButton>(m_form, "BuClear")->click();
    EXPECT_TRUE(cancelWasDefault);
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), "100");
    EXPECT_EQ(Text("StSumma"), "180.00");
    EXPECT_EQ(Child<QComboBox>(m_form, "CbRoofVibro")->currentText(), "КД plus 2");
}

TEST_F(MainFormTest, ClearConfirmedEmptiesEverythingAndStaysEmptyAfterReopening) {
    Open();
    RoofExample();
    Child<QCheckBox>(m_form, "ChSeal")->click();
    Child<QSpinBox>(m_form, "SpNumDoors")->setValue(3);
    TypePrice(kRowKdPlus2, Col::ColPriceS, "100");
    // 7 a sheet in row kRowGv5, whose amount is blank, since no part uses its material.
    TypePrice(kRowGv5, Col::ColPriceN, "7"); // a material not in use loses its price too
    QString question;
    AnswerNextModal([&](QWidget* modal) {
        // MesForm is checked before use. The question is read from its LaMes child's plainText
        // property, then Continue is clicked.
        if (MesForm)
            question = MesForm->findChild<QWidget*>("LaMes")->property("plainText").toString();
        modal->findChild<QPushButton*>("BuContinue")->click();
    });
    Child<QPushButton>(m_form, "BuClear")->click();
    EXPECT_EQ(question, "\nВы действительно хотите очистить все введенные данные ?");
    // Everything is as at first opening, with the last row current.
    for (int r = 0; r < 18; ++r)
        for (int column = Col::ColAmountS; column <= Col::ColSumma; ++column)
            EXPECT_EQ(Cell(r, column), QString()) << r << ',' << column;
    EXPECT_EQ(Text("StSumma"), "0.00");
    EXPECT_EQ(Text("StAllWeight"), "0.000");
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QString());
    EXPECT_EQ(Child<QComboBox>(m_form, "CbRoofVibro")->currentIndex(), 0);
    EXPECT_FALSE(Child<QCheckBox>(m_form, "ChSeal")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(m_form, "SpNumDoors")->value(), 0);
    EXPECT_EQ(m_form->Grid()->currentIndex().row(), kRowTape);

    Close();
    QString list;
    // After Clear, the stored list is 18 entries of "0:0;", one per row.
    for (int r = 0; r < 18; ++r)
        list += "0:0;";
    EXPECT_EQ(QSettings(m_config.IniFile(), QSettings::IniFormat).value("StStorePrice.Caption").toString(),
              list);
    Open();
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceS), QString());
    EXPECT_EQ(Child<QComboBox>(m_form, "CbRoofVibro")->currentText(), QString());
}

// ---------------------------------------------------------------- help

TEST_F(MainFormTest, HelpPressedThreeTimesLeavesOneHelpWindowThatGoesWithTheWindow) {
    Open();
    auto* help = Child<QPushButton>(m_form, "BuHelp");
    // Three clicks in a row must leave a single help window as a child of the form.
    for (int i = 0; i < 3; ++i)
        help->click();
    const QList<THelpForm*> open = m_form->findChildren<THelpForm*>();
    ASSERT_EQ(open.size(), 1);
    QPointer<THelpForm> helpWindow = open.front();
    EXPECT_TRUE(helpWindow->isVisible());
    EXPECT_FALSE(helpWindow->isModal()); // the calculation goes on beside it
    // Typing into the calculation window still reaches the model while help is open.
    TypeInto("EdRoofL", "1500");
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::RoofL), " 1500");

    helpWindow->close();
    // The closed help window is destroyed, so the QPointer turns null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpWindow.isNull(); }, 2000));
    // Pressing help again makes a new window, and HelpForm() returns it.
    help->click();
    ASSERT_NE(m_form->HelpForm(), nullptr);
    helpWindow = m_form->HelpForm();
    Close();
    EXPECT_TRUE(helpWindow.isNull()) << "the help window is destroyed with the calculation window";
}

// ---------------------------------------------------------------- print

TEST_F(MainFormTest, PrintPostsTheOpenRowAndShowsThePreviewOfTheSheetAsItIsNow) {
    // The test watches this instance's visibility, so pressing print must show the preview made
    // here.
    TFPrintForm preview;
    Open();
    RoofExample();
    SheetGrid* grid = m_form->Grid();
    grid->setFocus();
    grid->setCurrentIndex(Table()->index(kRowKdPlus2, Col::ColPriceS));
    grid->edit(Table()->index(kRowKdPlus2, Col::ColPriceS));
    // The price is typed but not confirmed. Printing must post it (100 × 1.8 = 180), leave the
    // sheet in Browse and make the last row current.
    QTest::keyClicks(QApplication::focusWidget(), "100"); // typed, not yet confirmed
    bool previewShown = false;
    // The timer fires while the click is still being handled, as the check right after the click
    // requires. It records whether the preview is visible, then closes it.
    QTimer::singleShot(100, [&] {
        previewShown = preview.isVisible();
        preview.close();
    });
    Child<QPushButton>(m_form, "BuPrint")->click();
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), "180");
    EXPECT_EQ(Text("StSumma"), "180.00");
    EXPECT_EQ(m_form->Grid()->currentIndex().row(), kRowTape);
    EXPECT_EQ(m_form->Model().Sheet().GetState(), calc::DsMaterial::State::Browse);
}

// ---------------------------------------------------------------- windows opened again and again

// Records the palettes with which the style draws the parts it keeps as cached pictures under keys made of
// the palette's cacheKey() (combo boxes, spin boxes, push buttons, header sections), for the widgets of
// one window. Installed for the application while it lives.
class PaletteRecordingStyle : public QProxyStyle {
  public:
    // Wraps a fresh instance of the named base style.
    explicit PaletteRecordingStyle(const QString& base) : QProxyStyle(QStyleFactory::create(base)) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // Records before drawing, and leaves the painting itself to the base style.
        if (control == CC_ComboBox || control == CC_SpinBox)
            Record(option, widget);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_PushButtonBevel || element == CE_HeaderSection)
            Record(option, widget);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Only widgets inside this window are recorded. keys collects the cacheKey of each palette
    // they were drawn with.
    QPointer<QWidget> window;
    mutable std::set<qint64> keys;

  private:
    void Record(const QStyleOption* option, const QWidget* widget) const {
        if (window && widget != nullptr && window->isAncestorOf(widget))
            keys.insert(option->palette.cacheKey());
    }
};

class RecordedStyle {
  public:
    // Installs the recording style for the test's scope. setStyle passes ownership to the
    // application, which deletes the style it replaces, so the destructor only has to set a new
    // base style.
    RecordedStyle()
        : m_baseName(QApplication::style()->name()), m_style(new PaletteRecordingStyle(m_baseName)) {
        QApplication::setStyle(m_style); // owned by the application
    }
    ~RecordedStyle() { QApplication::setStyle(QStyleFactory::create(m_baseName)); }
    PaletteRecordingStyle& operator*() const { return *m_style; }
    PaletteRecordingStyle* operator->() const { return m_style; }

  private:
    QString m_baseName;
    PaletteRecordingStyle* m_style;
};

// Every window is built anew; what the style caches for it must be found again by the next one, or the
// cache's index grows with every window opened.
TEST_F(MainFormTest, ASecondWindowDrawsWithThePalettesAndPicturesOfTheFirst) {
    RecordedStyle style;
    // Grabs the whole form once and returns the set of palette keys used for it.
    auto drawn = [&] {
        style->keys.clear();
        style->window = m_form;
        (void)m_form->grab();
        return style->keys;
    };
    // Gathers the cache keys of the window icon and of the three buttons' icons, in a fixed order.
    auto pictures = [&] {
        std::vector<qint64> keys{m_form->windowIcon().cacheKey()};
        for (const char* name : {"BuHelp", "BuClear", "BuPrint"})
            keys.push_back(Child<QPushButton>(m_form, name)->icon().cacheKey());
        return keys;
    };
    Open();
    const std::set<qint64> first = drawn();
    const std::vector<qint64> firstPictures = pictures();
    ASSERT_FALSE(first.empty());
    // A second grab of the same window must give the same set.
    EXPECT_EQ(drawn(), first) << "drawn again, the same window uses the same palettes";
    Reopen();
    const std::set<qint64> second = drawn();
    std::vector<qint64> added;
    // Both sets are sorted, as set_difference needs. added holds the keys only the second window
    // used.
    std::set_difference(second.begin(), second.end(), first.begin(), first.end(), std::back_inserter(added));
    EXPECT_TRUE(added.empty()) << added.size() << " palettes the first window did not use";
    EXPECT_EQ(pictures(), firstPictures);
}

// ---------------------------------------------------------------- the headless command agrees

TEST_F(MainFormTest, TheHeadlessCommandPrintsTheSheetTheWindowShowedWhenItClosed) {
    Open();
    RoofExample();
    Choose("CbDoorVibro", 1);
    Child<QSpinBox>(m_form, "SpNumDoors")->setValue(4);
    TypePrice(kRowKdPlus2, Col::ColPriceN, "12.5");
    std::vector<calc::SheetRow> shown;
    for (int r = 0; r < 18; ++r)
        shown.push_back(m_form->Model().State().Sheet.Row(r));
    const QString sum = Text("StSumma");
    const QString weight = Text("StAllWeight");
    // Closing stores the state that the headless program then reads from the same settings file.
    Close();

    QProcess sheet;
    sheet.start(QStringLiteral(RASCHET_SHEET_PROGRAM), {"--settings", m_config.IniFile()});
    // The program must exit with 0 within 10 s. Its stderr is shown if it does not.
    ASSERT_TRUE(sheet.waitForFinished(10000));
    ASSERT_EQ(sheet.exitCode(), 0) << sheet.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(sheet.readAllStandardOutput()).split("\r\n", Qt::SkipEmptyParts);
    // 20 CRLF lines: row 1 at lines[1], row 2 at lines[2], and the total line last.
    ASSERT_EQ(lines.size(), 20);
    // Row 2 has 1.8 m2, 4.5 sheets, 12.5 a sheet, and a sum of 12.5 × 4.5 = 56.25 with weight
    // 6.75. Row 1's size "530*750*1,6" is quoted because it contains a comma.
    EXPECT_EQ(lines[2], "2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,,12.5,56.25,6.75");
    EXPECT_EQ(lines[1], "1,Кордилат 'Тормель plus',\"530*750*1,6\",3.2,8,,,,8.8");
    // The total line must carry the very sum and weight texts the window showed before closing.
    EXPECT_EQ(lines[19], QStringLiteral(",Итого,,,,,,%1,%2").arg(sum, weight));
}

} // namespace
