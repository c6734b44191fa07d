// The quote book «Журнал расчетов» driven through the real windows: opened by its button, Ctrl+J or the
// heading's menu, a car saved, a new calculation, the car opened again with its prices; save and save
// as new; unsaved work asked about; the caption; a restart showing the quote again; damaged quotes and
// ones whose totals differ, folders that cannot be made and Cyrillic names; deleting to the trash; a
// PDF of a quote; a quote named on the command line; the list's order, search and keys; the list
// following what other copies of the program save, its selection and scroll kept, and a deleted
// quote's neighbour selected; a fault in a quote command shown without ending the program.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_details_dialog.h"
#include "quotebook/quote_list.h"
#include "quotes/known_details.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "storage/quote_file.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/qt_print.h"
#include "support/quote_book_fixture.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"

namespace {

using shell::QuoteBook;
using shell::QuoteListModel;
using shell::SheetTableModel;
using testsupport::AnswerDetails;
using testsupport::AnswerQuestion;
using testsupport::Child;
using Col = SheetTableModel::Column;

using QuoteBookTest = testsupport::QuoteBookFixture;

// Covers the whole round trip: the roof example is priced, saved through the book, and replaced by
// a new calculation, and then the saved quote is opened again. The car's inputs must come back
// with the prices table untouched in between.
TEST_F(QuoteBookTest, SavedThenNewThenOpenedBringsTheFirstCarBackWithItsPrices) {
    Open();
    RoofExample();
    // The sum is captured before saving. It is the yardstick for the list's «Сумма» cell and for
    // the reopened window, which must both show the same text with two decimals.
    const QString sum = Text("StSumma");
    ASSERT_EQ(sum, QStringLiteral("1890.00"));

    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->windowTitle(), QStringLiteral("Журнал расчетов"));
    EXPECT_TRUE(book->Status()->text().startsWith(QStringLiteral("Новый расчет")));
    // The file name is built from the number first, then the customer, " - ", and the car, as the
    // next check expects.
    SaveThroughTheBook(book, QStringLiteral("Иванов Иван"), QStringLiteral("Лада Веста"));
    // Printing the collected errors on failure shows why a refused save produced no file.
    ASSERT_EQ(QuoteFiles().size(), 1) << m_errors.join('\n').toStdString();
    EXPECT_EQ(QFileInfo(QuoteFiles().first()).fileName(),
              ThisYear(1) + QStringLiteral(" Иванов Иван - Лада Веста.raschet"));
    EXPECT_EQ(book->Status()->text(),
              QStringLiteral("Открыт расчет № %1: Иванов Иван, Лада Веста").arg(ThisYear(1)));
    ASSERT_EQ(book->List()->model()->rowCount(), 1);
    EXPECT_EQ(book->List()->model()->index(0, QuoteListModel::ColTotal).data().toString(), sum);

    // No question comes here, because the quote was just saved and there is nothing unsaved to ask
    // about.
    Click(book, "BuNewQuote");
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text().trimmed(), QString());
    EXPECT_EQ(Text("StSumma"), QStringLiteral("0.00"));
    // Only the car's inputs are cleared. The price column of the KD plus 2 row keeps 420, which
    // the reopened quote must show again.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("420")) << "the prices stay for the next car";
    EXPECT_TRUE(book->Status()->text().startsWith(QStringLiteral("Новый расчет")));

    // BuOpenQuote acts on the selected row, so the only row is selected first.
    book->List()->selectRow(0);
    Click(book, "BuOpenQuote");
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));
    EXPECT_EQ(Child<QComboBox>(m_form, "CbRoofVibro")->currentText(), QStringLiteral("КД plus 2"));
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("420"));
    // The row's sum is recomputed from the restored inputs and the kept price, giving the same
    // 1890 that the saved quote listed.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), QStringLiteral("1890"));
    EXPECT_EQ(Text("StSumma"), sum);
    // Any message the program raised during the round trip lands in m_errors and fails the test
    // here.
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// The heading's context menu must offer the book as its first action. Ctrl+J with the book already
// open must return the same window instead of opening a second one.
TEST_F(QuoteBookTest, TheHeadingsMenuOpensTheBookAndOneBookStaysOpen) {
    Open();
    QWidget* heading = Child<QWidget>(m_form, "Panel1");
    // A shown popup menu runs its own event loop, so its action is triggered from a timer queued
    // before the request. The 100 ms gives the menu time to appear.
    QTimer::singleShot(100, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Журнал расчетов..."));
        menu->actions().first()->trigger();
        menu->close();
    });
    // Emitting the signal drives the same handler that a right click at (10, 10) on Panel1 would.
    emit heading->customContextMenuRequested(QPoint(10, 10));
    // The book may open only after the menu has closed, so the test polls for up to 3 seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->QuoteBookWindow() != nullptr; }, 3000));
    QuoteBook* first = m_form->QuoteBookWindow();
    QTest::keyClick(m_form, Qt::Key_J, Qt::ControlModifier);
    // The same pointer proves Ctrl+J reused the open book.
    EXPECT_EQ(m_form->QuoteBookWindow(), first);
    // Exactly one QuoteBook among the form's children, so no hidden second book was made either.
    EXPECT_EQ(m_form->findChildren<QuoteBook*>().size(), 1);
}

// The first Ctrl+S asks for details and creates a file. The second, after an edit, writes over
// that file, keeping number ThisYear(1) and clearing the changed flag.
TEST_F(QuoteBookTest, CtrlSSavesAndSavingAgainUpdatesTheSameFile) {
    Open();
    RoofExample();
    {
        const auto answer = AnswerDetails(QStringLiteral("Петров"), QStringLiteral("Нива"));
        // The answer object is scoped: it answers the modal that opens during the key click, and
        // Answered tells whether one came.
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer->Answered());
    }
    ASSERT_EQ(QuoteFiles().size(), 1);
    const QString file = QuoteFiles().first();
    // Typing after the save marks the session as changed, so the second Ctrl+S must actually
    // write.
    TypeInto("EdHoodL", QStringLiteral("900"));
    EXPECT_TRUE(m_form->Session().QuoteChanged());
    m_form->activateWindow(); // the window manager's part once the dialog has gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    {
        const auto answer = AnswerDetails(QStringLiteral("Петров"), QStringLiteral("Нива"));
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer->Answered());
    }
    // Still one file with the same path: the update neither added a quote nor renamed the file.
    EXPECT_EQ(QuoteFiles(), QStringList{file});
    EXPECT_FALSE(m_form->Session().QuoteChanged());
    // The file is read back through storage, so the check covers what was written, not only what
    // the window shows.
    const storage::Quote saved = storage::ReadQuote(file);
    EXPECT_EQ(saved.header.number, ThisYear(1));
    EXPECT_EQ(saved.values.at("EdHoodL.Text"), "900"); // its blanks gone when the focus left it
}

