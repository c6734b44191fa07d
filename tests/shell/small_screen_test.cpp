// The program's windows on the test's virtual screen: run on a desktop's screen, on 1024 x 768, at the
// scale 1.5 on 1600 x 1000 and at the scale 2 on 1920 x 1080 (tests/CMakeLists.txt registers each). Every
// window stands on the available area with its close box; a window larger than the area keeps its controls at
// their places and sizes, and each of them can be scrolled into view.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "print/fprint_form.h"
#include "print/materials_page.h"
#include "screen/screen_fit.h"
#include "shell/begin_form.h"
#include "shell/help_form.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "storage/form_storage.h"
#include "support/config_dir.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"

namespace {

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window shown, and its place checked again once it has been framed.
void ShowAndSettle(QWidget* window) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([window] { return screen::PlacementSettled(window); }, 10000));
}

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The window stands on the available area, and its content has its designed size.
void ExpectOnScreen(QWidget* window, QSize designed) {
    EXPECT_TRUE(Available().contains(window->frameGeometry()))
        << Describe(window->frameGeometry()) << " on " << Describe(Available());
    EXPECT_EQ(screen::ContentSize(window), designed);
    if (auto* area = window->findChild<QScrollArea*>(QStringLiteral("ScreenFitArea"))) {
        ASSERT_NE(area->widget(), nullptr);
        EXPECT_EQ(area->widget()->size(), designed);
    } else {
        EXPECT_EQ(window->size(), designed) << "a window that fits is not changed";
    }
}

// `control` can be brought into view: it then lies wholly inside the window's visible part.
void ExpectReachable(QWidget* window, QWidget* control) {
    ASSERT_NE(control, nullptr);
    QRect visible = window->rect();
    if (auto* area = window->findChild<QScrollArea*>(QStringLiteral("ScreenFitArea"))) {
        // Scrolled as far as the control's top left corner allows.
        const QPoint onContent = control->mapTo(area->widget(), QPoint(0, 0));
        area->horizontalScrollBar()->setValue(onContent.x());
        area->verticalScrollBar()->setValue(onContent.y());
        visible = QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    }
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(visible.contains(place)) << control->objectName().toStdString() << " at " << Describe(place)
                                         << ", visible " << Describe(visible);
}

class SmallScreen : public ::testing::Test {
  protected:
    testsupport::ScopedConfigDir m_config;
};

TEST_F(SmallScreen, TheStartWindow) {
    TBeginForm start;
    ShowAndSettle(&start);
    ExpectOnScreen(&start, QSize(797, 597));
    for (const char* name : {"BuSpr", "BuCalc"}) {
        auto* button = start.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(161, 49));
        ExpectReachable(&start, button);
    }
}

