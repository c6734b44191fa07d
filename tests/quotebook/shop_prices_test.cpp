// The shop's prices with the book in use, through the real windows and programs: the headless command
// changes them while a calculation window is open and the window's closing keeps them; a second seat of
// the book starts its new calculations from them, and has the works list another seat stored; a price
// typed and posted survives the program being killed; and a save or a print names the materials that have a
// quantity but no price.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "model/shop_lists.h"
#include "print/fprint_form.h"
#include "quotebook/quote_details_dialog.h"
#include "quotebook/works_list_dialog.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "storage/shop_lists_file.h"
#include "support/cases.h"
#include "support/config_dir.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/qt_print.h"
#include "support/quote_book_fixture.h"
#include "support/scoped_env.h"
#include "support/sheet_tool.h"
#include "widgets/common.h"

namespace {

using testsupport::PrintTo;
using Col = shell::SheetTableModel;

// The grid row the tests read for "КД plus 2". kSeatWithPrices shows 420 in it. After the import
// it shows 1150, the price the CSV gives "Кордилат 'Тормель plus'", and the export names that
// material.
constexpr int kRowKdPlus2 = 1;
// The grid row of "Гравокс 5". Both an imported 950 and a typed 950 show here, and the export then
// holds the line "Гравокс 5,1000*1000*5,,950".
constexpr int kRowGravox5 = 10;

// A seat that has priced "КД plus 2" at 420 a sheet.
const QByteArray kSeatWithPrices = "[General]\n"
                                   "StStorePrice.Caption=\"0:0;0:420;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;"
                                   "0:0;0:0;0:0;0:0;0:0;0:0;\"\n";

using testsupport::Cell;
using testsupport::Child;
using testsupport::TypeInto;

// Each test gets a config folder of its own through ScopedConfigDir, plus a documents folder and
// the book's path inside it. The book's folder exists only after UseTheBook, so a test that skips
// that call runs without the book.
class ShopPricesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Makes code that uses the default QLocale format and parse with the C locale in every
        // test, whatever the machine's locale. TearDown sets it back to the system locale.
        QLocale::setDefault(QLocale::c());
        m_documents = m_config.MakeDocumentsFolder();
        ASSERT_FALSE(m_documents.isEmpty());
        // Confirms that code asking QStandardPaths for the documents location gets this folder, so
        // m_book lies where that code looks.
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_documents);
        m_book = m_documents + QStringLiteral("/Расчёты");
    }
    void TearDown() override {
        // A QPointer goes null once its form is deleted elsewhere, as the second-seat test does
        // with m_second, so only forms still alive are deleted here. std::ref lets the loop
        // variable refer to the members themselves.
        for (QPointer<TMainForm>& form : {std::ref(m_form), std::ref(m_second)})
            if (form)
                delete form.data();
        QLocale::setDefault(QLocale::system());
    }

    // mkpath also succeeds when the folder already exists, so calling it twice does no harm.
    void UseTheBook() { ASSERT_TRUE(QDir().mkpath(m_book)); }

    // Moves `steps` items down from the current one by keyboard, as a user would. It asserts the
    // text reached, so a changed order in the list fails here rather than in a later total.
    static void Choose(TMainForm* form, const char* selector, int steps, const QString& expected) {
        auto* box = Child<QComboBox>(form, selector);
        box->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), expected);
    }
    // Types a price into the grid's cell and confirms the row with Enter.
    static void TypePrice(TMainForm* form, int row, int column, const QString& text) {
        form->activateWindow();
        shell::SheetGrid* grid = form->Grid();
        grid->setFocus();
        const QModelIndex cell = grid->model()->index(row, column);
        grid->setCurrentIndex(cell);
        // After edit() the focus widget is the delegate's editor. If no editor opened, focus stays
        // on the grid and the assert below stops the test.
        grid->edit(cell);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        // Selecting the old text first makes the typed price replace it instead of being appended.
        // An editor that is not a QLineEdit gets the keys as they are.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the committed value reach the model before the caller reads the cell.
        QApplication::processEvents();
    }
    // The shop's prices as the headless command exports them now.
    std::string Exported() const {
        // Runs the program headless, writing the prices to standard output ("-") with this test's
        // config folder. A nonzero exit is reported, but the output is still returned.
        const testsupport::SheetRun run =
            testsupport::RunSheet({QStringLiteral("--export-prices"), QStringLiteral("-")}, m_config.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    testsupport::ScopedConfigDir m_config;
    QString m_documents;
    QString m_book;
    QPointer<TMainForm> m_form;
    QPointer<TMainForm> m_second;
};

// A plain substring search. Callers pass whole CSV lines ending in "\r\n", so a line only matches
// up to its end.
bool Holds(const std::string& text, const char* line) {
    return text.find(line) != std::string::npos;
}

TEST_F(ShopPricesTest, AnImportByTheSheetCommandWhileTheWindowIsOpenSurvivesItsClosing) {
    UseTheBook();
    // Seeds the seat's settings with 420 for "КД plus 2" before the window opens.
    testsupport::WriteAll(m_config.IniFile(), kSeatWithPrices);
    testsupport::OpenCalculation(m_form);
    ASSERT_EQ(Cell(m_form, kRowKdPlus2, Col::ColPriceN), QStringLiteral("420"));

    const QString list = m_config.Path() + QStringLiteral("/supplier.csv");
    // The supplier list uses ';' as the separator and decimal commas. It has three rows, so the
    // import reports three changed prices.
    testsupport::WriteAll(list, "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                                "Рузелин;1000*1250*1,5;47,25;\r\n"
                                "Гравокс 5;1000*1000*5;;950\r\n"
                                "Кордилат 'Тормель plus';530*750*2;;1150\r\n");
    const testsupport::SheetRun import =
        testsupport::RunSheet({QStringLiteral("--import-prices"), list}, m_config.Path());
    ASSERT_EQ(import.exitCode, 0) << import.err;
    ASSERT_TRUE(Holds(import.out, "Цены изменены (3)")) << import.out;

    // Back in the window, the new calculation shows them.
    QWidget elsewhere;
    // The prices are checked after the form becomes active again. The throwaway window takes
    // activation first, so that the form's activation is a real change.
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    EXPECT_EQ(Cell(m_form, kRowKdPlus2, Col::ColPriceN), QStringLiteral("1150"));
    EXPECT_EQ(Cell(m_form, kRowGravox5, Col::ColPriceN), QStringLiteral("950"));

    // The window is closed before exporting, so the export shows what remains after the closing,
    // not what the window held.
    testsupport::CloseCalculation(m_form);
    const std::string exported = Exported();
    // The export uses ',' as the separator and a decimal point (47,25 becomes 47.25), and it
    // quotes the size field that contains a comma.
    EXPECT_TRUE(Holds(exported, "Кордилат 'Тормель plus',530*750*2,,1150\r\n")) << exported;
    EXPECT_TRUE(Holds(exported, "Гравокс 5,1000*1000*5,,950\r\n")) << exported;
    EXPECT_TRUE(Holds(exported, "Рузелин,\"1000*1250*1,5\",47.25,\r\n")) << exported;

    // The next window shows them.
    testsupport::OpenCalculation(m_form);
    // The new window shows the imported prices, not the ones the first window had when it closed.
    EXPECT_EQ(Cell(m_form, kRowKdPlus2, Col::ColPriceN), QStringLiteral("1150"));
    EXPECT_EQ(Cell(m_form, kRowGravox5, Col::ColPriceN), QStringLiteral("950"));
}

TEST_F(ShopPricesTest, ASecondSeatsNewCalculationStartsFromTheShopsList) {
    UseTheBook();
    testsupport::WriteAll(m_config.IniFile(), kSeatWithPrices);
    testsupport::OpenCalculation(m_form);
    // The price typed here in the first seat is the one the second seat must start from.
    TypePrice(m_form, kRowGravox5, Col::ColPriceN, QStringLiteral("950"));
    ASSERT_EQ(Cell(m_form, kRowGravox5, Col::ColPriceN), QStringLiteral("950"));

    // Another computer of the workshop: its own settings, nothing stored there, the same book.
    QTemporaryDir seat;
    // The second seat's user-dirs.dirs points its documents folder at the same documents, so both
    // seats share one book.
    testsupport::WriteAll(seat.path() + QStringLiteral("/user-dirs.dirs"),
                          ("XDG_DOCUMENTS_DIR=\"" + m_documents + "\"\n").toUtf8());
    {
        testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", seat.path().toUtf8());
        // ScopedEnv restores only the environment variable, so QSettings' path is moved to the
        // seat here and moved back explicitly at the end.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, seat.path());
        testsupport::OpenCalculation(m_second);
        EXPECT_EQ(Cell(m_second, kRowKdPlus2, Col::ColPriceN), QStringLiteral("420"));
        // The seat has no settings of its own, yet it shows the first seat's 420 and the 950 typed
        // there.
        EXPECT_EQ(Cell(m_second, kRowGravox5, Col::ColPriceN), QStringLiteral("950"));
        // The roof of 1500 by 1200 mm in "КД plus 2": 4.5 sheets at 420.
        TypeInto(m_second, "EdRoofL", QStringLiteral("1500"));
        TypeInto(m_second, "EdRoofW", QStringLiteral("1200"));
        Choose(m_second, "CbRoofVibro", 2, QStringLiteral("КД plus 2"));
        EXPECT_EQ(Child<QLabel>(m_second, "StSumma")->text(), QStringLiteral("1890.00"));
        // The form is deleted while the seat's environment and settings path are still in force;
        // only then is the path set back.
        delete m_second.data();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.Path());
    }
}

