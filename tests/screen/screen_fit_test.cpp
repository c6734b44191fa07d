// Keeping windows on the screen: the placement rule on given screen areas, and fixed windows of the
// program's kind on the test's virtual screen (1920 x 1200, frames of 2 px).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

#include "screen/screen_fit.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using screen::FitOnScreen;
using screen::Placement;

constexpr int kBar = 17;

struct FitCase {
    const char* name;
    QPoint framePos;
    QSize content;
    QMargins margins;
    QRect available;
    Placement expected;
};

class FitOnScreenTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOnScreenTest, PlacesTheWindow) {
    const FitCase& c = GetParam();
    const Placement got = FitOnScreen(c.framePos, c.content, c.margins, c.available, kBar);
    EXPECT_EQ(got.frame, c.expected.frame);
    EXPECT_EQ(got.client, c.expected.client);
}

const QMargins kFrame(6, 27, 6, 6);
const QRect kScreen1024(0, 0, 1024, 768);
const QRect kScreenBelowPanel(0, 30, 1024, 738);

INSTANTIATE_TEST_SUITE_P(
    Cases, FitOnScreenTest,
    ::testing::Values(
        // The start window at its designed place on a large screen stays exactly there.
        FitCase{"FitsAtItsPlace",
                {307, 105},
                {797, 597},
                kFrame,
                {0, 0, 1920, 1080},
                {{307, 105, 809, 630}, {797, 597}}},
        // Touching the right and bottom edges exactly still fits.
        FitCase{"FitsToTheLastPixel",
                {215, 138},
                {797, 597},
                kFrame,
                kScreen1024,
                {{215, 138, 809, 630}, {797, 597}}},
        // On 1024 x 768 the start window's close box would be off the right edge: moved left and up.
        FitCase{"StartWindowOn1024",
                {307, 105},
                {797, 597},
                kFrame,
                kScreen1024,
                {{215, 105, 809, 630}, {797, 597}}},
        FitCase{"MovedUpFromTheBottom",
                {10, 600},
                {400, 300},
                kFrame,
                kScreen1024,
                {{10, 435, 412, 333}, {400, 300}}},
        // A restored place on a screen that is gone (left of and above this one).
        FitCase{"FromAScreenThatIsGone",
                {-1500, -400},
                {400, 300},
                kFrame,
                kScreen1024,
                {{0, 0, 412, 333}, {400, 300}}},
        // A panel at the top: the window stays below it.
        FitCase{"BelowAPanel",
                {100, 10},
                {400, 300},
                kFrame,
                kScreenBelowPanel,
                {{100, 30, 412, 333}, {400, 300}}},
        // The calculation window on 1024 x 768: as wide as the screen, scrolling across, its height
        // grown by the scroll bar.
        FitCase{"CalculationWindowOn1024",
                {49, 97},
                {1201, 559},
                kFrame,
                kScreen1024,
                {{0, 97, 1024, 609}, {1012, 576}}},
        // Too tall and too wide: both ways, filling the available area.
        FitCase{
            "LargerBothWays", {49, 97}, {1802, 839}, kFrame, kScreen1024, {{0, 0, 1024, 768}, {1012, 735}}},
        // Only a little too tall; the vertical scroll bar then makes the content too wide as well.
        FitCase{"OneScrollBarBringsTheOther",
                {0, 0},
                {1005, 740},
                kFrame,
                kScreen1024,
                {{0, 0, 1024, 768}, {1012, 735}}},
        // No frame known (yet): the client is the frame.
        FitCase{"WithoutFrame",
                {900, 700},
                {200, 100},
                QMargins(),
                kScreen1024,
                {{824, 668, 200, 100}, {200, 100}}},
        // No screen at all: nothing to fit to.
        FitCase{"NoScreen", {900, 700}, {200, 100}, kFrame, QRect(), {{900, 700, 212, 133}, {200, 100}}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// A fixed window of the program's kind: children at fixed places, the last one far right and down.
class FixedWindow : public QWidget {
  public:
    explicit FixedWindow(QSize size) {
        setFixedSize(size);
        first = new QLineEdit(this);
        first->setObjectName(QStringLiteral("First"));
        first->setGeometry(8, 8, 100, 24);
        hidden = new QLabel(QStringLiteral("hidden"), this);
        hidden->setObjectName(QStringLiteral("Hidden"));
        hidden->setGeometry(120, 8, 100, 24);
        hidden->hide();
        last = new QLineEdit(this);
        last->setObjectName(QStringLiteral("Last"));
        last->setGeometry(size.width() - 108, size.height() - 32, 100, 24);
        setTabOrder(last, first); // not the order of creation
        last->setFocus();
    }
    void showEvent(QShowEvent* event) override {
        screen::FitFixedWindow(this);
        QWidget::showEvent(event);
    }
    QLineEdit* first;
    QLabel* hidden;
    QLineEdit* last;
};

// The next widget Tab reaches from `widget`.
QWidget* NextTabStop(QWidget* widget) {
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible() && next->isEnabled())
            return next;
    return widget;
}

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window shown, and its place checked again once it has been framed.
void ShowAndSettle(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&window] { return screen::PlacementSettled(&window); }, 10000));
}