// A price still open in the grid's editor at Ctrl+S must be taken into the saved quote and into
// the grid.
TEST_F(QuoteBookTest, APriceBeingTypedIsSavedWithTheQuote) {
    Open();
    RoofExample();
    shell::SheetGrid* grid = m_form->Grid();
    // This is the price column of the KD plus 2 row. Editing it opens a delegate editor that takes
    // the focus.
    const QModelIndex cell = grid->model()->index(kRowKdPlus2, SheetTableModel::ColPriceN);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    // If the focus stayed on the grid, no editor opened and the keys below would go to the table
    // instead.
    ASSERT_NE(editor, grid);
    // Ctrl+A selects the old price so that the typed 555 replaces it rather than being appended.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("555"));
    {
        // Ctrl+S straight from the price's editor, the price neither confirmed nor left.
        const auto answer = AnswerDetails(QStringLiteral("Петров"), QStringLiteral("Нива"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer->Answered());
    }
    ASSERT_EQ(QuoteFiles().size(), 1) << m_errors.join('\n').toStdString();
    const storage::Quote saved = storage::ReadQuote(QuoteFiles().first());
    // rfind(prefix, 0) == 0 is a prefix test. The stored caption must begin with exactly this
    // text, with 555 in it.
    EXPECT_EQ(saved.values.at("StStorePrice.Caption").rfind("0:0;0:555;", 0), 0u)
        << saved.values.at("StStorePrice.Caption");
    // The grid shows 555 after the save, so the editor's value was committed to the model, not
    // only written to the file.
    EXPECT_EQ(Cell(kRowKdPlus2, SheetTableModel::ColPriceN), QStringLiteral("555"));
    // The session is unchanged afterwards: taking the open price did not leave a change behind the
    // save.
    EXPECT_FALSE(m_form->Session().QuoteChanged());
}

// After a save, an edit makes the quote changed. Closing then asks: "Отмена" keeps the window, and
// "Не сохранять" closes it without touching the file.
TEST_F(QuoteBookTest, LeavingAChangedQuoteAsksAndCancelKeepsIt) {
    Open();
    RoofExample();
    QuoteBook* book = Book();
    SaveThroughTheBook(book, QStringLiteral("Сидоров"), QStringLiteral("Приора"));
    // The bytes are read right after the save so the end of the test can prove the file was never
    // rewritten.
    const QByteArray savedBytes = [&] {
        QFile f(QuoteFiles().first());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TypeInto("EdRoofW", QStringLiteral("1300"));
    // processEvents lets the status line catch up before its text is checked.
    QApplication::processEvents();
    EXPECT_TRUE(book->Status()->text().endsWith(QStringLiteral("(изменен, не сохранен)")))
        << book->Status()->text().toStdString();

    // Each answer checks that the modal is a message box about a change, then clicks the button
    // whose text equals the given one.
    auto answerWith = [](const char* button) {
        return std::make_unique<testsupport::ModalAnswer>([button](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().contains(QStringLiteral("изменен"))) << box->text().toStdString();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(button))
                    b->click();
        });
    };
    {
        const auto answer = answerWith("Отмена");
        // close() sends the close event that raises the question; "Отмена" must veto it.
        m_form->close();
        EXPECT_TRUE(answer->Answered());
    }
    QApplication::processEvents();
    // m_form is a guarded pointer, so isNull would be true had the window been deleted.
    ASSERT_FALSE(m_form.isNull());
    EXPECT_TRUE(m_form->isVisible()) << "cancelled: the window and its changes stay";
    {
        const auto answer = answerWith("Не сохранять");
        // With "Не сохранять" the window closes and the unsaved width 1300 is dropped.
        Close();
        EXPECT_TRUE(answer->Answered());
    }
    QFile f(QuoteFiles().first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is byte for byte what the save left.
    EXPECT_EQ(f.readAll(), savedBytes);
}

// A file that cannot be read is still listed, as «расчет поврежден». Opening it reports an error
// naming the file, and both the window and the file stay as they were.
TEST_F(QuoteBookTest, ADamagedQuoteIsListedReportedAndLeftAsItIs) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString file = m_folder + QStringLiteral("/2026-004 Кузнецов.raschet");
    // These exact bytes are compared again at the end, so any rewrite of the damaged file would
    // show.
    const QByteArray damaged("[General\nEdRoofL.Text=1500\n[Quote]\nFormatVersion=1\n");
    testsupport::WriteAll(file, damaged);
    Open();
    // Typing 777 makes a new, unsaved calculation, so opening a listed quote asks about it first.
    TypeInto("EdRoofL", QStringLiteral("777"));
    QuoteBook* book = Book();
    // The list fills asynchronously, so the row is awaited for up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([book] { return book->List()->model()->rowCount() == 1; }, 5000));
    EXPECT_EQ(book->List()->model()->index(0, QuoteListModel::ColCustomer).data().toString(),
              QStringLiteral("расчет поврежден"));
    book->List()->selectRow(0);
    {
        const auto leave = AnswerQuestion("Не сохранять"); // the car typed is no quote
        Click(book, "BuOpenQuote");
        EXPECT_TRUE(leave->Answered());
    }
    // Exactly one error: the failed open reported once, not once per attempt or per reading.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(file)) << m_errors.first().toStdString();
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("поврежден"))) << m_errors.first().toStdString();
    // The open failed after the question, and the window still holds 777.
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("777"))
        << "the window keeps what it had";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    // Only that file is in the folder, hidden files included, so the failed open left nothing
    // beside it.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
}

// A plain file where the quotes folder should be stops the folder from being created. The save
// must then report «Ошибка: Расчет не сохранен.» and keep the calculation.
TEST_F(QuoteBookTest, AFolderThatCannotBeMadeGivesAMessageAndLosesNothing) {
    {
        QFile blocker(m_folder); // a file where the folder would be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Open();
    RoofExample();
    QuoteBook* book = Book();
    SaveThroughTheBook(book, QStringLiteral("Иванов"), QStringLiteral("Нива"));
    // One error, from the save through the book.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().startsWith(QStringLiteral("Ошибка: Расчет не сохранен.")))
        << m_errors.first().toStdString();
    // No quote is attached after the failed save; the window stays a new calculation.
    EXPECT_FALSE(m_form->Model().Quote().has_value());
    // The figures typed and computed before the save are all still there.
    EXPECT_EQ(Text("StSumma"), QStringLiteral("1890.00"));
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));
}

// Deleting asks with "Отмена" as the default. After "Удалить" the file goes to the trash under its
// own name, the list empties, and the window keeps its figures with no quote attached.
TEST_F(QuoteBookTest, DeletingMovesTheQuoteToTheTrash) {
    Open();
    RoofExample();
    QuoteBook* book = Book();
    // With an empty car, the question names only the customer, "(Орлов)", without a comma, as
    // checked below.
    SaveThroughTheBook(book, QStringLiteral("Орлов"), QString());
    ASSERT_EQ(QuoteFiles().size(), 1);
    const QString name = QFileInfo(QuoteFiles().first()).fileName();
    book->List()->selectRow(0);
    QString asked;
    // The answer records the question's text and checks the default button, so that pressing Enter
    // at this question would not delete.
    testsupport::ModalAnswer yes([&asked](QWidget* window) {
        auto* question = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(question, nullptr);
        asked = question->text();
        EXPECT_EQ(question->defaultButton()->text(), QStringLiteral("Отмена"));
        for (QAbstractButton* b : question->buttons())
            if (b->text() == QStringLiteral("Удалить"))
                b->click();
    });
    Click(book, "BuDeleteQuote");
    EXPECT_TRUE(yes.Answered());
    // The question names the number and the customer, and says the file goes to the trash rather
    // than being erased.
    EXPECT_EQ(asked, QStringLiteral("Удалить расчет № %1 (Орлов) в корзину?").arg(ThisYear(1)));
    EXPECT_TRUE(QuoteFiles().isEmpty());
    EXPECT_EQ(book->List()->model()->rowCount(), 0);
    // The freedesktop trash layout keeps a trashed file under files/ with its own name, here below
    // the test's config folder.
    EXPECT_TRUE(QFile::exists(m_config.Path() + QStringLiteral("/data/Trash/files/") + name));
    // The deleted quote is detached from the window, which now holds a new calculation.
    EXPECT_FALSE(m_form->Model().Quote().has_value());
    EXPECT_EQ(Text("StSumma"), QStringLiteral("1890.00")) << "the window still shows the car";
}

// The PDF of a saved quote must carry the title line with its number and date, the customer, and
// the total; pdftotext reads the text back.
TEST_F(QuoteBookTest, APdfOfAQuoteHoldsItsBlockAndTitle) {
    Open();
    RoofExample();
    QuoteBook* book = Book();
    SaveThroughTheBook(book, QStringLiteral("Фёдоров"), QStringLiteral("Гранта"));
    const QString pdf = m_config.Path() + QStringLiteral("/quote.pdf");
    // WriteQuotePdf returns false on failure, and the errors collected then explain why.
    ASSERT_TRUE(shell::WriteQuotePdf(m_form->Session(), QuoteFiles().first(), pdf))
        << m_errors.join('\n').toStdString();
    QProcess text;
    // With -layout, pdftotext keeps each line of the page whole, so "Заказчик: Фёдоров" is found
    // as one string. "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext gets up to 30 seconds before the test gives up.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(
        page.contains(QStringLiteral("Смета № %1 от %2").arg(ThisYear(1), QStringLiteral("13.12.2026"))))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Заказчик: Фёдоров"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("1890"))) << page.toStdString();
}

// Names with Ё and «» go into the file name unchanged. Passing that path to Open starts the window
// with the quote loaded.
TEST_F(QuoteBookTest, AQuoteNamedOnTheCommandLineOpensWithTheWindow) {
    Open();
    RoofExample();
    QuoteBook* book = Book();
    SaveThroughTheBook(book, QStringLiteral("Пётр Ёлкин"), QStringLiteral("ВАЗ-2107 «Жигули»"));
    const QString file = QuoteFiles().first();
    // The customer and car appear in the file name just as typed, including the quotation marks
    // around Жигули.
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QStringLiteral("Пётр Ёлкин - ВАЗ-2107 «Жигули»")));
    Close();

    // Close then Open(file) acts as a restart with the file named on the command line.
    Open(file);
    // The quote was attached at start-up, not merely listed.
    ASSERT_TRUE(m_form->Model().Quote().has_value()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(m_form->Model().Quote()->header.customer, QStringLiteral("Пётр Ёлкин"));
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColSumma), QStringLiteral("1890"));
}

