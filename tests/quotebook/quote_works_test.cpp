// The works and the discount of a quote through the real windows: the book's works panel and the
// shop's list of works. A quote gets works from the list and typed, a quantity and a price through the
// table's editors and a discount; it is saved, opened again after a new calculation, and printed to
// PDF with its total to pay. The shop's list is edited, stored beside the window's values and taken
// into a quote.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "model/shop_works.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_details_dialog.h"
#include "quotebook/works_list_dialog.h"
#include "quotebook/works_panel.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "storage/quote_file.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/poppler.h"
#include "support/quote_book_fixture.h"
#include "support/scoped_env.h"
#include "widgets/common.h"

namespace {

using shell::QuoteBook;
using shell::QuoteWorksPanel;

using testsupport::Child;

class QuoteWorksTest : public testsupport::QuoteBookFixture {
  protected:
    // The window opened again on what it stored, without typing anything.
    void Reopen() { QuoteBookFixture::Open(); }
    // The window with the roof of 1500 by 1200 mm in "КД plus 2" at 420 a sheet: 1890.00 of materials.
    void Open() {
        QuoteBookFixture::Open();
        RoofExample();
        ASSERT_EQ(Child<QComboBox>(m_form, "CbRoofVibro")->currentText(), QStringLiteral("КД plus 2"));
        QApplication::processEvents();
    }
    void Save(QuoteBook* book) {
        testsupport::ModalAnswer answer([](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
            if (dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))->text().isEmpty()) {
                dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))
                    ->setText(QStringLiteral("Иванов"));
                dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"))->setText(QStringLiteral("Лада Веста"));
            }
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdPlate")), Qt::Key_Return);
        });
        QTest::mouseClick(Child<QPushButton>(book, "BuSaveQuote"), Qt::LeftButton);
        EXPECT_TRUE(answer.Answered());
    }
    // Types `text` into the cell through the table's own editor and confirms it with Enter.
    static void TypeIntoCell(QTableWidget* table, int row, int column, const QString& text) {
        table->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(table->window()));
        table->setFocus();
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor, table);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The action of the «Добавить работу» menu whose text starts with `text`.
    static QAction* AddAction(QuoteWorksPanel* panel, const QString& text) {
        QMenu* menu = Child<QPushButton>(panel, "BuAddWork")->menu();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text().startsWith(text))
                return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
};

