#pragma once
// The quote book's tests drive the real windows: a calculation window on private settings (the user's
// documents, data with the trash, and cache in the test's folder), its book opened by Ctrl+J, and the
// book's dialogs and questions answered as a user answers them. The free helpers serve fixtures of
// their own (several windows at once); QuoteBookFixture is the common one: one window, the book's
// folder «Расчёты» in the documents, and the errors the program shows collected in m_errors.

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "quotebook/quote_book.h"
#include "quotebook/quote_details_dialog.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "storage/quote_file.h"
#include "support/config_dir.h"
#include "support/modal.h"
#include "support/scoped_env.h"
#include "widgets/common.h"

namespace testsupport {

// The child `name` of `parent`; a failure when there is none.
template <class T> T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Opens a calculation window into `form` as the start window does, its new quotes dated 13.12.2026
// (`quoteToOpen` as named on the command line), and waits for its opening tick.
inline TMainForm* OpenCalculation(QPointer<TMainForm>& form, const QString& quoteToOpen = {}) {
    form = new TMainForm;
    form->Session().SetToday([] { return QDate(2026, 12, 13); });
    if (!quoteToOpen.isEmpty())
        form->OpenQuoteWhenOpened(quoteToOpen);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_TRUE(QTest::qWaitFor([&form] { return form->Model().Ready(); }, 3000));
    QApplication::processEvents();
    return form;
}

// Closes the window as the user does and waits until it is gone.
inline void CloseCalculation(QPointer<TMainForm>& form) {
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&form] { return form.isNull(); }, 3000));
}

// Keys go to the active window: after a dialog has gone, the window manager's part.
inline void Activate(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types Latin `text` into the window's edit `edit`, focused first.
inline void TypeInto(TMainForm* form, const char* edit, const QString& text) {
    auto* e = Child<QLineEdit>(form, edit);
    e->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(e, text);
}

// Types `text` as the keyboard does, Cyrillic letters included (QTest::keyClicks knows Latin only).
inline void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The text of the grid's cell.
inline QString Cell(TMainForm* form, int row, int column) {
    return form->Grid()->model()->index(row, column).data().toString();
}

// The book of the window, opened by Ctrl+J from the window (activated first) and shown.
inline shell::QuoteBook* OpenBook(TMainForm* form) {
    Activate(form);
    QTest::keyClick(form, Qt::Key_J, Qt::ControlModifier);
    shell::QuoteBook* book = form->QuoteBookWindow();
    EXPECT_NE(book, nullptr);
    if (book != nullptr) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(book));
    }
    return book;
}

// Answers the next question box with the button of that caption; the question's text goes to `text`,
// the captions of its buttons to `buttons`.
inline std::unique_ptr<ModalAnswer> AnswerQuestion(const char* button, QString* text = nullptr,
                                                   QStringList* buttons = nullptr, int timeoutMs = 10000) {
    return std::make_unique<ModalAnswer>(
        [button, text, buttons](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << window->metaObject()->className();
            if (text != nullptr)
                *text = box->text();
            for (QAbstractButton* b : box->buttons())
                if (buttons != nullptr)
                    *buttons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(button)) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << button;
            box->reject();
        },
        timeoutMs);
}

// Answers the save dialog that the next action brings up with a customer, a car and a phone.
inline std::unique_ptr<ModalAnswer> AnswerDetails(const QString& customer, const QString& car) {
    return std::make_unique<ModalAnswer>([customer, car](QWidget* window) {
        auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
        ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
        QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"));
        edit->setText(customer); // Cyrillic text cannot go through QTest::keyClicks
        dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"))->setText(car);
        dialog->findChild<QLineEdit*>(QStringLiteral("EdPhone"))->setText(QStringLiteral("+7 912 000-00-00"));
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdPlate")), Qt::Key_Return);
    });
}

class QuoteBookFixture : public ::testing::Test {
  protected:
    static constexpr int kRowKdPlus2 = 1; // the roof material of the example and the sample quotes

    void SetUp() override {
        m_documents = m_config.MakeDocumentsFolder();
        ASSERT_FALSE(m_documents.isEmpty());
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_documents);
        ASSERT_TRUE(QDir().mkpath(m_config.Path() + QStringLiteral("/data")));
        m_folder = m_documents + QStringLiteral("/Расчёты");
        m_previousPresenter =
            shell::SetErrorPresenter([this](const QString&, const QString& text) { m_errors << text; });
    }
    void TearDown() override {
        shell::SetErrorPresenter(m_previousPresenter);
        if (m_form)
            delete m_form.data();
    }

    TMainForm* Open(const QString& quoteToOpen = {}) { return OpenCalculation(m_form, quoteToOpen); }
    void Close() { CloseCalculation(m_form); }
    shell::QuoteBook* Book() { return OpenBook(m_form); }
    // Waits until the book has read the folder.
    void WaitForTheList() {
        m_form->Session().Index().WaitUntilRead();
        QApplication::processEvents();
    }
    static void Click(QWidget* window, const char* button) {
        QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton);
    }

    void TypeInto(const char* edit, const QString& text) { testsupport::TypeInto(m_form, edit, text); }
    // The roof of 1500 by 1200 mm in "КД plus 2" at 420 a sheet: 4.5 sheets, 1890.
    void RoofExample() {
        TypeInto("EdRoofL", QStringLiteral("1500"));
        TypeInto("EdRoofW", QStringLiteral("1200"));
        auto* selector = Child<QComboBox>(m_form, "CbRoofVibro");
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Down);
        QTest::keyClick(selector, Qt::Key_Down);
        m_form->Model().EditPrice(kRowKdPlus2, calc::Field::PriceN, 420);
        m_form->Model().PostPendingEdit();
    }
    QString Cell(int row, int column) const { return testsupport::Cell(m_form, row, column); }
    QString Text(const char* label) const { return Child<QLabel>(m_form, label)->text(); }
    QString Edit(const char* name) const { return Child<QLineEdit>(m_form, name)->text().trimmed(); }

    // The book's list as the user reads it: one column, top to bottom.
    static QStringList Column(shell::QuoteBook* book, int column) {
        QStringList texts;
        for (int row = 0; row < book->List()->model()->rowCount(); ++row)
            texts << book->List()->model()->index(row, column).data().toString();
        return texts;
    }
    // Saves the shown calculation through the book's button.
    static void SaveThroughTheBook(shell::QuoteBook* book, const QString& customer, const QString& car) {
        const auto answer = AnswerDetails(customer, car);
        Click(book, "BuSaveQuote");
        EXPECT_TRUE(answer->Answered());
    }
    QStringList QuoteFiles() const { return storage::QuoteFiles(m_folder); }
    // The n-th number of the year the tests' quotes are saved in.
    static QString ThisYear(int n) { return QStringLiteral("2026-%1").arg(n, 3, 10, QLatin1Char('0')); }

    ScopedConfigDir m_config;
    // The user's data folder, where the trash is, and the cache, where the book keeps what it read.
    ScopedEnv m_data{"XDG_DATA_HOME", (m_config.Path() + QStringLiteral("/data")).toUtf8()};
    ScopedEnv m_cache{"XDG_CACHE_HOME", (m_config.Path() + QStringLiteral("/cache")).toUtf8()};
    QString m_documents;
    QString m_folder;
    QStringList m_errors;
    shell::ErrorPresenter m_previousPresenter;
    QPointer<TMainForm> m_form;
};

} // namespace testsupport