// Once a quote is open, the caption gains " — № <number>[*]". Qt shows a mark in place of [*]
// while windowModified is set. A new calculation restores the bare caption.
TEST_F(QuoteBookTest, TheButtonOpensTheBookAndTheCaptionNamesTheQuoteAndItsChange) {
    Open();
    // The caption with no quote open is kept to compare against both later states.
    const QString caption = m_form->windowTitle();
    auto* button = Child<QPushButton>(m_form, "BuQuoteBook");
    EXPECT_EQ(button->text(), QStringLiteral("Журнал"));
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QuoteBook* book = m_form->QuoteBookWindow();
    ASSERT_NE(book, nullptr);
    // The book is waited for until exposed, not just created, before the example is typed and
    // saved through it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(book));
    RoofExample();
    SaveThroughTheBook(book, QStringLiteral("Иванов"), QStringLiteral("Нива"));
    EXPECT_EQ(m_form->windowTitle(), caption + QStringLiteral(" — № %1[*]").arg(ThisYear(1)));
    // Right after the save, nothing is marked as modified.
    EXPECT_FALSE(m_form->isWindowModified());
    TypeInto("EdHoodL", QStringLiteral("900"));
    EXPECT_TRUE(m_form->isWindowModified()) << "a changed quote is marked";
    {
        // Because EdHoodL changed after the save, BuNewQuote asks first; "Не сохранять" drops the
        // change.
        const auto leave = AnswerQuestion("Не сохранять");
        Click(book, "BuNewQuote");
        EXPECT_TRUE(leave->Answered());
    }
    EXPECT_EQ(m_form->windowTitle(), caption) << "a new calculation is no quote";
}

// Ctrl+Shift+S saves the open quote's content under the next number. The dialog clears the
// customer and keeps the car, and the first customer's file stays as it was.
TEST_F(QuoteBookTest, SaveAsNewGivesTheSameCarANewNumberForTheNextCustomer) {
    Open();
    RoofExample();
    {
        const auto answer = AnswerDetails(QStringLiteral("Иванов"), QStringLiteral("Нива"));
        // This answer is not checked directly; the file count below shows that the save happened.
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(QuoteFiles().size(), 1);
    const QString first = QuoteFiles().first();
    const QByteArray firstBytes = testsupport::ReadAll(first);
    TypeInto("EdHoodL", QStringLiteral("900"));
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    bool asNew = false;
    // Only the dialog titled for saving as new sets asNew, so a plain save dialog here fails the
    // check below.
    testsupport::ModalAnswer answer([&](QWidget* window) {
        auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        asNew = dialog->windowTitle() == QStringLiteral("Сохранить как новый расчет");
        // The customer starts empty and the car is prefilled: the same car for a new customer.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))->text(), QString());
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"))->text(), QStringLiteral("Нива"));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))->setText(QStringLiteral("Петров"));
        dialog->accept();
    });
    QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(asNew);
    ASSERT_EQ(QuoteFiles().size(), 2) << m_errors.join('\n').toStdString();
    EXPECT_EQ(testsupport::ReadAll(first), firstBytes) << "the first customer's quote stays as it was";
    // The session now follows the new quote, numbered ThisYear(2).
    EXPECT_EQ(m_form->Session().Quote()->header.number, ThisYear(2));
    // The hood length 900, typed after the first save, went into the new quote, not the old one.
    EXPECT_EQ(storage::ReadQuote(m_form->Session().Quote()->file).values.at("EdHoodL.Text"), "900");
}

// A new calculation that was never saved is asked about before New or before opening a listed
// quote. "Отмена" keeps it; "Не сохранять" drops it and the listed quote opens, with no file
// written.
TEST_F(QuoteBookTest, UnsavedWorkIsAskedAboutBeforeItIsLeft) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // WriteSampleQuote returns the written file's path, which the session must hold once the quote
    // is opened.
    const QString quote = testsupport::WriteSampleQuote(m_folder);
    Open();
    TypeInto("EdRoofL", QStringLiteral("1234")); // a new car, not saved
    QuoteBook* book = Book();
    WaitForTheList();
    QString asked;
    {
        // AnswerQuestion's second argument receives the question's text.
        const auto cancel = AnswerQuestion("Отмена", &asked);
        Click(book, "BuNewQuote");
        EXPECT_TRUE(cancel->Answered());
    }
    // This is the wording used when the calculation has no quote yet.
    EXPECT_EQ(asked, QStringLiteral("Новый расчет не сохранен в журнале. Сохранить его?"));
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1234")) << "cancelled: kept";
    book->List()->selectRow(0);
    {
        const auto cancel = AnswerQuestion("Отмена");
        // Return on the list opens the selected row and goes through the same question as the
        // button.
        QTest::keyClick(book->List(), Qt::Key_Return);
        EXPECT_TRUE(cancel->Answered());
    }
    // After "Отмена" no quote was opened.
    EXPECT_FALSE(m_form->Session().Quote().has_value());
    {
        const auto discard = AnswerQuestion("Не сохранять");
        QTest::keyClick(book->List(), Qt::Key_Return);
        EXPECT_TRUE(discard->Answered());
    }
    ASSERT_TRUE(m_form->Session().Quote().has_value());
    EXPECT_EQ(m_form->Session().Quote()->file, quote);
    // The opened sample quote replaced the unsaved 1234 with its own roof length.
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));
    // The folder still holds only the sample: dropping the calculation wrote nothing.
    EXPECT_TRUE(QuoteFiles() == QStringList{quote}) << "nothing saved";
}

// The quote that was open is remembered across a restart, and saving then updates its file. After
// New, the next restart starts with a new calculation.
TEST_F(QuoteBookTest, ARestartShowsTheQuoteThatWasOpenAndSavingUpdatesIt) {
    Open();
    RoofExample();
    {
        const auto answer = AnswerDetails(QStringLiteral("Иванов"), QStringLiteral("Нива"));
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(QuoteFiles().size(), 1);
    Close();

    Open();
    // After the restart the session is attached to the saved file without any open command.
    ASSERT_TRUE(m_form->Session().Quote().has_value()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(m_form->Session().Quote()->file, QuoteFiles().first());
    // endsWith is used because the caption begins with the program's own title.
    EXPECT_TRUE(m_form->windowTitle().endsWith(QStringLiteral(" — № %1[*]").arg(ThisYear(1))));
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));
    // Loading a quote at start-up does not count as unsaved work.
    EXPECT_FALSE(m_form->Session().UnsavedWork());
    TypeInto("EdHoodL", QStringLiteral("900"));
    {
        const auto answer = AnswerDetails(QStringLiteral("Иванов"), QStringLiteral("Нива"));
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
    }
    // The second save wrote over the restored quote's file instead of numbering a new one.
    EXPECT_EQ(QuoteFiles().size(), 1) << "saved again, not a second time";

    {
        const auto answer = AnswerQuestion("Не сохранять");
        Click(Book(), "BuNewQuote"); // unchanged: nothing to ask
        // No question appeared, because the save just above left nothing changed.
        EXPECT_FALSE(answer->Answered());
    }
    Close();
    Open();
    // New detached the quote before closing, so this restart comes back with no quote.
    EXPECT_FALSE(m_form->Session().Quote().has_value()) << "a new calculation when it closed";
}

// A sample quote whose roof width was changed in the file to 118 no longer agrees with its stored
// totals. The list marks it with a tip and an icon, opening asks first, and opening reads the file
// without rewriting it.
TEST_F(QuoteBookTest, AQuoteWhoseTotalsDifferIsListedSoAndOpenedOnlyAfterTheQuestion) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString file = testsupport::WriteSampleQuote(m_folder);
    // Only the stored input changes. The totals in the file stay those of width 1200, so
    // recomputing gives a different cost.
    testsupport::WriteAll(file, testsupport::ReadAll(file).replace("EdRoofW.Text=1200", "EdRoofW.Text=118"));
    // These bytes are compared at the end to show that opening the quote did not rewrite it.
    const QByteArray bytes = testsupport::ReadAll(file);
    Open();
    QuoteBook* book = Book();
    WaitForTheList();
    ASSERT_EQ(book->List()->model()->rowCount(), 1);
    const QModelIndex row = book->List()->model()->index(0, QuoteListModel::ColNumber);
    EXPECT_TRUE(
        row.data(Qt::ToolTipRole).toString().contains(QStringLiteral("изменен вне программы или поврежден")))
        << row.data(Qt::ToolTipRole).toString().toStdString();
    // A valid DecorationRole means the number cell shows an icon next to the number.
    EXPECT_TRUE(row.data(Qt::DecorationRole).isValid());
    book->List()->selectRow(0);
    QString asked;
    {
        const auto cancel = AnswerQuestion("Отмена", &asked);
        Click(book, "BuOpenQuote");
        EXPECT_TRUE(cancel->Answered());
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("изменен вне программы или поврежден"))) << asked.toStdString();
    // The question names the cost among what differs.
    EXPECT_TRUE(asked.contains(QStringLiteral("стоимость"))) << asked.toStdString();
    // "Отмена" leaves the session without a quote.
    EXPECT_FALSE(m_form->Session().Quote().has_value());
    {
        const auto open = AnswerQuestion("Открыть");
        Click(book, "BuOpenQuote");
        EXPECT_TRUE(open->Answered());
    }
    ASSERT_TRUE(m_form->Session().Quote().has_value());
    // The window shows the file's width 118 as stored, not the value its totals were made from.
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofW")->text(), QStringLiteral("118"));
    EXPECT_EQ(testsupport::ReadAll(file), bytes);
}

