// The start window: its buttons and keyboard, and the flow to the calculation window (modal, freed when
// closed, the start window hidden meanwhile) and to the help window (modal, a new one every time).
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "shell/begin_form.h"
#include "shell/help_form.h"
#include "shell/main_form.h"
#include "support/config_dir.h"
#include "support/modal.h"
#include "widgets/picture_button.h"

namespace {

using shell::PictureButton;

using testsupport::ModalAnswer;

class BeginFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_form.show();
        // The ASSERT ends the test when the window never appears, since the grab, focus and modal
        // checks below all need a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    }

    // Returns nullptr when no PictureButton child has that object name.
    PictureButton* Button(const char* name) {
        return m_form.findChild<PictureButton*>(QString::fromLatin1(name));
    }

    // Where the modal window came from, and whether the start window showed meanwhile.
    struct Visit {
        // A QPointer turns null once its window is destroyed, so after the click it tells whether
        // closing freed the modal window.
        QPointer<QWidget> window;
        QString className;
        QWidget* owner = nullptr;
        bool startVisible = true;
    };
    // An answer that notes the modal window and closes it.
    ModalAnswer CloseNext(Visit& visit) {
        // Everything is read while the modal window is still open, so startVisible records whether
        // the start window was hidden during the visit, not after it.
        return ModalAnswer([this, &visit](QWidget* window) {
            visit.window = window;
            visit.className = QString::fromLatin1(window->metaObject()->className());
            visit.owner = window->parentWidget();
            visit.startVisible = m_form.isVisible();
            window->close();
        });
    }

    // Declared before m_form, so it is constructed before the form and destroyed after it, and
    // still exists while the form's children close.
    testsupport::ScopedConfigDir m_config; // the calculation window stores its inputs on closing
    TBeginForm m_form;
};

TEST_F(BeginFormTest, ButtonsStandOnTheirPlatesInAFixedWindow) {
    EXPECT_EQ(m_form.size(), QSize(797, 597));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(m_form.minimumSize(), m_form.maximumSize());
    // The title bar names the program on every desktop (Wayland shows no name for an empty title).
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Расчет материалов"));
    EXPECT_FALSE(m_form.windowIcon().isNull());
    EXPECT_EQ(Button("BuSpr")->geometry(), QRect(320, 232, 161, 49));
    EXPECT_EQ(Button("BuCalc")->geometry(), QRect(320, 312, 161, 49));
    EXPECT_EQ(Button("BuSpr")->Picture().size(), QSize(167, 59));
    EXPECT_EQ(Button("BuCalc")->Picture().size(), QSize(168, 61));
    EXPECT_EQ(m_form.Background().size(), QSize(800, 600));
}

TEST_F(BeginFormTest, TheButtonShowsThePlateOfTheBackgroundBehindIt) {
    // The window seen with and without the button's own painting differs little: the picture on the
    // button continues the plate drawn in the background.
    const QImage withButtons = m_form.grab().toImage();
    Button("BuCalc")->hide();
    const QImage background = m_form.grab().toImage();
    Button("BuCalc")->show();
    int differing = 0;
    // The 4-pixel inset on each side skips the button's edges. BuCalc at 320,312 with size 161x49
    // gives x 324..476 (153 columns) and y 316..356 (41 rows): 6273 pixels. A pixel counts as
    // differing when its red, green and blue differences sum to more than 90.
    for (int y = 312 + 4; y < 312 + 49 - 4; ++y)
        for (int x = 320 + 4; x < 320 + 161 - 4; ++x) {
            const QColor a = withButtons.pixelColor(x, y);
            const QColor b = background.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) >
                90)
                ++differing;
        }
    // 153 * 41 / 10 is 627 in integer arithmetic, a tenth of the 6273 compared pixels.
    EXPECT_LT(differing, 153 * 41 / 10) << "more than a tenth of the plate differs";
}

