// The quote book reusing what the workshop already has, through the real windows: «Новый по образцу»
// (the old car, today's prices, no customer; unsaved work asked about as «Новый» asks), the details
// dialog completing cars and customers and filling in what is empty, the shown quote's prices made the
// shop's (the question counting them in Russian), the shop's prices given to a shown quote (then
// changed, not saved), and a price list imported from the book: applied only after «Применить», kept
// by a later close of the window.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include "calc/number_format.h"
#include "model/price_list_file.h"
#include "model/shop_lists.h"
#include "quotebook/price_import_dialog.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_details_dialog.h"
#include "quotebook/shop_prices.h"
#include "quotebook/works_panel.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "storage/shop_lists_file.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/quote_book_fixture.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"
#include "widgets/common.h"

namespace {

using shell::QuoteBook;
using Col = shell::SheetTableModel::Column;

using testsupport::Activate;
using testsupport::AnswerQuestion;
using testsupport::Child;
using testsupport::Type;

// Runs the book's reuse features through the real main form and quote book, using the fixture's
// Open, Close, Edit, Cell and Book helpers, and fails any test whose run collected entries in
// m_errors.
class QuoteBookReuseTest : public testsupport::QuoteBookFixture {
  protected:
    void SetUp() override {
        QuoteBookFixture::SetUp();
        // Each test's samples are written into m_folder, so the folder has to exist before any
        // Sample call.
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void TearDown() override {
        QuoteBookFixture::TearDown();
        // Errors gathered during the test are reported once here, after the fixture has closed
        // everything, so problems raised while closing are counted too.
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    }

    // The book, its folder read.
    QuoteBook* Book() {
        // The wait happens only when the fixture gave a book; a null book is returned as is, and
        // the callers assert on it.
        QuoteBook* book = QuoteBookFixture::Book();
        if (book != nullptr)
            WaitForTheList();
        return book;
    }
    // Selects the row of the quote `file` in the book.
    void SelectQuote(QuoteBook* book, const QString& file) {
        book->Select(file);
        // Select by file name is checked at once, so a sample that the list has not shown stops
        // the test here instead of later with a wrong row.
        ASSERT_EQ(book->SelectedFile(), file);
    }
    // Runs the action of the book's «Цены» menu.
    void PricesCommand(QuoteBook* book, const char* action) {
        // The action is looked up by its object name among the menu's children, not by its visible
        // text.
        auto* act = book->PricesMenu()->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(act, nullptr) << action;
        // Emitting aboutToShow lets the menu update which actions are enabled, as a real opening
        // of the menu would; checking isEnabled first matters because triggering a disabled
        // QAction does nothing.
        emit book->PricesMenu()->aboutToShow();
        ASSERT_TRUE(act->isEnabled()) << action;
        act->trigger();
    }
    // The shop's prices the stored state holds now.
    // The shop's prices as stored: with the book's folder in use, in the book's list of the shop.
    prices::PriceTable StoredPrices() const {
        // The stored state is read back through a fresh FormStorage on the ini file, so the result
        // shows what was written to disk, not what the live session holds.
        storage::FormStorage seat(m_config.IniFile());
        return model::ShopLists(m_folder, seat).Prices();
    }
    // The shop asks `price` for a sheet of "КД plus 2", typed into a new calculation's grid.
    void ShopPrice(double price) {
        // The price goes into the per-sheet field of the "КД plus 2" row of the form's grid, as
        // typing into a cell would.
        m_form->Model().EditPrice(kRowKdPlus2, calc::Field::PriceN, price);
        // The edit is committed and then noted as a change to the session; without NoteChange the
        // session would not count this as unsaved work.
        m_form->Model().PostPendingEdit();
        m_form->Session().NoteChange();
    }
    QString Sample(const char* number, const char* customer, const char* car, const char* phone,
                   const char* plate, int doors = 4) {
        testsupport::SampleCar sample;
        sample.number = QString::fromUtf8(number);
        sample.customer = QString::fromUtf8(customer);
        sample.car = QString::fromUtf8(car);
        sample.phone = QString::fromUtf8(phone);
        sample.plate = QString::fromUtf8(plate);
        storage::Quote quote = testsupport::SampleQuote(sample);
        // Every sample gets a door count (4 unless given) and the seal option checked, which later
        // tests use to tell what a reuse carries over.
        quote.values["SpNumDoors.Value"] = std::to_string(doors);
        quote.values["ChSeal.Checked"] = "true";
        const QString file =
            m_folder + QLatin1Char('/') + storage::QuoteFileName(sample.number, sample.customer, sample.car);
        // A separate model computes the totals of the quote's values so the header's total cost
        // and weight agree with what the form would show for them.
        model::MainFormModel totals('.'); // the totals its values give
        totals.OpenOnlyQuote(file, quote);
        quote.header.totalCost = QString::fromStdString(totals.CostTotalText());
        quote.header.totalWeight = QString::fromStdString(totals.WeightTotalText());
        storage::WriteQuote(file, quote);
        return file;
    }
};

TEST_F(QuoteBookReuseTest, NewLikeAQuoteGivesTheOldCarWithTodaysPricesAndNoCustomer) {
    const QString file = Sample("2026-001", "Иванов Иван", "Лада Веста", "+7 900 123-45-67", "А123ВС 77");
    Open();
    // The shop's price is set before the book is opened, so today's price is 450 while the sample
    // quote keeps 420.
    ShopPrice(450); // the shop's price today; the quote has 420
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    SelectQuote(book, file);
    auto* button = Child<QPushButton>(book, "BuNewLikeQuote");
    EXPECT_EQ(button->text(), QStringLiteral("Новый по образцу"));
    QTest::mouseClick(button, Qt::LeftButton);

    // The dimensions, door count, seal and roof selector checked below all come from the sample
    // quote.
    EXPECT_EQ(Edit("EdRoofL"), QStringLiteral("1500"));
    EXPECT_EQ(Edit("EdRoofW"), QStringLiteral("1200"));
    EXPECT_EQ(m_form->Model().Inputs().numDoors, 4);
    EXPECT_TRUE(m_form->Model().Inputs().Option(calc::OptionId::Seal));
    EXPECT_EQ(m_form->Model().Inputs().Selector(calc::SelectorId::RoofVibro).text, "КД plus 2");
    // The grid shows the shop's 450, not the quote's 420, even though the rest of the inputs are
    // the old quote's.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("450")) << "today's price";
    EXPECT_EQ(Child<QLabel>(m_form, "StSumma")->text(), QStringLiteral("2025.00"));
    // With no session quote the form holds a new, unsaved calculation rather than an open copy of
    // 2026-001.
    EXPECT_FALSE(m_form->Session().Quote().has_value());
    EXPECT_FALSE(m_form->windowTitle().contains(QStringLiteral("№"))) << "no quote's number";
    EXPECT_TRUE(book->Status()->text().startsWith(QStringLiteral("Новый расчет")));

    // The save asks for the customer; the car is the sample's.
    std::optional<storage::QuoteHeader> asked;
    {
        // The answer callback receives the modal window that the save opens, records the details
        // it was prefilled with and rejects it, so nothing is written.
        testsupport::ModalAnswer details([&asked](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            asked = dialog->Details();
            dialog->reject();
        });
        QTest::mouseClick(Child<QPushButton>(book, "BuSaveQuote"), Qt::LeftButton);
        EXPECT_TRUE(details.Answered());
    }
    // Only the car is prefilled from the sample; customer, phone, plate and number all start
    // empty.
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->car, QStringLiteral("Лада Веста"));
    EXPECT_TRUE(asked->customer.isEmpty());
    EXPECT_TRUE(asked->phone.isEmpty());
    EXPECT_TRUE(asked->plate.isEmpty());
    EXPECT_TRUE(asked->number.isEmpty());
}

// A repeat job is the same work: «Новый по образцу» brings the quote's works and discount along with
// the car, into the book's works panel.
TEST_F(QuoteBookReuseTest, NewLikeAQuoteBringsItsWorksAndDiscount) {
    const QString file = Sample("2026-001", "Иванов Иван", "Лада Веста", "", "");
    storage::Quote quote = storage::ReadQuote(file);
    // One work of 4 pieces at 1500 and a 10 percent discount on works: 4 × 1500 = 6000 for works
    // and 10 % of that = 600 discount, which the header totals below repeat.
    quote.works = {{{"Шумоизоляция дверей", "шт.", 4, 1500}}, {10, calc::DiscountBase::Works}};
    {
        model::MainFormModel totals('.'); // the totals its values and works give
        totals.OpenOnlyQuote(file, quote);
        quote.header.totalWorks = QStringLiteral("6000.00");
        quote.header.totalDiscount = QStringLiteral("600.00");
        // The amount to pay is taken from the model's own totals of values and works, so the
        // header matches what the form computes.
        quote.header.totalToPay = QString::fromStdString(calc::FormatFixed(totals.Totals().toPay, 2));
    }
    storage::WriteQuote(file, quote);
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    SelectQuote(book, file);
    QTest::mouseClick(Child<QPushButton>(book, "BuNewLikeQuote"), Qt::LeftButton);

    EXPECT_FALSE(m_form->Session().Quote().has_value());
    // The session's works equal the quote's exactly, discount included, even though the session
    // has no quote of its own.
    EXPECT_EQ(m_form->Session().Works(), quote.works);
    shell::QuoteWorksPanel* panel = book->Works();
    ASSERT_EQ(panel->Table()->rowCount(), 1);
    EXPECT_EQ(panel->Table()->item(0, shell::QuoteWorksPanel::ColName)->text(),
              QStringLiteral("Шумоизоляция дверей"));
    EXPECT_DOUBLE_EQ(panel->DiscountPercent()->value(), 10);
    // The panel's totals line shows the works sum and the discount, with a minus sign, as the
    // header above states them.
    EXPECT_TRUE(panel->Totals()->text().contains(QStringLiteral("Работы 6000.00 · Скидка −600.00")))
        << panel->Totals()->text().toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(QuoteBookReuseTest, NewLikeAsksAboutUnsavedWorkAsNewDoes) {
    const QString file = Sample("2026-001", "Иванов Иван", "Лада Веста", "", "");
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    // A typed hood length marked as a change makes the current new calculation count as unsaved
    // work.
    m_form->Model().SetDimensionText(calc::DimensionId::HoodL, "900");
    m_form->Session().NoteChange();
    SelectQuote(book, file);
    {
        QString text;
        const auto cancel = AnswerQuestion("Отмена", &text);
        // Ctrl+Shift+N on the list is the keyboard way to «Новый по образцу»; it has to ask the
        // same question that «Новый» asks.
        QTest::keyClick(book->List(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(cancel->Answered());
        EXPECT_EQ(text, QStringLiteral("Новый расчет не сохранен в журнале. Сохранить его?"));
    }
    // Cancelling leaves the unsaved input in place and loads nothing from the selected quote.
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::HoodL), "900") << "cancelled: kept";
    EXPECT_EQ(Edit("EdRoofL"), QString());
    {
        const auto leave = AnswerQuestion("Не сохранять");
        // The book is activated again before the second shortcut, so the key reaches its list
        // after the first question box.
        Activate(book);
        QTest::keyClick(book->List(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(leave->Answered());
    }
    // Choosing «Не сохранять» replaces the form's inputs with the sample's: its roof length
    // appears and the typed hood length is gone.
    EXPECT_EQ(Edit("EdRoofL"), QStringLiteral("1500"));
    EXPECT_EQ(Edit("EdHoodL"), QString());
}

TEST_F(QuoteBookReuseTest, TheDetailsDialogCompletesAKnownCarAndOffersItsDimensionsWhenNoneAreTyped) {
    Sample("2026-001", "Иванов Иван", "Лада Веста", "+7 900 123-45-67", "А123ВС 77");
    Sample("2026-002", "Петров Пётр", "Киа Рио", "+7 900 765-43-21", "В456ОР 77");
    Open();
    // A selector choice is something to save while every dimension stays empty, which is the case
    // in which the details dialog offers a known car's dimensions.
    m_form->Model().ChooseItem(calc::SelectorId::HoodVibro, 2); // something of this car, not its size
    m_form->Session().NoteChange();
    ASSERT_TRUE(m_form->Model().DimensionsEmpty());
    QString question;
    QStringList completions;
    storage::QuoteHeader details;
    std::unique_ptr<testsupport::ModalAnswer> dimensions;
    {
        testsupport::ModalAnswer answer([&](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            // Completions come from the session's index of quotes, so it is read and pending
            // events handled before anything is typed.
            m_form->Session().Index().WaitUntilRead();
            QApplication::processEvents();
            auto* car = dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"));
            car->setFocus();
            // "вест" matches "Лада Веста" in the middle of the name and in another case, while
            // "Киа Рио" does not match at all.
            Type(car, QStringLiteral("вест")); // a part of the name, in another letter case
            QCompleter* completer = car->completer();
            ASSERT_NE(completer, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([completer] { return completer->popup()->isVisible(); }, 3000));
            for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
                completions << completer->completionModel()->index(row, 0).data().toString();
            // The dimensions question is armed before the completion is chosen, because picking
            // the car from the popup is what raises it.
            dimensions = AnswerQuestion("Взять размеры", &question);
            // Down selects the single completion and Return accepts it, which fills the car field
            // and asks about the dimensions.
            QTest::keyClick(completer->popup(), Qt::Key_Down);
            QTest::keyClick(completer->popup(), Qt::Key_Return);
            EXPECT_TRUE(dimensions->Answered());
            EXPECT_EQ(car->text(), QStringLiteral("Лада Веста"));
            details = dialog->Details();
            dialog->reject();
        });
        Activate(m_form);
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer.Answered());
    }
    // Only the matching car is offered, once, though two samples are in the book.
    EXPECT_EQ(completions, QStringList{QStringLiteral("Лада Веста")});
    EXPECT_EQ(
        question,
        QStringLiteral("Размеры не введены. Взять размеры автомобиля «Лада Веста» из расчета № 2026-001?"));
    // Taking the dimensions copies the roof sizes and the door count of 2026-001 into the form.
    EXPECT_EQ(Edit("EdRoofL"), QStringLiteral("1500"));
    EXPECT_EQ(Edit("EdRoofW"), QStringLiteral("1200"));
    EXPECT_EQ(m_form->Model().Inputs().numDoors, 4);
    // The sample has the seal checked, yet the form keeps it off, and both selectors keep their
    // own choices: only dimensions and doors are taken.
    EXPECT_FALSE(m_form->Model().Inputs().Option(calc::OptionId::Seal)) << "options stay as they were";
    EXPECT_EQ(m_form->Model().Inputs().Selector(calc::SelectorId::HoodVibro).itemIndex, 2);
    EXPECT_EQ(m_form->Model().Inputs().Selector(calc::SelectorId::RoofVibro).itemIndex, 0);
    // Completing a car fills no plate, since no customer is given.
    EXPECT_TRUE(details.plate.isEmpty()) << "no customer, no plate";

    // With dimensions typed, a known car asks nothing and changes nothing.
    m_form->Model().SetDimensionText(calc::DimensionId::RoofL, "1400");
    // One roof size typed and one cleared still count as dimensions typed.
    m_form->Model().SetDimensionText(calc::DimensionId::RoofW, "");
    m_form->Session().NoteChange();
    {
        testsupport::ModalAnswer answer([&](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            auto* car = dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"));
            // The text is set directly, so no completion popup is involved; the whole name in
            // capitals is still a known car.
            car->setText(QStringLiteral("КИА РИО"));
            bool asked = false; // a question would come inside the signal, in a loop of its own
            // A question would open inside the emit below in a nested event loop; the timer fires
            // within that loop, notes the box and rejects it, so the test neither hangs nor misses
            // the question.
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&asked] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->reject();
                }
            });
            watch.start();
            emit car->editingFinished();
            QApplication::processEvents();
            EXPECT_FALSE(asked) << "no question with dimensions typed";
            dialog->reject();
        });
        Activate(m_form);
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer.Answered());
    }
    // The typed length and the cleared width both stay as they were.
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::RoofL), "1400");
    EXPECT_EQ(m_form->Model().Inputs().Dimension(calc::DimensionId::RoofW), "");
}