// Numbers sort by their count and not as text, names sort in Russian order, and the filter finds Ё
// when е is typed.
TEST_F(QuoteBookTest, TheListSortsNumbersByCountNamesInRussianOrderAndFindsYoAsE) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // Counts 998 to 1001 cross from three digits to four, and 5 has one digit, so a text
    // comparison of the numbers would give another order than the one expected.
    const std::pair<int, const char*> quotes[] = {
        {998, "Яковлев"}, {999, "Ёлкин"}, {1000, "Елисеев"}, {1001, "Абрамов"}, {5, "Ёлкин"}};
    for (const auto& [count, customer] : quotes) {
        testsupport::SampleCar car;
        car.number = ThisYear(count);
        car.customer = QString::fromUtf8(customer);
        testsupport::WriteSampleQuote(m_folder, car);
    }
    Open();
    QuoteBook* book = Book();
    WaitForTheList();
    // By count, newest first: 1001, 1000, 999, 998, 5.
    EXPECT_EQ(Column(book, QuoteListModel::ColNumber),
              (QStringList{ThisYear(1001), ThisYear(1000), ThisYear(999), ThisYear(998), ThisYear(5)}))
        << "the newest first";
    book->List()->sortByColumn(QuoteListModel::ColCustomer, Qt::AscendingOrder);
    // In Russian order Ё goes with Е, before Я. "Елисеев" comes before both "Ёлкин" rows because,
    // with ё taken as е, "ели" sorts before "елк".
    EXPECT_EQ(Column(book, QuoteListModel::ColCustomer),
              (QStringList{QStringLiteral("Абрамов"), QStringLiteral("Елисеев"), QStringLiteral("Ёлкин"),
                           QStringLiteral("Ёлкин"), QStringLiteral("Яковлев")}));
    book->Filter()->setText(QStringLiteral("елкин")); // Cyrillic cannot go through QTest::keyClicks
    // "елкин" typed with е matches both Ёлкин rows.
    EXPECT_EQ(book->List()->model()->rowCount(), 2);
    book->Filter()->clear();
    QTest::keyClicks(book->Filter(), QStringLiteral("1234567"));
    // All five rows still match the typed digits.
    EXPECT_EQ(book->List()->model()->rowCount(), 5) << "the phone's digits";
}

// «Сумма» is what the customer pays: a quote with works lists its total to pay, not the materials'
// total, and sorts by it; the materials' total is in the cell's tip.
TEST_F(QuoteBookTest, TheSumListedIsTheTotalToPay) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    testsupport::SampleCar materialsOnly; // 1890.00 of materials, nothing else
    materialsOnly.number = ThisYear(5);
    testsupport::WriteSampleQuote(m_folder, materialsOnly);
    testsupport::SampleCar withWorks;
    withWorks.number = ThisYear(6);
    withWorks.customer = QStringLiteral("Петров");
    storage::Quote quote = testsupport::SampleQuote(withWorks);
    // Four doors at 1500 make 6000.00 of works.
    quote.works.lines = {{"Шумоизоляция дверей", "шт.", 4, 1500}};
    // A 10% discount on works is 600.00 of the 6000.00.
    quote.works.discount = {10, calc::DiscountBase::Works};
    quote.header.totalWorks = QStringLiteral("6000.00");
    quote.header.totalDiscount = QStringLiteral("600.00");
    // To pay: 1890.00 of materials + 6000.00 of works − 600.00 discount = 7290.00.
    quote.header.totalToPay = QStringLiteral("7290.00");
    // The quote is written through storage under the name QuoteFileName builds, so the works and
    // totals set above go into the file.
    storage::WriteQuote(m_folder + QLatin1Char('/') +
                            storage::QuoteFileName(withWorks.number, withWorks.customer, withWorks.car),
                        quote);
    Open();
    QuoteBook* book = Book();
    WaitForTheList();
    // Sorted ascending by the listed sum, 1890.00 comes before 7290.00, so quote 5 comes before
    // quote 6.
    book->List()->sortByColumn(QuoteListModel::ColTotal, Qt::AscendingOrder);
    EXPECT_EQ(Column(book, QuoteListModel::ColNumber), (QStringList{ThisYear(5), ThisYear(6)}));
    EXPECT_EQ(Column(book, QuoteListModel::ColTotal),
              (QStringList{QStringLiteral("1890.00"), QStringLiteral("7290.00")}));
    // After that sort, row 1 is quote 6. Its tip shows the materials' 1890.00 and the 600.00
    // discount behind the 7290.00.
    const QString tip =
        book->List()->model()->index(1, QuoteListModel::ColTotal).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Материалы: 1890.00"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Скидка: 600.00"))) << tip.toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// A copy under another file name carries the same number. Both rows show that number and both tips
// say another quote has it too.
TEST_F(QuoteBookTest, ANumberTwoFilesShowIsMarkedInBoth) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    testsupport::SampleCar car;
    car.number = ThisYear(7);
    const QString first = testsupport::WriteSampleQuote(m_folder, car);
    // The copy's name holds no number, so the number shown for it comes from its content.
    ASSERT_TRUE(QFile::copy(first, m_folder + QStringLiteral("/копия.raschet")));
    Open();
    QuoteBook* book = Book();
    WaitForTheList();
    ASSERT_EQ(book->List()->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = book->List()->model()->index(row, QuoteListModel::ColNumber);
        EXPECT_EQ(index.data().toString(), ThisYear(7));
        EXPECT_TRUE(
            index.data(Qt::ToolTipRole).toString().contains(QStringLiteral("есть и у другого расчета")));
    }
}

// Return opens the selected quote, Delete asks (cancelled here, so the file stays), and Escape
// closes the book.
TEST_F(QuoteBookTest, KeysOpenDeleteAndClose) {
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString file = testsupport::WriteSampleQuote(m_folder);
    Open();
    QuoteBook* book = Book();
    WaitForTheList();
    book->List()->setFocus();
    book->List()->selectRow(0);
    // Return with the list focused opens the selected quote with no question, since no unsaved
    // work is open.
    QTest::keyClick(book->List(), Qt::Key_Return);
    ASSERT_TRUE(m_form->Session().Quote().has_value());
    QString asked;
    {
        const auto cancel = AnswerQuestion("Отмена", &asked);
        QTest::keyClick(book->List(), Qt::Key_Delete);
        EXPECT_TRUE(cancel->Answered());
    }
    // The sample quote's header is 2026-001 for Иванов Иван with a Лада Веста, and all three
    // appear in the question.
    EXPECT_EQ(asked, QStringLiteral("Удалить расчет № 2026-001 (Иванов Иван, Лада Веста) в корзину?"));
    EXPECT_TRUE(QFileInfo::exists(file));
    book->activateWindow(); // the window manager's part once the question has gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(book));
    QTest::keyClick(book->List(), Qt::Key_Escape);
    // Escape closes the book, after which the form no longer reports a book window.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->QuoteBookWindow() == nullptr; }, 3000));
}