TEST_F(ShopPricesTest, TheWorksListIsStoredWithTheBookForEverySeat) {
    UseTheBook();
    // The seat's own list holds one work with an empty price.
    const QByteArray seatWorks = "[ShopWorks]\nCount=1\nName1=Мойка\nUnit1=шт.\nPrice1=\n";
    testsupport::WriteAll(m_config.IniFile(), seatWorks);
    {
        shell::ShopWorksDialog dialog('.');
        prices::ShopWorks shown;
        QString error;
        // Shown fills `shown` and returns false with `error` on failure. Before the book has a
        // list, the dialog takes the seat's.
        ASSERT_TRUE(dialog.Shown(&shown, &error)) << error.toStdString();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, QStringLiteral("Мойка")) << "the seat's own list until the book has one";
        // Show replaces the rows, and accept stores them. The expected outcome is that they go to
        // the book, not to the seat.
        dialog.Show({{QStringLiteral("Снятие обшивки"), QStringLiteral("шт."), 1500}});
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Another seat of the book, with nothing of its own, has it.
    storage::FormStorage otherSeat(m_config.Path() + QStringLiteral("/other-seat.ini"));
    // An ini file that does not exist stands for a seat with nothing stored, so whatever it gets
    // comes from the book.
    const prices::StoredShopWorks works = model::ShopLists(m_book, otherSeat).Works();
    ASSERT_EQ(works.works.size(), 1u);
    EXPECT_EQ(works.works[0].name, QStringLiteral("Снятие обшивки"));
    EXPECT_EQ(works.works[0].price, 1500);
    // Byte for byte, the seat's ini is unchanged after storing the book's list.
    EXPECT_EQ(testsupport::ReadAll(m_config.IniFile()), seatWorks) << "the seat's own file is left alone";
}