TEST_F(QuoteBookReuseTest, AKnownCustomerFillsPhoneAndForTheSameCarThePlateWhereEmpty) {
    Sample("2026-001", "Иванов Иван", "Лада Веста", "+7 900 123-45-67", "А123ВС 77");
    // The same customer with a second car and a later quote, whose phone differs from the first
    // quote's.
    Sample("2026-002", "Иванов Иван", "Киа Рио", "+7 900 000-00-01", "В456ОР 77");
    Open();
    // A typed dimension keeps the dimensions question out of these saves.
    m_form->Model().SetDimensionText(calc::DimensionId::RoofL, "1500");
    m_form->Session().NoteChange();
    struct Case {
        const char* car;
        const char* phoneTyped;
        const char* phone;
        const char* plate;
    };
    // Each case gives the car typed, the phone typed, and the phone and plate expected after the
    // customer is completed.
    const Case cases[] = {
        {"Лада Веста", "", "+7 900 000-00-01", "А123ВС 77"},    // the latest phone, the plate of this car
        {"лада  веста", "8 912 111", "8 912 111", "А123ВС 77"}, // a phone typed is kept
        {"Шкода Октавия", "", "+7 900 000-00-01", ""},          // a car of his not known: no plate
    };
    for (const Case& c : cases) {
        storage::QuoteHeader details;
        QStringList completions;
        testsupport::ModalAnswer answer([&](QWidget* window) {
            auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            m_form->Session().Index().WaitUntilRead();
            QApplication::processEvents();
            // Car and phone are filled before the customer is chosen, so the fill-in after the
            // completion sees them.
            dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"))->setText(QString::fromUtf8(c.car));
            dialog->findChild<QLineEdit*>(QStringLiteral("EdPhone"))
                ->setText(QString::fromUtf8(c.phoneTyped));
            auto* customer = dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"));
            customer->setFocus();
            // "ИВАН" matches "Иванов Иван" regardless of case.
            Type(customer, QStringLiteral("ИВАН"));
            QCompleter* completer = customer->completer();
            ASSERT_TRUE(QTest::qWaitFor([completer] { return completer->popup()->isVisible(); }, 3000));
            for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
                completions << completer->completionModel()->index(row, 0).data().toString();
            QTest::keyClick(completer->popup(), Qt::Key_Down);
            QTest::keyClick(completer->popup(), Qt::Key_Return);
            details = dialog->Details();
            dialog->reject();
        });
        Activate(m_form);
        QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer.Answered());
        // Two quotes of this customer give one completion, not two.
        EXPECT_EQ(completions, QStringList{QStringLiteral("Иванов Иван")}) << c.car;
        EXPECT_EQ(details.customer, QStringLiteral("Иванов Иван")) << c.car;
        EXPECT_EQ(details.phone, QString::fromUtf8(c.phone)) << c.car;
        EXPECT_EQ(details.plate, QString::fromUtf8(c.plate)) << c.car;
    }
}