// Two quotes written by a separate process appear through the folder's watch, with no refresh
// asked for here. The selection stays on this window's quote.
TEST_F(QuoteBookTest, TheListFollowsWhatAnotherCopySaves) {
    Open();
    RoofExample();
    QuoteBook* book = Book();
    {
        // Ctrl+S in the calculation window with the book open: the new quote is listed and selected.
        const auto answer = AnswerDetails(QStringLiteral("Иванов"), QStringLiteral("Нива"));
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_EQ(book->List()->model()->rowCount(), 1);
    // Saving with the book open lists the new quote and selects it.
    EXPECT_EQ(book->SelectedFile(), QuoteFiles().value(0));

    // Another copy of the program, on this computer or another, saves two quotes into the folder.
    QProcess other;
    // QUOTE_SAVER is the helper program's path as given when the tests were built. It gets the
    // folder and two further arguments.
    other.start(QString::fromUtf8(QUOTE_SAVER), {m_folder, QStringLiteral("2"), QStringLiteral("2026")});
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    // 1 + 2 = 3 rows, awaited for up to 5 seconds as the watch reports the new files.
    EXPECT_TRUE(QTest::qWaitFor([book] { return book->List()->model()->rowCount() == 3; }, 5000))
        << "the folder's watch";
    // Newest first: the other process took the next two numbers after this one's.
    EXPECT_EQ(Column(book, QuoteListModel::ColNumber), (QStringList{ThisYear(3), ThisYear(2), ThisYear(1)}));
    EXPECT_EQ(book->SelectedFile(), m_form->Session().Quote()->file) << "the selection stays";
}

// ---------------------------------------------------------------------------------------------------
// The list follows the folder row by row: what this seat selected and where it scrolled to stay while
// other seats save, change and delete quotes; a quote deleted here leaves its neighbour selected.

class QuoteListTest : public QuoteBookTest {
  protected:
    // Quotes 2026-001 to 2026-0nn of Иванов in the book's folder; their files, by count from 1.
    std::vector<QString> WriteQuotes(int count) {
        // EXPECT and not ASSERT, because gtest's fatal ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(QDir().mkpath(m_folder));
        std::vector<QString> files;
        for (int n = 1; n <= count; ++n)
            files.push_back(WriteQuote(n, QStringLiteral("Иванов")));
        return files;
    }
    // The sample quote numbered 2026-0nn of `customer`, written as another seat writes it; its file.
    QString WriteQuote(int n, const QString& customer) {
        // The sample quote is built once and copied for each number, so 40 or 180 writes do not
        // rebuild it.
        if (!m_sample)
            m_sample = testsupport::SampleQuote();
        storage::Quote quote = *m_sample;
        quote.header.number = ThisYear(n);
        quote.header.customer = customer;
        // The file name is always built with Иванов, whatever customer is given. Writing number n
        // again with another customer therefore replaces that number's file instead of adding a
        // second one, which the change cases below rely on.
        const QString file =
            m_folder + QLatin1Char('/') +
            storage::QuoteFileName(quote.header.number, QStringLiteral("Иванов"), quote.header.car);
        storage::WriteQuote(file, quote);
        return file;
    }
    // The book looks at the folder again, as when it is activated, and reads what changed.
    void LookAgain() {
        // Refresh has the index look at the folder again; WaitForTheList waits until the list has
        // taken what it read.
        m_form->Session().Index().Refresh();
        WaitForTheList();
    }
    static QString CurrentFile(QuoteBook* book) {
        // The current index can differ from the selection, so the file is read from the current
        // row's kFileRole to check both.
        return book->List()->currentIndex().data(QuoteListModel::kFileRole).toString();
    }

    // Built on first use by WriteQuote and reused for every later quote.
    std::optional<storage::Quote> m_sample;
};

// With 40 quotes listed, one selected and the view scrolled away from it, each change by another
// seat must keep the selection, the current row and the scroll position.
TEST_F(QuoteListTest, TheSelectionAndTheScrollStayWhileOtherSeatsChangeTheBook) {
    const std::vector<QString> files = WriteQuotes(40);
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    WaitForTheList();
    QTableView* list = book->List();
    // Every change the list is told must hold together, row by row, in the list and behind its sorting.
    const QAbstractItemModelTester sortedTester(list->model(),
                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* sorted = qobject_cast<QSortFilterProxyModel*>(list->model());
    ASSERT_NE(sorted, nullptr);
    // A second tester watches the source model behind the sorting proxy, so the changes the list
    // is told are checked before sorting too.
    const QAbstractItemModelTester listTester(sorted->sourceModel(),
                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(list->model()->rowCount(), 40);

    // Newest first the rows run 40, 39, 38, so files[37], quote 38, is the third row.
    const QString selected = files[37]; // 2026-038: the third row, the newest first
    book->Select(selected);
    ASSERT_EQ(book->SelectedFile(), selected);
    // Scrolled down, the selected quote out of sight.
    QScrollBar* scroll = list->verticalScrollBar();
    // Half the maximum scrolls well past the first rows, leaving the third row out of sight.
    scroll->setValue(scroll->maximum() / 2);
    QApplication::processEvents();
    const int scrolled = scroll->value();
    // Under QTableView's default per-item scrolling the value counts rows, so more than 3 puts the
    // selected third row above the viewport.
    ASSERT_GT(scrolled, 3);
    ASSERT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())))
        << "the selection is in sight";

    struct Change {
        const char* name;
        std::function<void()> make;
        QStringList firstNumbers; // the top of the list afterwards
    };
    // The top rows expected after each change, in order. Saving 41 puts it on top of 41, 40, 39,
    // 38. Deleting files[38], which is quote 39, leaves 41, 40, 38, 37. Deleting files[0], quote 1
    // at the bottom, leaves the top as it was. Rewriting 20 or 38 changes no numbers.
    const Change changes[] = {
        {"another seat saves a new quote",
         [&] { WriteQuote(41, QStringLiteral("Петров")); },
         {ThisYear(41), ThisYear(40), ThisYear(39), ThisYear(38)}},
        {"another seat deletes one",
         [&] { ASSERT_TRUE(QFile::remove(files[38])); },
         {ThisYear(41), ThisYear(40), ThisYear(38), ThisYear(37)}},
        {"another seat deletes the last one",
         [&] { ASSERT_TRUE(QFile::remove(files[0])); },
         {ThisYear(41), ThisYear(40), ThisYear(38), ThisYear(37)}},
        {"another seat changes one",
         [&] { WriteQuote(20, QStringLiteral("Сидоров")); },
         {ThisYear(41), ThisYear(40), ThisYear(38), ThisYear(37)}},
        {"another seat changes the selected one",
         [&] { WriteQuote(38, QStringLiteral("Кузнецов")); },
         {ThisYear(41), ThisYear(40), ThisYear(38), ThisYear(37)}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // Each change is read through one explicit look at the folder, so each check sees that
        // change alone.
        LookAgain();
        EXPECT_EQ(Column(book, QuoteListModel::ColNumber).mid(0, 4), change.firstNumbers);
        EXPECT_EQ(book->SelectedFile(), selected);
        EXPECT_EQ(CurrentFile(book), selected);
        // The scroll value must not move even when rows are inserted above or removed below the
        // viewport.
        EXPECT_EQ(scroll->value(), scrolled) << "the list stays where it was scrolled to";
    }
    // 40 quotes + 1 saved − 2 deleted = 39.
    EXPECT_EQ(list->model()->rowCount(), 39);
    const int row = list->currentIndex().row();
    // The last change rewrote quote 38 for Кузнецов, and the current row is that same quote with
    // its new customer.
    EXPECT_EQ(list->model()->index(row, QuoteListModel::ColCustomer).data().toString(),
              QStringLiteral("Кузнецов"));
    EXPECT_EQ(list->model()->index(row, QuoteListModel::ColNumber).data().toString(), ThisYear(38));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// Many quotes that come at once (a first reading, another seat's day of quotes) go to the list's end as
// they come and are sorted once read: the list holds together, ends in its order, and keeps the
// selection.
TEST_F(QuoteListTest, ManyQuotesAtOnceEndSortedKeepingTheSelection) {
    // One hundred quotes arriving together must end sorted, newest first. Forty more, after
    // sorting by customer, must end in that column's order, and quote 10 stays selected
    // throughout.
    const std::vector<QString> files = WriteQuotes(40);
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    WaitForTheList();
    QTableView* list = book->List();
    const QAbstractItemModelTester sortedTester(list->model(),
                                                QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString selected = files[9]; // 2026-010
    book->Select(selected);
    ASSERT_EQ(book->SelectedFile(), selected);
    // Quotes 41 to 140, all read in one look.
    for (int n = 41; n <= 140; ++n)
        WriteQuote(n, QStringLiteral("Петров"));
    LookAgain();
    QStringList newestFirst;
    // The whole list is expected, 140 down to 1, not only its top.
    for (int n = 140; n >= 1; --n)
        newestFirst << ThisYear(n);
    EXPECT_EQ(Column(book, QuoteListModel::ColNumber), newestFirst);
    EXPECT_EQ(book->SelectedFile(), selected);
    EXPECT_EQ(CurrentFile(book), selected);
    // Sorted by another column, then many at once again: in that column's order.
    list->sortByColumn(QuoteListModel::ColCustomer, Qt::AscendingOrder);
    for (int n = 141; n <= 180; ++n)
        WriteQuote(n, QStringLiteral("Алексеев"));
    LookAgain();
    const QStringList customers = Column(book, QuoteListModel::ColCustomer);
    // 40 + 100 + 40 = 180 rows.
    ASSERT_EQ(customers.size(), 180);
    EXPECT_EQ(customers.first(), QStringLiteral("Алексеев"));
    EXPECT_EQ(customers.last(), QStringLiteral("Петров"));
    // localeAwareCompare checks the whole column, in the same Russian order the list uses for
    // names.
    EXPECT_TRUE(std::is_sorted(customers.begin(), customers.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    }));
    EXPECT_EQ(book->SelectedFile(), selected);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// Deleting the selected quote selects its neighbour: the next one down the list, or the one above at
// its end.
TEST_F(QuoteListTest, DeletingTheSelectedQuoteSelectsItsNeighbour) {
    // Twenty quotes, listed 20 down to 1. The neighbour chosen after a delete is the next row
    // down, or the row above when the deleted quote was the last row.
    const std::vector<QString> files = WriteQuotes(20);
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    WaitForTheList();
    struct Case {
        const char* name;
        int deleted; // counts of the numbers
        int selected;
    };
    // In the middle, 10 goes and 9 below it is selected. Quote 1 is the last row, so 2 above it is
    // selected. Quote 20 is the first row and 19 follows it. After 20 has gone, 18 sits below 19,
    // so 17 follows.
    const Case cases[] = {
        {"in the middle", 10, 9},
        {"the last row", 1, 2},
        {"the first row", 20, 19},
        {"below the first", 18, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts start at 1 and the vector at 0, hence the − 1.
        const QString file = files[static_cast<std::size_t>(c.deleted - 1)];
        book->Select(file);
        ASSERT_EQ(book->SelectedFile(), file);
        {
            const auto yes = AnswerQuestion("Удалить");
            Click(book, "BuDeleteQuote");
            EXPECT_TRUE(yes->Answered());
        }
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(Column(book, QuoteListModel::ColNumber).contains(ThisYear(c.deleted)));
        EXPECT_EQ(book->SelectedFile(), files[static_cast<std::size_t>(c.selected - 1)]);
        EXPECT_EQ(CurrentFile(book), files[static_cast<std::size_t>(c.selected - 1)]);
        // The delete button stays enabled because the neighbour is selected.
        EXPECT_TRUE(Child<QPushButton>(book, "BuDeleteQuote")->isEnabled());
    }
    // 20 − 4 deletions = 16.
    EXPECT_EQ(book->List()->model()->rowCount(), 16);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------------------
// A fault that is no storage error (a fault of the program) met by a quote command: the program's
// error box tells it, nothing is saved and the windows go on.

TEST_F(QuoteBookTest, AFaultInAQuoteCommandIsShownAndTheWindowsGoOn) {
    // An exception thrown inside a quote command must be shown in a message box with its text and
    // stopped there. Nothing is saved, the windows stay, and the commands work again once the
    // fault is gone.
    Open();
    RoofExample();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    // Every command takes a price still being typed first: there the fault is made.
    const QMetaObject::Connection fault =
        QObject::connect(&m_form->Session(), &quotes::QuoteSession::aboutToTake,
                         [] { throw std::logic_error("сбой программы"); });
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"the book's «Сохранить»", [&] { Click(book, "BuSaveQuote"); }},
        {"the book's «Сохранить как новый»", [&] { Click(book, "BuSaveQuoteAsNew"); }},
        {"the book's «Новый»", [&] { Click(book, "BuNewQuote"); }},
        {"Ctrl+S in the calculation window",
         [&] {
             testsupport::Activate(m_form);
             QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
         }},
    };
    // Each command has its own scoped answer, so a box that fails to appear for one case shows
    // under that case's trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        testsupport::ModalAnswer box([&shown](QWidget* window) {
            auto* message = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(message, nullptr) << window->metaObject()->className();
            shown = message->text();
            message->accept();
        });
        // EXPECT_NO_THROW shows the exception did not leave the command; the box proves it was
        // caught and shown.
        EXPECT_NO_THROW(c.command());
        EXPECT_TRUE(box.Answered());
        // The box shows the exception's what() text unchanged.
        EXPECT_EQ(shown, QStringLiteral("сбой программы"));
    }
    // Disconnected before the final save, which would otherwise meet the same fault.
    QObject::disconnect(fault);
    // None of the four commands wrote a file.
    EXPECT_TRUE(QuoteFiles().isEmpty());
    EXPECT_EQ(Text("StSumma"), QStringLiteral("1890.00")) << "the window keeps what it shows";
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(book->isVisible());
    SaveThroughTheBook(book, QStringLiteral("Иванов"), QStringLiteral("Нива"));
    // With the fault gone, a save through the book writes a file, so no command was left blocked.
    EXPECT_EQ(QuoteFiles().size(), 1) << "the commands work again";
}