TEST_F(SmallScreen, TheCalculationWindowWithEveryControlInReach) {
    QWidget owner;
    QPointer<TMainForm> form = new TMainForm(&owner);
    ShowAndSettle(form);
    ExpectOnScreen(form, QSize(1201, 559));
    // The places the layout gives, within the content.
    auto* print = form->findChild<QPushButton*>(QStringLiteral("BuPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->geometry(), QRect(416, 464, 113, 41));
    EXPECT_EQ(form->Grid()->size(), QSize(648, 324));
    for (const char* name :
         {"BuHelp", "BuClear", "BuPrint", "StSumma", "StaticText2", "StaticText8", "EdRoofL"})
        ExpectReachable(form, form->findChild<QWidget*>(QString::fromLatin1(name)));
    ExpectReachable(form, form->Grid());
    form->close();
}

// A placement stored on a screen that is no longer there (right of and below this one).
TEST_F(SmallScreen, TheCalculationWindowFromAScreenThatIsGone) {
    {
        QWidget elsewhere;
        elsewhere.setFixedSize(1201, 559);
        elsewhere.move(Available().right() + 400, Available().bottom() + 300);
        ShowAndSettle(&elsewhere);
        storage::FormStorage().StorePlacement(elsewhere.saveGeometry());
    }
    QWidget owner;
    QPointer<TMainForm> form = new TMainForm(&owner);
    ShowAndSettle(form);
    ExpectOnScreen(form, QSize(1201, 559));
    form->close();
}

TEST_F(SmallScreen, TheHelpWindow) {
    QWidget owner;
    QPointer<THelpForm> help = new THelpForm(&owner);
    ShowAndSettle(help);
    ExpectOnScreen(help, QSize(753, 568));
    help->close();
}

TEST_F(SmallScreen, TheMessageWindow) {
    TBeginForm start;
    ShowAndSettle(&start);
    MesButtons = MesContinue | MesCancel | MesRetry;
    QPointer<TMesForm> message = new TMesForm(nullptr, QStringLiteral("Текст"), TMesForm::DefaultCaption());
    const QSize designed = message->size();
    ShowAndSettle(message);
    EXPECT_TRUE(Available().contains(message->frameGeometry())) << Describe(message->frameGeometry());
    ExpectReachable(message, message->findChild<QPushButton*>(QStringLiteral("BuCancel")));
    EXPECT_EQ(message->findChild<QPushButton*>(QStringLiteral("BuCancel"))->size(), QSize(129, 25));
    EXPECT_EQ(designed.width(), screen::ContentSize(message).width());
    message->close();
}

// Opened again and again, the preview comes back on the screen every time (centred on the start
// window, where a preview of its size does not fit on a small screen).
TEST_F(SmallScreen, ThePreviewEveryTimeItIsOpened) {
    TBeginForm start;
    ShowAndSettle(&start);
    TFPrintForm preview(&start);
    for (int round = 1; round <= 3; ++round) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
            // The place is checked again once the window is framed.
            EXPECT_TRUE(QTest::qWaitFor([&preview] { return screen::PlacementSettled(&preview); }, 10000));
            EXPECT_TRUE(Available().contains(preview.frameGeometry()))
                << "round " << round << ": " << Describe(preview.frameGeometry()) << " on "
                << Describe(Available());
            EXPECT_EQ(preview.frPreview()->geometry(), preview.rect());
            checked = true;
            preview.close();
        });
        preview.ShowModal(&start);
        EXPECT_TRUE(checked);
    }
}

// Qt's print dialog, opened from the preview, grows when its options are shown: it stays on the screen.
TEST_F(SmallScreen, ThePrintDialogWithItsOptionsShown) {
    TBeginForm start;
    ShowAndSettle(&start);
    TFPrintForm preview(&start);
    preview.ShowPreparedPages(print::BuildMaterialsPages({}, ','));
    QRect collapsed;
    QRect expanded;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no print dialog";
                QApplication::activeModalWidget()->close();
                return;
            }
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // Qt's dialog is fitted once its size has settled after it was shown.
            EXPECT_TRUE(
                QTest::qWaitFor([dialog] { return Available().contains(dialog->frameGeometry()); }, 5000))
                << Describe(dialog->frameGeometry()) << " on " << Describe(Available());
            collapsed = dialog->frameGeometry();
            // The button that shows the options (ResetRole in the dialog's button box).
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QAbstractButton* options = nullptr;
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::ResetRole)
                    options = button;
            if (options != nullptr) {
                QTest::mouseClick(options, Qt::LeftButton);
                // The dialog grows, and is fitted once its new size has settled (a busy machine may
                // take a while).
                const bool fitted = QTest::qWaitFor(
                    [&] {
                        const QRect frame = dialog->frameGeometry();
                        return frame.height() > collapsed.height() && Available().contains(frame);
                    },
                    5000);
                expanded = dialog->frameGeometry();
                EXPECT_TRUE(fitted) << "the grown dialog was not fitted";
                checked = true;
            } else {
                ADD_FAILURE() << "no options button";
            }
            dialog->reject();
        });
        preview.frPreview()->PrintAction()->trigger();
        preview.close();
    });
    preview.ShowModal(&start);
    ASSERT_TRUE(checked);
    EXPECT_GT(expanded.height(), collapsed.height()) << "the options are shown";
    EXPECT_TRUE(Available().contains(collapsed)) << Describe(collapsed) << " on " << Describe(Available());
    EXPECT_TRUE(Available().contains(expanded)) << Describe(expanded) << " on " << Describe(Available());
}

} // namespace