TEST_F(QuoteBookReuseTest, PricesAreCountedInRussian) {
    // Each case is a count and its expected text: 1, 21 and 101 take «цена»; 2–4, 22 and 122 take
    // «цены»; 0, 5–20, 25 and 111–112 take «цен».
    const std::pair<int, const char*> cases[] = {
        {1, "1 цена"},     {2, "2 цены"},    {4, "4 цены"},    {5, "5 цен"},
        {11, "11 цен"},    {12, "12 цен"},   {14, "14 цен"},   {18, "18 цен"},
        {21, "21 цена"},   {22, "22 цены"},  {25, "25 цен"},   {0, "0 цен"},
        {101, "101 цена"}, {111, "111 цен"}, {112, "112 цен"}, {122, "122 цены"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(shell::PricesCount(count), QString::fromUtf8(text)) << count;
}

TEST_F(QuoteBookReuseTest, TheShownQuotesPricesBecomeTheShopsAfterAQuestionCountingThem) {
    const QString file = Sample("2026-001", "Иванов Иван", "Лада Веста", "", "");
    struct Case {
        // The count includes "КД plus 2": with 1 the loop below edits no row, so only that price
        // differs and the question says «1 цена».
        int differing; // materials priced in the shop and not in the quote, besides "КД plus 2"
        const char* says;
    };
    for (const Case c :
         {Case{1, "изменится 1 цена"}, Case{2, "изменятся 2 цены"}, Case{5, "изменятся 5 цен"}}) {
        Open();
        // The shop: 450 a sheet of "КД plus 2" (the quote: 420), and rows the quote leaves unpriced.
        ShopPrice(450);
        // Rows from 3 up get per-m² prices of 100 + row; for differing = 5 these are rows 3 to 6
        // at 103 to 106, which with "КД plus 2" are the 5 prices counted.
        for (int row = 3; row < 3 + c.differing - 1; ++row)
            m_form->Model().EditPrice(row, calc::Field::PriceS, 100 + row);
        m_form->Model().PostPendingEdit();
        QuoteBook* book = Book();
        ASSERT_NE(book, nullptr);
        SelectQuote(book, file);
        // Return on the selected row opens the quote in the form, which then shows the quote's own
        // prices.
        QTest::keyClick(book->List(), Qt::Key_Return);
        ASSERT_TRUE(m_form->Session().Quote().has_value());
        // A copy of the shop's prices before the command, to prove the cancel changes nothing.
        const prices::PriceTable shop = m_form->Session().ShopPrices();

        QString text;
        {
            const auto cancel = AnswerQuestion("Отмена", &text);
            PricesCommand(book, "ActMakeShopPrices");
            EXPECT_TRUE(cancel->Answered());
        }
        EXPECT_EQ(text,
                  QStringLiteral("Сделать цены расчета № 2026-001 ценами для новых расчетов?\nДля новых "
                                 "расчетов %1.")
                      .arg(QString::fromUtf8(c.says)));
        EXPECT_EQ(m_form->Session().ShopPrices(), shop) << "cancelled";
        {
            const auto make = AnswerQuestion("Сделать");
            PricesCommand(book, "ActMakeShopPrices");
            EXPECT_TRUE(make->Answered());
        }
        // After «Сделать» the shop's prices equal the prices of the shown quote, and they are
        // written to the stored state at once.
        EXPECT_EQ(m_form->Session().ShopPrices(), m_form->Session().ShownPrices());
        EXPECT_EQ(StoredPrices(), m_form->Session().ShownPrices()) << "stored at once";
        // Taking the quote's prices for the shop does not count as a change of the quote.
        EXPECT_FALSE(m_form->isWindowModified()) << "the quote itself is as it was";
        Close();
        // Closing afterwards keeps 420 for "КД plus 2", and row 3, unpriced in the quote, stays
        // unpriced in the shop.
        EXPECT_EQ(StoredPrices()[kRowKdPlus2].PriceN, 420.0) << "and so after closing";
        EXPECT_FALSE(StoredPrices()[3].PriceS.has_value());
        // The stored price list and open quote are cleared, and the shop lists file removed, so
        // the next iteration's Open starts from an empty shop again.
        storage::FormStorage(m_config.IniFile())
            .Store({{model::kPriceListProperty, ""}, {"MainForm/OpenQuote", ""}});
        QFile::remove(storage::ShopListsFileName(m_folder));
    }
}

TEST_F(QuoteBookReuseTest, AQuoteRecalculatedByTheShopsPricesIsChangedNotSaved) {
    const QString file = Sample("2026-001", "Иванов Иван", "Лада Веста", "", "");
    // The file's bytes are kept to prove below that the recalculation writes nothing to disk.
    const QByteArray saved = testsupport::ReadAll(file);
    Open();
    ShopPrice(450);
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);
    SelectQuote(book, file);
    QTest::keyClick(book->List(), Qt::Key_Return);
    // The opened quote shows its own 420 and is not modified.
    ASSERT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("420"));
    EXPECT_FALSE(m_form->isWindowModified());

    PricesCommand(book, "ActRecalculateByShopPrices");

    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("450"));
    // The total equals the one a new calculation of this car gets at 450 in the first test.
    EXPECT_EQ(Child<QLabel>(m_form, "StSumma")->text(), QStringLiteral("2025.00"));
    EXPECT_TRUE(m_form->isWindowModified()) << "[*] in the caption";
    EXPECT_TRUE(book->Status()->text().endsWith(QStringLiteral("(изменен, не сохранен)")));
    EXPECT_EQ(testsupport::ReadAll(file), saved) << "not saved";
    {
        QString text;
        const auto stay = AnswerQuestion("Отмена", &text);
        // Closing the window asks to save the changed quote; «Отмена» keeps the window open.
        m_form->close();
        EXPECT_TRUE(stay->Answered());
        EXPECT_EQ(text, QStringLiteral("Расчет № 2026-001 изменен. Сохранить изменения?"));
    }
    // m_form still points at a window, so the cancelled close did not destroy it.
    ASSERT_FALSE(m_form.isNull()) << "the window stays with the changed quote";
    EXPECT_TRUE(m_form->isVisible());

    // A new calculation has the shop's prices already: nothing to recalculate.
    {
        const auto leave = AnswerQuestion("Не сохранять");
        // «Новый» discards the recalculated quote with «Не сохранять».
        QTest::mouseClick(Child<QPushButton>(book, "BuNewQuote"), Qt::LeftButton);
        EXPECT_TRUE(leave->Answered());
    }
    // The menu is refreshed as on opening; a new calculation already has the shop's prices, so the
    // recalculation is disabled.
    emit book->PricesMenu()->aboutToShow();
    EXPECT_FALSE(
        book->PricesMenu()->findChild<QAction*>(QStringLiteral("ActRecalculateByShopPrices"))->isEnabled());
}