TEST(FitFixedWindow, AWindowThatFitsStandsExactlyWhereItWasPlaced) {
    FixedWindow window({797, 597});
    window.move(307, 105);
    ShowAndSettle(window);
    EXPECT_EQ(window.pos(), QPoint(307, 105));
    EXPECT_EQ(window.size(), QSize(797, 597));
    EXPECT_EQ(window.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(window.last->parentWidget(), &window);
}

TEST(FitFixedWindow, AWindowOffTheEdgeIsMovedOntoTheScreenKeepingItsSize) {
    const QRect screenArea = Available();
    FixedWindow window({797, 597});
    window.move(screenArea.right() - 300, screenArea.bottom() - 200);
    ShowAndSettle(window);
    EXPECT_TRUE(screenArea.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.frameGeometry().right(), screenArea.right()) << "moved just enough";
    EXPECT_EQ(window.size(), QSize(797, 597));
    EXPECT_EQ(window.findChild<QScrollArea*>(), nullptr);
}

TEST(FitFixedWindow, AWindowLargerThanTheScreenScrollsItsContentAtItsDesignedSize) {
    const QRect screenArea = Available();
    const QSize designed(screenArea.width() + 400, screenArea.height() + 300);
    FixedWindow window(designed);
    window.move(49, 97);
    ShowAndSettle(window);

    EXPECT_TRUE(screenArea.contains(window.frameGeometry()));
    EXPECT_EQ(screen::ContentSize(&window), designed);
    auto* area = window.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->geometry(), window.rect());
    ASSERT_NE(area->widget(), nullptr);
    EXPECT_EQ(area->widget()->size(), designed);
    // Every control keeps its place and size on the content, and its visibility.
    EXPECT_EQ(window.first->parentWidget(), area->widget());
    EXPECT_EQ(window.first->geometry(), QRect(8, 8, 100, 24));
    EXPECT_EQ(window.last->geometry(), QRect(designed.width() - 108, designed.height() - 32, 100, 24));
    EXPECT_TRUE(window.first->isVisible());
    EXPECT_FALSE(window.hidden->isVisible());
    // The focus and the tab order are the window's as before.
    EXPECT_EQ(window.focusWidget(), window.last);
    EXPECT_EQ(NextTabStop(window.last), window.first);
    EXPECT_EQ(NextTabStop(window.first), window.last);
    // The far corner can be scrolled into view.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QRect lastInWindow(window.last->mapTo(&window, QPoint(0, 0)), window.last->size());
    EXPECT_TRUE(area->viewport()->geometry().contains(lastInWindow));
}

TEST(FitFixedWindow, AWindowShownAgainStandsWhereItStood) {
    FixedWindow window({400, 300});
    window.move(307, 105);
    ShowAndSettle(window);
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    ASSERT_NE(frame.topLeft(), client.topLeft()) << "the test needs a frame around the client";
    for (int round = 0; round < 3; ++round) {
        window.hide();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.windowHandle()->isExposed(); }, 5000));
        ShowAndSettle(window);
        EXPECT_EQ(window.geometry(), client) << "round " << round;
        EXPECT_EQ(window.frameGeometry(), frame) << "round " << round;
    }
}

TEST(FitFixedWindow, AMovedWindowShownAgainStandsWhereTheUserLeftIt) {
    FixedWindow window({400, 300});
    window.move(307, 105);
    ShowAndSettle(window);
    window.move(500, 220);
    // The place is checked again after the move.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return screen::PlacementSettled(&window); }, 10000));
    const QRect client = window.geometry();
    window.hide();
    ShowAndSettle(window);
    EXPECT_EQ(window.geometry(), client);
    EXPECT_EQ(window.pos(), QPoint(500, 220));
}

TEST(CentredFramePos, CentresTheFramesOnTheOtherWindowEvenHiddenElseOnTheScreen) {
    FixedWindow over({400, 300});
    over.move(307, 105);
    ShowAndSettle(over);
    FixedWindow framed({200, 100});
    ShowAndSettle(framed); // framed, so that its frame is known
    const QMargins margins = screen::FrameMarginsOf(&framed);
    ASSERT_FALSE(margins.isNull()) << "the test needs frames";
    const QSize frameSize = QSize(200, 100).grownBy(margins);

    const auto overShown = screen::CentredFramePos(&framed, &over);
    ASSERT_TRUE(overShown.has_value());
    EXPECT_EQ(QRect(*overShown, frameSize).center(), over.frameGeometry().center());
    over.hide();
    EXPECT_EQ(screen::CentredFramePos(&framed, &over), overShown) << "a hidden window's place counts";

    const auto onScreen = screen::CentredFramePos(&framed, nullptr);
    ASSERT_TRUE(onScreen.has_value());
    EXPECT_EQ(QRect(*onScreen, frameSize).center(), Available().center());
}

TEST(StandAbove, TheWindowBelongsToTheWindowItWasOpenedFrom) {
    QWidget owner;
    owner.resize(300, 200);
    auto* child = new QLineEdit(&owner);
    ShowAndSettle(owner);
    QWidget window;
    window.resize(200, 100);
    screen::StandAbove(&window, child);
    ShowAndSettle(window);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(window.parentWidget(), nullptr) << "it is not owned by that window";
}

} // namespace