TEST_F(ShopPricesTest, ADamagedListOfTheBookIsSetAsideAndNeverWrittenOver) {
    UseTheBook();
    testsupport::WriteAll(m_config.IniFile(), kSeatWithPrices);
    const QString shopFile = storage::ShopListsFileName(m_book);
    // The section header is never closed, which makes the book's file unreadable as an ini.
    const QByteArray damaged = "[General\nStStorePrice.Caption=0:1;\n";
    testsupport::WriteAll(shopFile, damaged);
    QStringList errors;
    // Collects the error texts instead of showing them. SetErrorPresenter returns the previous
    // presenter, which is put back at the end of the test.
    const auto previous =
        shell::SetErrorPresenter([&errors](const QString&, const QString& text) { errors << text; });

    // Opening: told, the damaged file kept aside, the book's list made again from this seat's.
    testsupport::OpenCalculation(m_form);
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("поврежден (ошибка формата)"))) << errors[0].toStdString();
    // The kept copy is a dot-file, hence QDir::Hidden; its name must also appear in the error
    // text.
    const QStringList kept =
        QDir(m_book).entryList({QStringLiteral(".raschet-shop.damaged-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(errors[0].contains(kept[0])) << errors[0].toStdString();
    EXPECT_EQ(testsupport::ReadAll(m_book + QLatin1Char('/') + kept[0]), damaged);
    // The seat's 420 still shows, because the book's list was made again from this seat's.
    EXPECT_EQ(Cell(m_form, kRowKdPlus2, Col::ColPriceN), QStringLiteral("420"));

    // Damaged again while the window is open: a price posted is not stored over it, and the user is told.
    testsupport::WriteAll(shopFile, damaged);
    TypePrice(m_form, kRowGravox5, Col::ColPriceN, QStringLiteral("950"));
    // The report of the failed store may arrive after TypePrice returns, so the test waits up to 3
    // s for the second error.
    EXPECT_TRUE(QTest::qWaitFor([&errors] { return errors.size() == 2; }, 3000));
    EXPECT_TRUE(errors.value(1).contains(QStringLiteral("Цена не сохранена для новых расчетов.")))
        << errors.value(1).toStdString();
    // The damaged bytes are left exactly as written.
    EXPECT_EQ(testsupport::ReadAll(shopFile), damaged);
    shell::SetErrorPresenter(previous);
}

struct KillCase {
    const char* name;
    // Whether the book's folder exists while the helper program types.
    bool book;
};

class KilledProgram : public ShopPricesTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledProgram, KeepsAPriceTypedAndPosted) {
    if (GetParam().book)
        UseTheBook();
    testsupport::WriteAll(m_config.IniFile(), kSeatWithPrices);
    QProcess typist;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME and XDG_RUNTIME_DIR point the helper at this test's folder. The helper runs
    // offscreen under the C.UTF-8 locale.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.Path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_config.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    typist.setProcessEnvironment(env);
    // The helper types 950 into the "Гравокс 5" price cell; its arguments are the row, the column
    // and the text.
    typist.start(QStringLiteral(PRICE_TYPIST),
                 {QString::number(kRowGravox5), QString::number(Col::ColPriceN), QStringLiteral("950")});
    ASSERT_TRUE(typist.waitForStarted(10000));
    QByteArray said;
    const bool posted = QTest::qWaitFor(
        [&] {
            // Standard output may arrive in pieces, so it is accumulated. The wait also ends if
            // the helper exits without printing "POSTED".
            said += typist.readAllStandardOutput();
            return said.contains("POSTED") || typist.state() == QProcess::NotRunning;
        },
        30000);
    ASSERT_TRUE(posted && said.contains("POSTED"))
        << said.toStdString() << typist.readAllStandardError().toStdString();
    // The kill comes only after "POSTED", so whatever the posting stored must already be on disk.
    typist.kill(); // SIGKILL: nothing of the program runs any more
    ASSERT_TRUE(typist.waitForFinished(10000));
    // CrashExit confirms the helper was killed rather than having exited on its own.
    ASSERT_EQ(typist.exitStatus(), QProcess::CrashExit);

    const std::string exported = Exported();
    // A fresh process exports the typed 950 and the untouched 420 in both cases, with the book and
    // without it.
    EXPECT_TRUE(Holds(exported, "Гравокс 5,1000*1000*5,,950\r\n")) << exported;
    EXPECT_TRUE(Holds(exported, "Кордилат 'Тормель plus',530*750*2,,420\r\n")) << exported;
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledProgram,
                         ::testing::Values(KillCase{"WithTheBook", true}, KillCase{"WithoutTheBook", false}),
                         testsupport::CaseName{});

struct NoticeCase {
    const char* name;
    // When empty, nothing is typed and both materials stay without a price.
    const char* priceKdPlus2; // typed into its per-sheet price; none when empty
    // The expected notice; empty would mean the notice must be hidden.
    const char* notice;
};

class MissingPrices : public ShopPricesTest, public ::testing::WithParamInterface<NoticeCase> {
  protected:
    // The roof of 1500 by 1200 mm in "КД plus 2" and "ГВ 5", with the case's price.
    void FillTheRoof() {
        UseTheBook();
        testsupport::OpenCalculation(m_form);
        TypeInto(m_form, "EdRoofL", QStringLiteral("1500"));
        TypeInto(m_form, "EdRoofW", QStringLiteral("1200"));
        // Like Choose above, these steps assume the list order "КД plus 2" and "ГВ 5" are reached
        // in.
        Choose(m_form, "CbRoofVibro", 2, QStringLiteral("КД plus 2"));
        Choose(m_form, "CbRoofNoise", 1, QStringLiteral("ГВ 5"));
        // Only the case with a price types it, and only for "КД plus 2".
        if (*GetParam().priceKdPlus2 != '\0')
            TypePrice(m_form, kRowKdPlus2, Col::ColPriceN, QString::fromUtf8(GetParam().priceKdPlus2));
        m_form->activateWindow();
    }
    // The notice's text, and whether it is shown.
    static std::pair<QString, bool> Notice(QWidget* window, const char* name) {
        auto* label = Child<QLabel>(window, name);
        // A missing label yields "(none)", so the comparison fails with readable text rather than
        // crashing.
        return label != nullptr ? std::pair{label->text(), label->isVisible()}
                                : std::pair{QStringLiteral("(none)"), false};
    }
    std::pair<QString, bool> Expected() const {
        // The notice is expected to be visible exactly when the case names one.
        return {QString::fromUtf8(GetParam().notice), *GetParam().notice != '\0'};
    }
};

TEST_P(MissingPrices, TheSaveDialogNamesThemAndTheQuoteIsSavedAllTheSame) {
    FillTheRoof();
    std::pair<QString, bool> notice{QStringLiteral("(no dialog)"), false};
    testsupport::ModalAnswer answer([&](QWidget* window) {
        auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(window);
        ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
        // The notice is read inside the answer, because the dialog is gone once Enter accepts it.
        notice = Notice(dialog, "QuoteDetailsNotice");
        dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))->setText(QStringLiteral("Иванов"));
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("EdPlate")), Qt::Key_Return);
    });
    // Ctrl+S opens the quote details dialog that the answer fills in.
    QTest::keyClick(m_form, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(notice, Expected());
    // One quote file in the book shows that the missing prices only warn and do not stop the save.
    EXPECT_EQ(storage::QuoteFiles(m_book).size(), 1) << "the save went on";
}

TEST_P(MissingPrices, ThePrintPreviewNamesThem) {
    TFPrintForm preview;
    FillTheRoof();
    std::pair<QString, bool> notice{QStringLiteral("(no preview)"), false};
    testsupport::ModalAnswer answer([&](QWidget* window) {
        // The print button must show this very preview object modally; the answer reads its notice
        // and closes it.
        ASSERT_EQ(window, &preview) << window->metaObject()->className();
        notice = Notice(window, "PreviewNotice");
        window->close();
    });
    Child<QPushButton>(m_form, "BuPrint")->click();
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(notice, Expected());
}

// With no typed price, both materials are named; with 420 typed for "КД plus 2", only "ГВ 5" is.
INSTANTIATE_TEST_SUITE_P(Cases, MissingPrices,
                         ::testing::Values(NoticeCase{"TwoWithoutPrice", "", "Нет цены: КД plus 2, ГВ 5"},
                                           NoticeCase{"OneWithoutPrice", "420", "Нет цены: ГВ 5"}),
                         testsupport::CaseName{});

} // namespace