TEST_F(QuoteWorksTest, AQuoteWithWorksAndADiscountIsSavedReopenedAndPrintedWithItsTotalToPay) {
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    QuoteWorksPanel* panel = book->Works();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Table()->isEnabled()) << "a new calculation has works too";
    EXPECT_TRUE(panel->DiscountPercent()->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(panel, "BuShopWorks")->isEnabled());
    Save(book);
    ASSERT_EQ(QuoteFiles().size(), 1) << m_errors.join('\n').toStdString();
    const QString file = QuoteFiles().first();
    ASSERT_TRUE(panel->Table()->isEnabled());
    EXPECT_EQ(storage::ReadQuote(file).header.formatVersion, 1);

    // A work of the shop's list (a name without a price), priced and counted in the table.
    QAction* doors = AddAction(panel, QStringLiteral("Шумоизоляция дверей"));
    ASSERT_NE(doors, nullptr);
    doors->trigger();
    QTableWidget* table = panel->Table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, QuoteWorksPanel::ColUnit)->text(), QStringLiteral("шт."));
    TypeIntoCell(table, 0, QuoteWorksPanel::ColQuantity, QStringLiteral("4"));
    TypeIntoCell(table, 0, QuoteWorksPanel::ColPrice, QStringLiteral("1500"));
    EXPECT_EQ(table->item(0, QuoteWorksPanel::ColSum)->text(), QStringLiteral("6000.00"));
    // A work typed: 1.5 h at 1234.56 = 1851.84.
    AddAction(panel, QStringLiteral("Другая работа"))->trigger();
    ASSERT_EQ(table->rowCount(), 2);
    TypeIntoCell(table, 1, QuoteWorksPanel::ColName, QStringLiteral("Snyatie obshivki"));
    TypeIntoCell(table, 1, QuoteWorksPanel::ColUnit, QStringLiteral("h"));
    TypeIntoCell(table, 1, QuoteWorksPanel::ColQuantity, QStringLiteral("1.5"));
    TypeIntoCell(table, 1, QuoteWorksPanel::ColPrice, QStringLiteral("1234.56"));
    EXPECT_EQ(table->item(1, QuoteWorksPanel::ColSum)->text(), QStringLiteral("1851.84"));
    // 10 % off materials and works: (1890 + 7851.84) × 10 % = 974.18; to pay 8767.66.
    panel->DiscountBase()->setCurrentIndex(
        panel->DiscountBase()->findText(QStringLiteral("на материалы и работы")));
    book->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(book));
    panel->DiscountPercent()->setFocus();
    panel->DiscountPercent()->selectAll();
    QTest::keyClicks(panel->DiscountPercent(), QStringLiteral("10"));
    QTest::keyClick(panel->DiscountPercent(), Qt::Key_Return);
    EXPECT_EQ(panel->Totals()->text(),
              QStringLiteral("Материалы 1890.00 · Работы 7851.84 · Скидка −974.18 · Итого к оплате 8767.66"));
    EXPECT_TRUE(m_form->Session().QuoteChanged());
    EXPECT_TRUE(
        book->Status()->text().endsWith(QStringLiteral("(изменен, не сохранен); итого к оплате 8767.66")))
        << book->Status()->text().toStdString();

    Save(book);
    EXPECT_EQ(QuoteFiles(), QStringList{file}) << m_errors.join('\n').toStdString();
    EXPECT_FALSE(m_form->Session().QuoteChanged());
    const storage::Quote saved = storage::ReadQuote(file);
    EXPECT_EQ(saved.header.formatVersion, 2);
    ASSERT_EQ(saved.works.lines.size(), 2u);
    EXPECT_EQ(saved.works.lines[1], (calc::WorkLine{"Snyatie obshivki", "h", 1.5, 1234.56}));
    EXPECT_EQ(saved.works.discount, (calc::Discount{10, calc::DiscountBase::Both}));
    EXPECT_EQ(saved.header.totalToPay, QStringLiteral("8767.66"));

    // A new calculation has no works; the quote opened again has its own.
    {
        QTest::mouseClick(Child<QPushButton>(book, "BuNewQuote"), Qt::LeftButton);
        EXPECT_EQ(table->rowCount(), 0);
        EXPECT_TRUE(panel->Table()->isEnabled());
        book->Select(file);
        QTest::mouseClick(Child<QPushButton>(book, "BuOpenQuote"), Qt::LeftButton);
    }
    ASSERT_TRUE(m_form->Session().Quote().has_value()) << m_errors.join('\n').toStdString();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, QuoteWorksPanel::ColName)->text(), QStringLiteral("Шумоизоляция дверей"));
    EXPECT_DOUBLE_EQ(panel->DiscountPercent()->value(), 10);
    EXPECT_TRUE(book->Status()->text().endsWith(QStringLiteral("итого к оплате 8767.66")))
        << book->Status()->text().toStdString();
    EXPECT_FALSE(m_form->Session().QuoteChanged());

    const QString pdf = m_config.Path() + QStringLiteral("/quote.pdf");
    ASSERT_TRUE(shell::WriteQuotePdf(m_form->Session(), file, pdf)) << m_errors.join('\n').toStdString();
    const QString page = testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                                 {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(page.contains(QStringLiteral("Итого к оплате:"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("8767.66"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Snyatie obshivki"))) << page.toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// A new calculation has works and a discount of its own, kept with its inputs when the window closes
// and back with them at the next start; saved, they go into its quote.
// A discount without works: the panel's totals name it between the materials and the total to pay,
// as the printed page does; no works' total is named.
TEST_F(QuoteWorksTest, ADiscountWithoutWorksIsShownInTheTotals) {
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    QuoteWorksPanel* panel = book->Works();
    ASSERT_EQ(panel->Table()->rowCount(), 0);
    EXPECT_EQ(panel->Totals()->text(), QStringLiteral("Материалы 1890.00 · Итого к оплате 1890.00"));
    panel->DiscountBase()->setCurrentIndex(panel->DiscountBase()->findText(QStringLiteral("на материалы")));
    testsupport::Activate(book);
    panel->DiscountPercent()->setFocus();
    panel->DiscountPercent()->selectAll();
    QTest::keyClicks(panel->DiscountPercent(), QStringLiteral("10"));
    QTest::keyClick(panel->DiscountPercent(), Qt::Key_Return);
    EXPECT_EQ(panel->Totals()->text(),
              QStringLiteral("Материалы 1890.00 · Скидка −189.00 · Итого к оплате 1701.00"));
    EXPECT_TRUE(book->Status()->text().endsWith(QStringLiteral("; итого к оплате 1701.00")))
        << book->Status()->text().toStdString();
}

TEST_F(QuoteWorksTest, ANewCalculationsWorksAreKeptWithItWhenTheWindowCloses) {
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    QuoteWorksPanel* panel = book->Works();
    AddAction(panel, QStringLiteral("Другая работа"))->trigger();
    QTableWidget* table = panel->Table();
    ASSERT_EQ(table->rowCount(), 1);
    TypeIntoCell(table, 0, QuoteWorksPanel::ColName, QStringLiteral("Snyatie obshivki"));
    TypeIntoCell(table, 0, QuoteWorksPanel::ColQuantity, QStringLiteral("2"));
    TypeIntoCell(table, 0, QuoteWorksPanel::ColPrice, QStringLiteral("1500"));
    panel->DiscountBase()->setCurrentIndex(panel->DiscountBase()->findText(QStringLiteral("на работы")));
    panel->DiscountPercent()->setValue(10);
    // 1890.00 of materials, 3000.00 of works less 10 %: 4590.00.
    const QString totals =
        QStringLiteral("Материалы 1890.00 · Работы 3000.00 · Скидка −300.00 · Итого к оплате 4590.00");
    EXPECT_EQ(panel->Totals()->text(), totals);
    EXPECT_EQ(book->Status()->text(),
              QStringLiteral("Новый расчет: в журнале не сохранен; итого к оплате 4590.00"));
    const calc::QuoteWorks works{{{"Snyatie obshivki", "шт.", 2, 1500}}, {10, calc::DiscountBase::Works}};
    ASSERT_EQ(m_form->Session().Works(), works);

    Close();
    Reopen();
    EXPECT_FALSE(m_form->Session().Quote().has_value());
    EXPECT_EQ(Child<QLineEdit>(m_form, "EdRoofL")->text(), QStringLiteral("1500")) << "the car came back";
    EXPECT_EQ(m_form->Session().Works(), works) << "and its works with it";
    book = Book();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Works()->Table()->rowCount(), 1);
    EXPECT_EQ(book->Works()->Totals()->text(), totals);

    Save(book);
    ASSERT_EQ(QuoteFiles().size(), 1) << m_errors.join('\n').toStdString();
    const storage::Quote saved = storage::ReadQuote(QuoteFiles().first());
    EXPECT_EQ(saved.works, works);
    EXPECT_EQ(saved.header.totalToPay, QStringLiteral("4590.00"));
    // Saved, they are the quote's: the next start's new calculation has none.
    QTest::mouseClick(Child<QPushButton>(book, "BuNewQuote"), Qt::LeftButton);
    Close();
    Reopen();
    EXPECT_TRUE(m_form->Session().Works().Empty());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// Works of a new calculation stored in a section the program cannot have written are reported, not
// taken, and the section is left as it is for the user to mend.
TEST_F(QuoteWorksTest, DamagedStoredWorksAreReportedAndLeftAsTheyAre) {
    const QString file = m_config.IniFile();
    const QByteArray text = "[CalculationWorks]\nCount=2\nName1=Mojka\nUnit1=sht\nQuantity1=1\nPrice1=300\n"
                            "DiscountPercent=0\nDiscountBase=Both\n";
    testsupport::WriteAll(file, text);
    Reopen();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("нет ключа Name2")))
        << m_errors.first().toStdString();
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("[CalculationWorks]")));
    EXPECT_TRUE(m_form->Session().Works().Empty());
    Close();
    storage::FormStorage stored(file);
    EXPECT_EQ(stored.Section(QStringLiteral("CalculationWorks")).value(QStringLiteral("Name1")),
              QStringLiteral("Mojka"))
        << "the section is as it was";
    EXPECT_EQ(stored.Section(QStringLiteral("CalculationWorks")).value(QStringLiteral("Count")),
              QStringLiteral("2"));
}

TEST_F(QuoteWorksTest, TheShopsListIsEditedStoredAndOffered) {
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    {
        testsupport::ModalAnswer answer([](QWidget* window) {
            auto* dialog = qobject_cast<shell::ShopWorksDialog*>(window);
            ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
            QTableWidget* table = dialog->Table();
            ASSERT_EQ(table->rowCount(), 4) << "the few names a list starts with";
            table->setCurrentCell(3, 0);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BuShopWorkUp")),
                              Qt::LeftButton);
            EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("Работа мастера"));
            table->setCurrentCell(0, 0);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BuRemoveShopWork")),
                              Qt::LeftButton);
            table->item(1, shell::ShopWorksDialog::ColPrice)->setText(QStringLiteral("1 200,50"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BuAddShopWork")),
                              Qt::LeftButton);
            table->item(3, shell::ShopWorksDialog::ColName)->setText(QStringLiteral("Мойка"));
            table->item(3, shell::ShopWorksDialog::ColUnit)->setText(QStringLiteral("шт."));
            table->item(3, shell::ShopWorksDialog::ColPrice)->setText(QStringLiteral("300"));
            dialog->accept();
        });
        QTest::mouseClick(Child<QPushButton>(book, "BuShopWorks"), Qt::LeftButton);
        EXPECT_TRUE(answer.Answered());
    }
    const prices::ShopWorks expected{
        {QStringLiteral("Шумоизоляция пола"), QStringLiteral("м²"), std::nullopt},
        {QStringLiteral("Работа мастера"), QStringLiteral("ч"), 1200.5},
        {QStringLiteral("Шумоизоляция крыши"), QStringLiteral("м²"), std::nullopt},
        {QStringLiteral("Мойка"), QStringLiteral("шт."), 300}};
    storage::FormStorage stored;
    EXPECT_EQ(model::ReadShopWorks(stored).works, expected);

    // Offered with its price when a quote gets works.
    Save(book);
    QAction* master = AddAction(book->Works(), QStringLiteral("Работа мастера"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->text(), QStringLiteral("Работа мастера — 1200.50 за ч"));
    master->trigger();
    EXPECT_EQ(m_form->Session().Works().lines,
              (std::vector<calc::WorkLine>{{"Работа мастера", "ч", 1, 1200.5}}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

} // namespace