// The save dialog's completion offers the likeliest customer first, so that «ив», Down and Enter take
// the customer whose name starts so, and that customer's phone, not another's whose second word does;
// with the car typed first, that car's customer.
TEST_F(QuoteBookTest, TheCustomerCompletedFirstIsTheLikeliest) {
    // Three quotes: Иванова Анна with a Лада Веста, and two for Алексеев Иван with a Kia Rio. "ив"
    // starts the first name and starts Алексеев's second word. With no car typed, Иванова must be
    // offered first; with Kia Rio typed, Алексеев must be.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    struct Quote {
        int count;
        QString customer, phone, car;
    };
    const Quote quotes[] = {
        {1, QStringLiteral("Иванова Анна"), QStringLiteral("+7 900 222-22-22"), QStringLiteral("Лада Веста")},
        {2, QStringLiteral("Алексеев Иван"), QStringLiteral("+7 900 111-11-11"), QStringLiteral("Kia Rio")},
        {3, QStringLiteral("Алексеев Иван"), QStringLiteral("+7 900 111-11-11"), QStringLiteral("Kia Rio")},
    };
    for (const Quote& quote : quotes) {
        testsupport::SampleCar car;
        car.number = ThisYear(quote.count);
        car.customer = quote.customer;
        car.phone = quote.phone;
        car.car = quote.car;
        testsupport::WriteSampleQuote(m_folder, car);
    }
    // An index of the folder, read fully before any dialog asks it.
    quotes::QuoteIndex index(m_folder);
    index.Refresh();
    index.WaitUntilRead();
    struct Case {
        const char* name;
        QString car, customer, phone;
    };
    const Case cases[] = {
        {"the name that starts with the text", QString(), QStringLiteral("Иванова Анна"),
         QStringLiteral("+7 900 222-22-22")},
        {"the customer of the car typed first", QStringLiteral("Kia Rio"), QStringLiteral("Алексеев Иван"),
         QStringLiteral("+7 900 111-11-11")},
    };
    for (const Case& c : cases) {
        // A fresh memory and dialog for each case, so the first case's choice cannot steer the
        // second.
        shell::QuoteDetailsMemory memory;
        memory.index = &index;
        shell::QuoteDetailsDialog dialog({}, shell::QuoteDetailsDialog::Purpose::New, nullptr, memory);
        dialog.findChild<QLineEdit*>(QStringLiteral("EdCar"))->setText(c.car);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* customer = dialog.findChild<QLineEdit*>(QStringLiteral("EdCustomer"));
        customer->setFocus();
        // Each letter is sent as a key event carrying its text, because QTest::keyClicks cannot
        // type Cyrillic.
        for (const QChar letter : QStringLiteral("ив")) // typed as a keyboard would type them
            QTest::sendKeyEvent(QTest::Click, customer, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        QWidget* popup = customer->completer()->popup();
        ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 3000)) << c.name;
        // Down moves to the first offer in the popup and Return takes it.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        EXPECT_EQ(customer->text(), c.customer) << c.name;
        // The phone comes from the chosen customer's quotes, so it shows which customer was really
        // taken.
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("EdPhone"))->text(), c.phone) << c.name;
    }
}

// Calls `seen` at the first paint of what it watches, before the paint.
class FirstPaint : public QObject {
  public:
    // m_seen is called at most once, from the first paint event that reaches the filter.
    explicit FirstPaint(std::function<void()> seen) : m_seen(std::move(seen)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_seen)
            std::exchange(m_seen, nullptr)();
        // Returning false lets the paint go on; the filter only watches.
        return false;
    }

  private:
    std::function<void()> m_seen;
};

