// ShowError and MesDialog texts (a caller's text is never taken for a format), the standard error box,
// and the guard that shows an exception from a handler instead of letting it reach the event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "support/modal.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"

namespace {

using testsupport::ModalAnswer;

// One call to the error presenter: the window caption and the full text with its prefix.
struct Shown {
    QString caption;
    QString text;
};

// Replaces the error box for one test and records what it would show.
class ErrorBoxTest : public ::testing::Test {
  protected:
    // ShowError reaches the screen through the presenter, so replacing it records calls without
    // opening a box.
    void SetUp() override {
        m_previous = shell::SetErrorPresenter([this](const QString& caption, const QString& text) {
            m_shown.push_back({caption, text});
        });
    }
    void TearDown() override { shell::SetErrorPresenter(m_previous); }

    std::vector<Shown> m_shown;

  private:
    shell::ErrorPresenter m_previous;
};

// ShowError returns 0, puts "Ошибка" as the caption, and adds "Ошибка: " in front of the text.
TEST_F(ErrorBoxTest, ShowsThePlainTextBehindThePrefixUnderTheErrorCaption) {
    EXPECT_EQ(ShowError("Невозможно получить информацию о версии модуля."), 0);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_shown[0].text, QStringLiteral("Ошибка: Невозможно получить информацию о версии модуля."));
}

TEST_F(ErrorBoxTest, FormatsPrintfArguments) {
    EXPECT_EQ(ShowError("Файл %s, строка %d, доля %.2f", "цены.ini", 12, 0.5), 0);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, QStringLiteral("Ошибка: Файл цены.ini, строка 12, доля 0.50"));
}

// A QString argument is shown as given, with none of its percent sequences formatted.
TEST_F(ErrorBoxTest, AUsersTextIsShownAsItIsWithItsPercentSigns) {
    const QString typed = QStringLiteral("скидка 5% %s %d %n");
    EXPECT_EQ(ShowError(typed), 0);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, QStringLiteral("Ошибка: ") + typed);
}

// What a standard message box that `show` opens showed; it is answered with its OK button.
struct BoxShown {
    QString caption;
    QString text;
    std::optional<QMessageBox::Icon> icon;
    qsizetype buttons = 0;
};

// ModalAnswer is given the window to answer. The box's title, text, icon and button count are
// copied before OK is clicked. If the window is not a QMessageBox, the ASSERT returns from the
// lambda without clicking.
BoxShown MessageBoxOf(const std::function<void()>& show) {
    BoxShown shown;
    ModalAnswer answer([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr) << window->metaObject()->className();
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.buttons = box->buttons().size();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    show();
    EXPECT_TRUE(answer.Answered()) << "no message box";
    return shown;
}

// No presenter is replaced here, so ShowError opens its real standard box.
TEST(ErrorBox, IsAStandardBoxWithOneOkButtonAndNoIcon) {
    const BoxShown box = MessageBoxOf([] { EXPECT_EQ(ShowError(QStringLiteral("Нет данных")), 0); });
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.text, QStringLiteral("Ошибка: Нет данных"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, 1);
}

// The text a message window shows, answered with its close box.
QString AskedText(const std::function<int()>& ask) {
    QString text;
    QString caption;
    ModalAnswer answer([&](QWidget* window) {
        text = window->findChild<QTextEdit*>(QStringLiteral("LaMes"))->toPlainText();
        caption = window->windowTitle();
        window->close();
    });
    EXPECT_EQ(ask(), MesCancel);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(caption, QStringLiteral("Сообщение"));
    return text;
}

TEST(MesDialogText, FormatsPrintfArguments) {
    EXPECT_EQ(AskedText([] { return MesDialog(3, "Удалить %d строк из «%s»?", 18, "Лист"); }),
              QStringLiteral("Удалить 18 строк из «Лист»?"));
}

TEST(MesDialogText, AUsersTextIsShownAsItIs) {
    const QString typed = QStringLiteral("100% %s готово");
    EXPECT_EQ(AskedText([&] { return MesDialog(3, typed); }), typed);
}

TEST(MesDialogText, TheWindowStandsAboveTheWindowThatAsks) {
    QWidget asking;
    asking.resize(400, 300);
    asking.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&asking));
    // With this window active, the message window is expected to take it as its transient parent
    // while having no parent widget.
    QApplication::setActiveWindow(&asking);
    QWindow* above = nullptr;
    QWidget* owner = &asking;
    ModalAnswer answer([&](QWidget* window) {
        above = window->windowHandle()->transientParent();
        owner = window->parentWidget();
        window->close();
    });
    MesDialog(MesContinue, QStringLiteral("Текст"));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(above, asking.windowHandle())
        << "a message window without a parent window can be buried under it";
    EXPECT_EQ(owner, nullptr) << "the message window has no owner";
}

TEST(ExceptionGuard, ShowsTheExceptionInACriticalBoxAndGoesOn) {
    // The exception goes no further than the guard.
    const BoxShown box = MessageBoxOf(
        [] { EXPECT_NO_THROW(shell::RunGuarded([] { throw std::runtime_error("Сбой расчета"); })); });
    EXPECT_EQ(box.caption, QStringLiteral("Расчет материалов"));
    EXPECT_EQ(box.text, QStringLiteral("Сбой расчета"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, 1);
}

TEST(ExceptionGuard, NamesAnExceptionOfUnknownKind) {
    // A thrown int has no message of its own, so it gets the generic text. bad_alloc gets the
    // out-of-memory text instead of its what().
    EXPECT_EQ(shell::ExceptionMessage(std::make_exception_ptr(42)), QStringLiteral("Неизвестная ошибка."));
    EXPECT_EQ(shell::ExceptionMessage(std::make_exception_ptr(std::bad_alloc())),
              QStringLiteral("Недостаточно памяти."));
}

} // namespace