TEST_F(QuoteBookReuseTest, AnImportIsAppliedOnlyAfterApplyAndALaterCloseKeepsIt) {
    const QString quote = Sample("2026-001", "Иванов Иван", "Лада Веста", "", "");
    const QString csv = m_config.Path() + QStringLiteral("/поставщик.csv");
    // The supplier's list is semicolon separated, with an empty per-m² column and 500 per sheet
    // for the one material.
    testsupport::WriteAll(csv, QStringLiteral("НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\n"
                                              "Кордилат 'Тормель plus';530*750*2;;500\n")
                                   .toUtf8());
    Open();
    ShopPrice(450);
    // Closing stores the 450 typed into the grid, so the import below starts from a stored 450.
    Close(); // stored: 450
    Open();
    QuoteBook* book = Book();
    ASSERT_NE(book, nullptr);

    // Through the menu: the file asked for, the preview shown, cancelled.
    std::unique_ptr<testsupport::ModalAnswer> preview;
    QString change;
    {
        testsupport::ModalAnswer fileDialog([&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
            // The preview opens only after the file dialog closes, so its answer is armed inside
            // the file dialog's callback, before the file name is confirmed.
            preview = std::make_unique<testsupport::ModalAnswer>([&change](QWidget* w) {
                auto* importDialog = qobject_cast<shell::PriceImportDialog*>(w);
                ASSERT_NE(importDialog, nullptr) << w->metaObject()->className();
                // The first change row is read as before and after, joined with an arrow, to be
                // compared once the dialogs are gone.
                change = importDialog->Changes()->item(0, shell::PriceImportDialog::ColBefore)->text() +
                         QStringLiteral(" → ") +
                         importDialog->Changes()->item(0, shell::PriceImportDialog::ColAfter)->text();
                importDialog->reject();
            });
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(csv);
            // Return in the file name field accepts the file dialog with the typed path.
            QTest::keyClick(name, Qt::Key_Return);
            EXPECT_FALSE(dialog->isVisible());
        });
        PricesCommand(book, "ActImportPrices");
        EXPECT_TRUE(fileDialog.Answered());
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->Answered());
    EXPECT_EQ(change, QStringLiteral("450 за лист → 500 за лист"));
    // Rejecting the preview applies nothing: the grid and the stored price both stay at 450.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("450")) << "nothing before «Применить»";
    EXPECT_EQ(StoredPrices()[kRowKdPlus2].PriceN, 450.0);

    // Applied while a quote is shown: the quote keeps its prices, new calculations take the list.
    SelectQuote(book, quote);
    QTest::keyClick(book->List(), Qt::Key_Return);
    ASSERT_TRUE(m_form->Session().Quote().has_value());
    {
        std::unique_ptr<testsupport::ModalAnswer> told;
        testsupport::ModalAnswer apply([&](QWidget* w) {
            auto* importDialog = qobject_cast<shell::PriceImportDialog*>(w);
            ASSERT_NE(importDialog, nullptr);
            // The message box comes after «Применить», so its answer is armed inside the import
            // dialog's callback.
            told = std::make_unique<testsupport::ModalAnswer>([](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(message, nullptr) << box->metaObject()->className();
                EXPECT_EQ(message->objectName(), QStringLiteral("ShopPricesImported"));
                message->accept();
            });
            QTest::mouseClick(importDialog->ApplyButton(), Qt::LeftButton);
        });
        // ImportShopPrices returns true here, when «Применить» was pressed; in the export test it
        // returns false when nothing is applied.
        EXPECT_TRUE(shell::ImportShopPrices(m_form->Session(), csv, book));
        EXPECT_TRUE(apply.Answered());
        ASSERT_NE(told, nullptr);
        EXPECT_TRUE(told->Answered()) << "told that the quote keeps its prices";
    }
    // The shown quote keeps 420 and is not marked modified, while the stored shop price is already
    // 500.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("420")) << "the quote's own";
    EXPECT_FALSE(m_form->isWindowModified());
    EXPECT_EQ(StoredPrices()[kRowKdPlus2].PriceN, 500.0) << "stored at once";
    Close();
    // Closing the form after the import does not write the old grid prices back over the stored
    // 500.
    EXPECT_EQ(StoredPrices()[kRowKdPlus2].PriceN, 500.0) << "the close keeps the import";

    // A new calculation shown takes the list into its grid: its close stores the import, not 500's past.
    Open();
    { QTest::mouseClick(Child<QPushButton>(Book(), "BuNewQuote"), Qt::LeftButton); }
    // A new calculation takes the stored list into its grid.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("500"));
    // The file is rewritten with 520, so the second import has a change to apply.
    testsupport::WriteAll(csv, QStringLiteral("НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\n"
                                              "Кордилат 'Тормель plus';530*750*2;;520\n")
                                   .toUtf8());
    {
        testsupport::ModalAnswer apply([](QWidget* w) {
            auto* importDialog = qobject_cast<shell::PriceImportDialog*>(w);
            ASSERT_NE(importDialog, nullptr);
            QTest::mouseClick(importDialog->ApplyButton(), Qt::LeftButton);
        });
        // The import dialog is parented to the book window this time, with a new calculation
        // shown.
        EXPECT_TRUE(shell::ImportShopPrices(m_form->Session(), csv, m_form->QuoteBookWindow()));
        EXPECT_TRUE(apply.Answered());
    }
    // With a new calculation shown, the import goes into its grid at once.
    EXPECT_EQ(Cell(kRowKdPlus2, Col::ColPriceN), QStringLiteral("520")) << "the new calculation shows it";
    Close();
    // The close stores the grid, which now holds the imported 520, and the sample quote file is
    // still there.
    EXPECT_EQ(StoredPrices()[kRowKdPlus2].PriceN, 520.0);
    EXPECT_TRUE(QFileInfo::exists(quote));
}