// The save dialog shows before it learns the book (learning thousands of quotes takes milliseconds the
// user should not wait for); what it knows is asked for once, when it has been painted, and it offers
// it then.
TEST_F(QuoteBookTest, TheSaveDialogLearnsTheBookOnceItIsPainted) {
    // The dialog asks memory.known for what the book knows only after its first paint, and exactly
    // once, then offers the customer it learnt.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    testsupport::SampleCar first;
    first.number = ThisYear(1);
    first.customer = QStringLiteral("Иванова Анна");
    testsupport::WriteSampleQuote(m_folder, first);
    quotes::QuoteIndex index(m_folder);
    index.Refresh();
    index.WaitUntilRead();
    std::optional<quotes::KnownDetails> known;
    int asked = 0;
    shell::QuoteDetailsMemory memory;
    memory.index = &index;
    // Each request is counted, and KnownDetails is built from the index only on the first one.
    memory.known = [&]() -> const quotes::KnownDetails& {
        ++asked;
        if (!known)
            known.emplace(index);
        return *known;
    };
    shell::QuoteDetailsDialog dialog({}, shell::QuoteDetailsDialog::Purpose::New, nullptr, memory);
    // The times it was asked when its first paint came.
    std::optional<int> askedAtFirstPaint;
    // The count is recorded at the first paint event, before that paint is drawn.
    FirstPaint watch([&] { askedAtFirstPaint = asked; });
    dialog.installEventFilter(&watch);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* customer = dialog.findChild<QLineEdit*>(QStringLiteral("EdCustomer"));
    const auto offered = [customer] {
        return static_cast<QStringListModel*>(customer->completer()->model())->stringList();
    };
    // The completer's model fills after the paint, so the customer is awaited for up to 3 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered().contains(first.customer); }, 3000));
    // Zero requests by the first paint: the dialog appeared before learning.
    EXPECT_EQ(askedAtFirstPaint, 0);
    // One request in all, however many times the offers were read.
    EXPECT_EQ(asked, 1);
}

// The save dialog's completions follow the book: a customer another seat saved meanwhile is offered,
// whether the dialog was shown then or is shown only afterwards (an accepted dialog still alive is
// hidden while its save changes the book).
TEST_F(QuoteBookTest, TheSaveDialogOffersWhatTheBookLearntMeanwhile) {
    // Customers saved meanwhile by another seat must be offered, both by a dialog already showing
    // and by one shown only afterwards.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    testsupport::SampleCar first;
    first.number = ThisYear(1);
    first.customer = QStringLiteral("Иванова Анна");
    testsupport::WriteSampleQuote(m_folder, first);
    quotes::QuoteIndex index(m_folder);
    index.Refresh();
    index.WaitUntilRead();
    // Counts 2 and 3 go to the two rounds, and each customer's name carries its count, so each
    // round waits for a name that was never offered before.
    int count = 1;
    for (const bool shownMeanwhile : {true, false}) {
        const char* name = shownMeanwhile ? "shown meanwhile" : "shown afterwards";
        shell::QuoteDetailsMemory memory;
        memory.index = &index;
        shell::QuoteDetailsDialog dialog({}, shell::QuoteDetailsDialog::Purpose::New, nullptr, memory);
        if (shownMeanwhile) {
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << name;
        }
        testsupport::SampleCar another;
        another.number = ThisYear(++count);
        another.customer = QStringLiteral("Петрова Ольга %1").arg(count);
        testsupport::WriteSampleQuote(m_folder, another);
        // Look::Always makes the index read the folder again, and WaitUntilRead lets it finish
        // before the dialog is shown.
        index.Refresh(quotes::QuoteIndex::Look::Always);
        index.WaitUntilRead();
        // In the first round the dialog is already visible; in the second this is its first show.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << name;
        auto* customer = dialog.findChild<QLineEdit*>(QStringLiteral("EdCustomer"));
        const auto offered = [customer] {
            return static_cast<QStringListModel*>(customer->completer()->model())->stringList();
        };
        // Ranked as soon as the dialog is on the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered().contains(another.customer); }, 3000))
            << name << ": " << offered().join(u',').toStdString();
    }
}

// The book belongs to the calculation window: the desktop keeps it above that window (X window
// managers are told so, by WM_TRANSIENT_FOR, only for a window of a dialog's type), so that a click
// on the calculation window does not bury it.
TEST_F(QuoteBookTest, TheBookStandsAboveTheCalculationWindow) {
    // The book must be a dialog-type window whose transient parent is the form's window, yet still
    // keep a window's minimise and maximise buttons.
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    ASSERT_NE(book->windowHandle(), nullptr);
    // The transient parent is set on the native window, not only on the QWidget parent.
    EXPECT_EQ(book->windowHandle()->transientParent(), m_form->windowHandle());
    EXPECT_EQ(book->windowHandle()->type(), Qt::Dialog);
    EXPECT_TRUE(book->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint)) << "a window's buttons";
}

// The book must reopen with the geometry it last had, in the same run and after a restart, inside
// the screen's available area.
TEST_F(QuoteBookTest, TheBookOpensWhereItStoodLast) {
    Open();
    QuoteBook* book = Book();
    const QRect screen = book->screen()->availableGeometry();
    // 40 and 60 pixels in from the available area's corner, 700 by 400.
    const QRect placed(screen.left() + 40, screen.top() + 60, 700, 400);
    book->setGeometry(placed);
    QApplication::processEvents();
    // The geometry read after events is what the window manager granted, and that is what must
    // come back.
    const QRect stood = book->geometry();
    book->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->QuoteBookWindow() == nullptr; }, 3000));
    // Book() opens the book again here.
    EXPECT_EQ(Book()->geometry(), stood) << "opened again in the same run";
    Close();
    Open();
    EXPECT_EQ(Book()->geometry(), stood) << "and after a restart";
    // The whole frame, decoration included, lies within the screen's available area.
    EXPECT_TRUE(screen.contains(m_form->QuoteBookWindow()->frameGeometry()));
}

// ---------------------------------------------------------------------------------------------------
// Two seats with one quote open: the other seat is another process saving into the same folder.

class TwoSeatsTest : public QuoteBookTest {
  protected:
    // This seat saves the roof example as a quote of Иванов; its file.
    QString SaveTheExample() {
        // Ctrl+S on the roof example, with Иванов and Нива answered, must leave exactly one file.
        Open();
        RoofExample();
        const auto answer = AnswerDetails(QStringLiteral("Иванов"), QStringLiteral("Нива"));
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer->Answered());
        EXPECT_EQ(QuoteFiles().size(), 1) << m_errors.join('\n').toStdString();
        return QuoteFiles().value(0);
    }
    // The other seat opens the quote `file`, sets `key` to `value` (and the customer, when given) and
    // saves it; the file it saved.
    static QString OtherSeatSaves(const QString& file, const char* key, const char* value,
                                  const QString& customer = {}) {
        // Waits up to 30 seconds and expects a zero exit code, printing the helper's standard
        // error otherwise.
        QProcess other;
        QStringList args{QStringLiteral("--again"), file, QString::fromUtf8(key), QString::fromUtf8(value)};
        // The customer argument is passed only when given; without it the other seat keeps the
        // quote's customer.
        if (!customer.isEmpty())
            args << customer;
        other.start(QString::fromUtf8(QUOTE_SAVER), args);
        EXPECT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        // The helper prints the path it saved to, which differs from `file` when the customer
        // changed the name.
        return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    }
    void SetRoofWidth(const QString& width) {
        auto* e = Child<QLineEdit>(m_form, "EdRoofW");
        e->setFocus();
        // Selecting all first makes the typed width replace the old one.
        e->selectAll();
        QTest::keyClicks(e, width);
        QApplication::processEvents();
    }
    // Ctrl+S, the details answered as they stand, then the question that follows answered with
    // `button`; its text in `asked`, its buttons in `buttons`.
    void SaveAnswering(const char* button, QString* asked, QStringList* buttons = nullptr) {
        m_form->activateWindow(); // the window manager's part once a dialog has gone
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
        // The question's answer is made inside the details answer, so it is already waiting when
        // the question follows the dialog.
        std::unique_ptr<testsupport::ModalAnswer> question;
        const auto details = std::make_unique<testsupport::ModalAnswer>([&](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
            // Return in EdPlate accepts the dialog with its fields as they stand.
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdPlate")), Qt::Key_Return);
            question = AnswerQuestion(button, asked, buttons);
        });
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(details->Answered());
        // A null question means the details dialog never appeared.
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->Answered()) << "saved without a question";
    }
    static QString Stored(const QString& file, const char* key) {
        return QString::fromStdString(storage::ReadQuote(file).values.at(key));
    }
    static QString ChangedAt(const QString& file) {
        // Minute precision, as the messages show the other seat's time.
        return QFileInfo(file).lastModified().toString(QStringLiteral("HH:mm"));
    }
};