TEST_F(BeginFormTest, FocusStartsOnSpravkaAndTabMovesToRaschet) {
    EXPECT_EQ(m_form.focusWidget(), Button("BuSpr"));
    // Tab goes to the focused BuSpr, so focus follows the form's tab order to the next button.
    QTest::keyClick(Button("BuSpr"), Qt::Key_Tab);
    EXPECT_EQ(m_form.focusWidget(), Button("BuCalc"));
}

TEST_F(BeginFormTest, RaschetHidesTheStartWindowForAModalCalculationWindowThatFreesItself) {
    Visit visit;
    ModalAnswer answer = CloseNext(visit);
    QTest::mouseClick(Button("BuCalc"), Qt::LeftButton);
    // Stops the test before reading visit when no modal window came up.
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(visit.className, QStringLiteral("TMainForm"));
    EXPECT_EQ(visit.owner, &m_form);
    EXPECT_FALSE(visit.startVisible);
    EXPECT_TRUE(visit.window.isNull()) << "the calculation window is freed when it closes";
    EXPECT_TRUE(m_form.isVisible());
    // The freed window also left no TMainForm child behind on the start window.
    EXPECT_TRUE(m_form.findChildren<TMainForm*>().isEmpty());
}

TEST_F(BeginFormTest, EnterOnTheFocusedRaschetOpensAFreshCalculationWindowEachTime) {
    // One Tab from BuSpr puts focus on BuCalc, so each Return below reaches it; the second pass
    // shows a new window opens after the first one was freed.
    QTest::keyClick(Button("BuSpr"), Qt::Key_Tab);
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        Visit visit;
        ModalAnswer answer = CloseNext(visit);
        QTest::keyClick(m_form.focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(visit.className, QStringLiteral("TMainForm"));
        EXPECT_TRUE(visit.window.isNull());
        EXPECT_TRUE(m_form.isVisible());
    }
}

TEST_F(BeginFormTest, SpravkaOpensANewModalHelpWindowOnEveryPress) {
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        Visit visit;
        bool blocked = false;
        ModalAnswer answer([&](QWidget* window) {
            visit.window = window;
            visit.owner = window->parentWidget();
            // Checked while the help window is up: it must be both the active modal widget and
            // modal itself.
            blocked = QApplication::activeModalWidget() == window && window->isModal();
            visit.startVisible = m_form.isVisible();
            window->close();
        });
        // Space on the button triggers it from the keyboard, as the mouse click does in the other
        // tests.
        QTest::keyClick(Button("BuSpr"), Qt::Key_Space);
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(visit.owner, &m_form);
        EXPECT_TRUE(blocked);
        EXPECT_TRUE(visit.startVisible);
        EXPECT_TRUE(visit.window.isNull()) << "the help window is destroyed when closed";
        EXPECT_TRUE(m_form.findChildren<THelpForm*>().isEmpty());
    }
}

TEST(BeginFormPicture, AnUnreadablePictureLeavesAWorkingWindowWithoutIt) {
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A file that exists but whose contents are not a picture, beside the missing file: the two
    // ways loading the background can fail.
    broken.write("\xFF\xD8\xFF\xE0 not really a picture");
    broken.close();
    for (const QString& path : {dir.filePath(QStringLiteral("missing.jpg")), broken.fileName()}) {
        // Built with no parent and the given picture path, so the fixture's default picture is not
        // used.
        TBeginForm form(nullptr, path);
        // A failed load leaves the background null instead of stopping construction.
        EXPECT_TRUE(form.Background().isNull());
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_FALSE(form.grab().isNull());
        bool opened = false;
        ModalAnswer answer([&](QWidget* window) {
            opened = qobject_cast<THelpForm*>(window) != nullptr;
            window->close();
        });
        // The buttons still open the help window without a background picture.
        QTest::mouseClick(form.findChild<PictureButton*>(QStringLiteral("BuSpr")), Qt::LeftButton);
        EXPECT_TRUE(opened);
    }
}

} // namespace