TEST_F(QuoteBookReuseTest, TheShopsPricesAreExportedFromTheBook) {
    Open();
    ShopPrice(450);
    const QString csv = m_config.Path() + QStringLiteral("/цены.csv");
    // Export writes the shop's prices to a CSV file; the text below is comma separated, with an
    // empty per-m² column.
    ASSERT_TRUE(shell::ExportShopPrices(m_form->Session(), csv));
    const QString text = QString::fromUtf8(testsupport::ReadAll(csv));
    EXPECT_TRUE(text.contains(QStringLiteral("Кордилат 'Тормель plus',530*750*2,,450")))
        << text.toStdString();
    // Imported back, it changes nothing: «Применить» stays off.
    bool applyEnabled = true;
    // The preview records whether «Применить» is enabled, then rejects, so the import returns
    // false.
    testsupport::ModalAnswer preview([&applyEnabled](QWidget* w) {
        auto* importDialog = qobject_cast<shell::PriceImportDialog*>(w);
        ASSERT_NE(importDialog, nullptr);
        applyEnabled = importDialog->ApplyButton()->isEnabled();
        importDialog->reject();
    });
    EXPECT_FALSE(shell::ImportShopPrices(m_form->Session(), csv, m_form));
    EXPECT_TRUE(preview.Answered());
    // A list equal to the shop's prices has nothing to apply, so «Применить» stays disabled.
    EXPECT_FALSE(applyEnabled);
}