// After the other seat saves length 1600, this seat's save with width 1300 asks. "Сохранить как
// новый" keeps the other save in its file and puts this seat's 1500 by 1300 under number
// ThisYear(2).
TEST_F(TwoSeatsTest, TheSecondSaveAsksAndSavingAsNewLosesNothing) {
    const QString file = SaveTheExample();
    // The same customer keeps the same name, so the other seat saved to the same path.
    ASSERT_EQ(OtherSeatSaves(file, "EdRoofL.Text", "1600"), file);
    SetRoofWidth(QStringLiteral("1300"));
    QString asked;
    QStringList buttons;
    SaveAnswering("Сохранить как новый", &asked, &buttons);
    EXPECT_EQ(asked, QStringLiteral("Расчет № 2026-001 изменен на другом рабочем месте в %1.\n"
                                    "Сохранить ваш расчет как новый (с новым номером) или заменить им "
                                    "расчет, сохраненный на другом рабочем месте?")
                         .arg(ChangedAt(file)));
    // Three choices, in this order, when the other seat's file still exists.
    EXPECT_EQ(buttons, (QStringList{"Сохранить как новый", "Заменить", "Отмена"}));
    ASSERT_EQ(QuoteFiles().size(), 2) << m_errors.join('\n').toStdString();
    EXPECT_EQ(Stored(file, "EdRoofL.Text"), "1600") << "the other seat's save is kept";
    // The other seat's file keeps the width 1200 it read, not this seat's 1300.
    EXPECT_EQ(Stored(file, "EdRoofW.Text"), "1200");
    const QString mine = m_form->Session().Quote()->file;
    EXPECT_EQ(m_form->Session().Quote()->header.number, ThisYear(2));
    EXPECT_EQ(Stored(mine, "EdRoofL.Text"), "1500");
    EXPECT_EQ(Stored(mine, "EdRoofW.Text"), "1300");
    // The new quote was saved, so the window is no longer modified.
    EXPECT_FALSE(m_form->isWindowModified());
}

// Cancelled, the window says what happened and keeps its «*»; replaced, one file of the number
// remains, under this seat's name, though the other seat renamed it.
TEST_F(TwoSeatsTest, CancelledTheWindowSaysSoReplacedOneFileRemains) {
    const QString file = SaveTheExample();
    // Saved with customer Петров, the other seat's file is renamed to the new customer.
    const QString renamed = OtherSeatSaves(file, "EdRoofL.Text", "1600", QStringLiteral("Петров"));
    ASSERT_EQ(QFileInfo(renamed).fileName(), "2026-001 Петров - Нива.raschet");
    SetRoofWidth(QStringLiteral("1300"));
    QString asked;
    SaveAnswering("Отмена", &asked);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Расчет № 2026-001 изменен на другом рабочем месте в ")))
        << asked.toStdString();
    // After "Отмена" the renamed file is the only one and is untouched.
    EXPECT_EQ(QuoteFiles(), QStringList{renamed});
    EXPECT_TRUE(m_form->windowTitle().contains(
        QStringLiteral("№ 2026-001 (изменен на другом рабочем месте в %1)").arg(ChangedAt(renamed))))
        << m_form->windowTitle().toStdString();
    // The change is still unsaved, so the modified mark stays.
    EXPECT_TRUE(m_form->isWindowModified());

    SaveAnswering("Заменить", &asked);
    // Replacing writes this seat's quote under its own name, Иванов, and the renamed file is gone.
    EXPECT_EQ(QuoteFiles(), QStringList{file}) << "one file per number";
    EXPECT_EQ(Stored(file, "EdRoofW.Text"), "1300");
    EXPECT_EQ(storage::ReadQuote(file).header.customer, QStringLiteral("Иванов"));
    // The note about the other seat leaves the caption once its save has been replaced.
    EXPECT_FALSE(m_form->windowTitle().contains(QStringLiteral("другом")))
        << m_form->windowTitle().toStdString();
    EXPECT_FALSE(m_form->isWindowModified());
}

// With the file deleted elsewhere, the save asks whether to save as new; "Отмена" writes nothing,
// and then "Сохранить как новый" takes the next number.
TEST_F(TwoSeatsTest, AQuoteDeletedOnTheOtherSeatIsNotBroughtBack) {
    const QString file = SaveTheExample();
    ASSERT_TRUE(QFile::remove(file)); // the other seat deleted it
    SetRoofWidth(QStringLiteral("1300"));
    QString asked;
    QStringList buttons;
    SaveAnswering("Отмена", &asked, &buttons);
    EXPECT_EQ(asked, QStringLiteral("Расчет № 2026-001 удален на другом рабочем месте.\n"
                                    "Сохранить ваш расчет как новый (с новым номером)?"));
    // No "Заменить" is offered when there is no file left to replace.
    EXPECT_EQ(buttons, (QStringList{"Сохранить как новый", "Отмена"}));
    EXPECT_EQ(QuoteFiles(), QStringList());
    EXPECT_TRUE(m_form->windowTitle().contains(QStringLiteral("удален на другом рабочем месте")));
    SaveAnswering("Сохранить как новый", &asked);
    ASSERT_EQ(QuoteFiles().size(), 1);
    // The new file takes number ThisYear(2), not the deleted quote's number.
    EXPECT_EQ(storage::ReadQuote(QuoteFiles().first()).header.number, ThisYear(2));
}

// Coming back to a window, the user learns of the other seat's save and may take it.
TEST_F(TwoSeatsTest, AnActivatedWindowTellsOfTheOtherSeatsSaveAndOffersIt) {
    // Coming back to the form after another seat's save offers to reopen it. "Не открывать" keeps
    // this window as it is and notes the save in the caption and status. A second save is offered
    // again, and "Открыть заново" takes it, dropping this seat's own change.
    const QString file = SaveTheExample();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    OtherSeatSaves(file, "EdRoofL.Text", "1600");
    QString asked;
    {
        const auto keep = AnswerQuestion("Не открывать", &asked);
        // Activating the form makes the program compare the file with what it opened; the offer is
        // awaited for up to 5 seconds.
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return keep->Answered(); }, 5000)) << "not offered";
    }
    const QString what = QStringLiteral("изменен на другом рабочем месте в %1").arg(ChangedAt(file));
    EXPECT_EQ(asked,
              QStringLiteral("Расчет № 2026-001 %1.\nОткрыть его заново, как он сохранен там?").arg(what));
    EXPECT_TRUE(m_form->windowTitle().contains(what)) << m_form->windowTitle().toStdString();
    EXPECT_TRUE(book->Status()->text().endsWith(QStringLiteral("; ") + what))
        << book->Status()->text().toStdString();
    // Declined, so the window keeps its own 1500.
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));

    // Another save there is offered again; this time the window takes it, its own change dropped
    // after the user was told.
    SetRoofWidth(QStringLiteral("1300"));
    OtherSeatSaves(file, "EdRoofL.Text", "1700");
    // The book is made active first, so that the form's activation below is a fresh one.
    book->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(book));
    {
        const auto reload = AnswerQuestion("Открыть заново", &asked);
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return reload->Answered(); }, 5000)) << "not offered";
    }
    // With the unsaved width 1300 in the window, the offer warns that it will be lost.
    EXPECT_TRUE(asked.endsWith(QStringLiteral("\nВаши изменения в этом окне не сохранены и будут потеряны.")))
        << asked.toStdString();
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1700"));
    // Reopening takes the width from the file, 1200, so this seat's 1300 is gone.
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofW")->text(), QStringLiteral("1200"));
    EXPECT_FALSE(m_form->windowTitle().contains(QStringLiteral("другом")));
    EXPECT_FALSE(book->Status()->text().contains(QStringLiteral("другом")));
    // The notes about the other seat go, and the reopened quote is not modified.
    EXPECT_FALSE(m_form->isWindowModified());
}

// With changes of its own in the window, Enter at the offer keeps them: only a click drops them.
TEST_F(TwoSeatsTest, EnterAtTheOfferKeepsThisSeatsOwnChanges) {
    // With unsaved width 1300, Enter at the offer takes its default, "Не открывать", so both this
    // seat's width and its length stay.
    const QString file = SaveTheExample();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    SetRoofWidth(QStringLiteral("1300"));
    OtherSeatSaves(file, "EdRoofL.Text", "1600");
    book->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(book));
    {
        const testsupport::ModalAnswer enter([](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr) << window->metaObject()->className();
            ASSERT_NE(box->defaultButton(), nullptr);
            // The safe choice is the default, so Enter alone never drops this seat's changes.
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Не открывать"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return enter.Answered(); }, 5000)) << "not offered";
    }
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofW")->text(), QStringLiteral("1300"));
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500"));
    EXPECT_TRUE(m_form->isWindowModified());
}

// Deleted there: the book's status line and the caption say so once the user comes back; nothing is
// offered.
TEST_F(TwoSeatsTest, AnActivatedWindowTellsOfADeletionThere) {
    // A quote deleted elsewhere is noted in the status and caption once the window is seen again,
    // without any question.
    const QString file = SaveTheExample();
    ASSERT_TRUE(QFile::remove(file)); // the other seat deleted it
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    const QString what = QStringLiteral("удален на другом рабочем месте");
    // The status ends with "; " and the note, awaited for up to 5 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return book->Status()->text().endsWith(QStringLiteral("; ") + what); }, 5000))
        << book->Status()->text().toStdString();
    EXPECT_TRUE(m_form->windowTitle().contains(QStringLiteral("№ 2026-001 (%1)").arg(what)))
        << m_form->windowTitle().toStdString();
    // No modal is open: a deletion elsewhere is only reported, never asked about.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