// A second quote of a car the book has, for a customer it knows, by the keyboard alone: the book
// (Ctrl+J), the car found (Ctrl+F, «веста», Down into the list), «Новый по образцу» (Ctrl+Shift+N), the save
// (Ctrl+S) with the customer completed («ив», Down, Enter) and saved (Enter): 15 keys, no click.
TEST_F(QuoteBookReuseTest, ASecondQuoteOfAKnownCarForAKnownCustomerTakesFifteenKeys) {
    // The car to reuse and its customer; the saved quote must end up with his phone and plate.
    Sample("2026-001", "Иванов Сергей", "Лада Веста", "+7 912 345-67-80", "А123ВС 196");
    Sample("2026-002", "Петрова Анна", "Kia Rio", "+7 922 111-22-33", "");
    // Another customer holding «ив», quoted more often and later, first in Russian order: a large book
    // has such names, and the keys below must not take his phone.
    Sample("2026-003", "Алексеев Иван", "Kia Rio", "+7 999 000-00-01", "");
    // Two quotes of this other customer, whose name also holds «ив»; the saved phone below proves
    // the completion did not pick him.
    Sample("2026-004", "Алексеев Иван", "Kia Rio", "+7 999 000-00-01", "");
    Open();
    ShopPrice(450);
    int keys = 0;
    // A key as the keyboard gives it: to the open completion list when there is one, else to the focus.
    auto key = [&keys](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A key goes to the visible completion popup of the focused line edit, if there is one, as
        // a real keyboard would deliver it; otherwise to the focused widget.
        QWidget* target = QApplication::focusWidget();
        if (auto* edit = qobject_cast<QLineEdit*>(target);
            edit && edit->completer() && edit->completer()->popup()->isVisible())
            target = edit->completer()->popup();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k, modifiers);
        ++keys;
        QApplication::processEvents();
    };
    auto type = [&keys](const QString& text) {
        Type(QApplication::focusWidget(), text);
        // Typed text counts one key per character, so "веста" adds 5.
        keys += static_cast<int>(text.size());
        QApplication::processEvents();
    };

    Activate(m_form);
    key(Qt::Key_J, Qt::ControlModifier);
    QuoteBook* book = m_form->QuoteBookWindow();
    ASSERT_NE(book, nullptr);
    Activate(book);
    // The index is read before the filter is used, so the filtered list and the completions are
    // complete.
    m_form->Session().Index().WaitUntilRead();
    QApplication::processEvents();
    key(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("веста"));
    // Down moves from the filter into the filtered list and selects the Лада Веста quote.
    key(Qt::Key_Down);
    // On failure the message shows the filter text, the focused widget and the row count.
    ASSERT_TRUE(book->SelectedFile().contains(QStringLiteral("Лада Веста")))
        << book->Filter()->text().toStdString() << " focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
        << " rows " << book->List()->model()->rowCount();
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(Edit("EdRoofL"), QStringLiteral("1500"));
    {
        testsupport::ModalAnswer details([&](QWidget* window) {
            ASSERT_NE(qobject_cast<shell::QuoteDetailsDialog*>(window), nullptr);
            // The text goes to whatever the dialog focuses, which must be the customer field for
            // the expected customer to come out.
            type(QStringLiteral("ив"));
            key(Qt::Key_Down);
            key(Qt::Key_Return);
            // The first Return accepts the completion and the second accepts the dialog, which
            // saves the quote.
            key(Qt::Key_Return);
        });
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(details.Answered());
    }
    // Ctrl+J, Ctrl+F, 5 letters, Down, Ctrl+Shift+N, Ctrl+S, 2 letters, Down and two Returns:
    // 1+1+5+1+1+1+2+1+2 = 15.
    EXPECT_EQ(keys, 15);
    ASSERT_TRUE(m_form->Session().Quote().has_value());
    const storage::Quote saved = storage::ReadQuote(m_form->Session().Quote()->file);
    // The number follows the four samples, 2026-001 to 2026-004.
    EXPECT_EQ(saved.header.number, QStringLiteral("2026-005"));
    EXPECT_EQ(saved.header.customer, QStringLiteral("Иванов Сергей"));
    EXPECT_EQ(saved.header.phone, QStringLiteral("+7 912 345-67-80"));
    EXPECT_EQ(saved.header.car, QStringLiteral("Лада Веста"));
    EXPECT_EQ(saved.header.plate, QStringLiteral("А123ВС 196"));
    EXPECT_EQ(saved.values.at("EdRoofL.Text"), "1500");
    // The saved quote carries today's 450, not the sample's 420.
    EXPECT_EQ(model::StoredPrices(saved.values)[kRowKdPlus2].PriceN, 450.0) << "today's price";
}

} // namespace
