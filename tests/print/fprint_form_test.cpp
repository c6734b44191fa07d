// The preview window and the print button's flow: one hidden window reused for every preview, showing
// the sheet as it is at the request, centred on the start window; the zoom that stays between previews,
// the zoom modes, finding a text, and the page as the preview paints it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "calc/number_format.h"
#include "model/main_form_model.h"
#include "print/fprint_form.h"
#include "print/page_renderer.h"
#include "storage/quote_file.h"
#include "support/cases.h"
#include "support/modal.h"
#include "support/poppler.h"
#include "support/sample_quote.h"
#include "support/scoped_env.h"
#include "support/sheet_fixtures.h"
#include "support/stand_in_tools.h"

namespace {

using testsupport::PrintTo;

using print::FoundText;
using print::PreparedPages;
using print::ZoomMode;

// The start window's place as designed.
const QRect kStartWindowPlace(307, 105, 797, 597);

// Row of "КД plus 2" in the sheet; the roof's vibration layer puts square metres and sheets on it.
constexpr int kRoofRow = 1;

class PreviewWindow : public ::testing::Test {
  protected:
    // Each test gets a fresh start window, form and model, so a zoom or edit made in one test
    // never reaches another; SetUp fills the model with one fixed quote.
    void SetUp() override {
        // The start window is placed but never shown; the centring test measures the preview
        // against this hidden geometry.
        startWindow.setGeometry(kStartWindowPlace);
        // The keys are the stored control values the model restores when a calculation is opened:
        // sizes of each surface, the material chosen for each layer, the door count, the seal flag
        // and the stored price list.
        model.RestoreStoredValues({
            {"EdRoofL.Text", "1800"},
            {"EdRoofW.Text", "1200"},
            {"EdHoodL.Text", "1400"},
            {"EdHoodW.Text", "1100"},
            {"EdTailGateL.Text", "1100"},
            {"EdTailGateW.Text", "900"},
            {"EdFloorL.Text", "3000"},
            {"EdFloorW.Text", "1500"},
            {"CbRoofVibro.Text", "КД plus 2"},
            {"CbRoofNoise.Text", "ГВ 5"},
            {"CbRoofHeat.Text", "СН 3004"},
            {"CbHoodVibro.Text", "КД plus 1.6"},
            {"CbHoodNoise.Text", "ФН ЛМ 15"},
            {"CbTailGateVibro.Text", "КД plus 1.6"},
            {"CbFloorVibro.Text", "КД plus 3"},
            {"CbFloorHeat.Text", "СН 3008"},
            {"SpNumDoors.Value", "4"},
            {"CbDoorNoise.Text", "ГВ 10"},
            {"ChSeal.Checked", "true"},
            {"StStorePrice.Caption", "0:350;0:420;0:260;0:300;0:340;0:380;0:290;0:410;0:640;0:720;210:0;390:"
                                     "0;95:0;120:0;170:0;130:0;180:0;45.5:0;"},
        });
        // Several tests multiply the roof row's sheet amount by a price, so the test stops here if
        // opening left that amount empty.
        model.FinishOpening();
        ASSERT_TRUE(model.Sheet().Row(kRoofRow).AmountN.has_value());
    }

    // Runs `during` once the modal window is up, then closes it with its close box.
    void WhileShown(std::function<void()> during) {
        // The timer is queued before the blocking call and only fires once the modal loop runs, so
        // `during` sees the window shown; closing the form ends that loop and lets the blocking
        // call return.
        QTimer::singleShot(0, &form, [this, during] {
            ranDuring = true;
            during();
            form.close();
        });
    }

    // The print button's call, with the checks to run while the preview is shown.
    void Preview(std::function<void()> during = [] {}) {
        // Cleared first so a true left over from an earlier preview cannot hide a preview that
        // never reached its modal loop.
        ranDuring = false;
        WhileShown(std::move(during));
        // Blocks until the queued callback closes the form; the check after it proves the callback
        // really ran inside this preview.
        print::PreviewMaterialsPage(model, form);
        EXPECT_TRUE(ranDuring);
    }

    // Shows pages built by the test itself, without the model, so a document can have any number
    // of pages; the pages are loaded before the modal loop starts.
    void ShowPages(PreparedPages pages, std::function<void()> during) {
        ranDuring = false;
        form.ShowPreparedPages(std::move(pages));
        WhileShown(std::move(during));
        form.ShowModal();
        EXPECT_TRUE(ranDuring);
    }

    // Searches only the first page for boxes with that name and returns the text of the
    // occurrence-th one, counting from 0; with occurrence 1 the first match is skipped and the
    // second one's text is returned.
    QString Shown(const char* box, int occurrence = 0) const {
        for (const print::TextBox& b : form.frPreview()->Pages().at(0).boxes)
            if (b.name == QLatin1String(box) && occurrence-- == 0)
                return b.text;
        // A readable marker instead of an empty string, so a missing box shows up clearly in the
        // failure message.
        return QStringLiteral("<none>");
    }

    // A modal window left open by a failing check must not block the rest of the run.
    QTimer watchdog;
    // Declared before form, so it is built before the form that takes its address and destroyed
    // after it.
    QWidget startWindow;
    TFPrintForm form{&startWindow};
    // The model uses ',' as its decimal separator; tests that compare totals replace '.' with ','
    // to match.
    model::MainFormModel model{','};
    bool ranDuring = false;

    void TearDown() override {}

  public:
    // The watchdog is created with the fixture and fires every 15 s. It closes any modal window
    // still open and records a failure, so a dialog that no check answered fails the test instead
    // of hanging the run.
    PreviewWindow() {
        watchdog.setInterval(15000);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was still open";
                modal->close();
            }
        });
        watchdog.start();
    }
};

// The preview must sit above the window it was opened from, yet stay a top-level window that is
// not owned by it.
TEST_F(PreviewWindow, StandsAboveTheWindowItWasOpenedFromWithoutBelongingToIt) {
    // Shown and exposed first so it has a native window handle that can be compared with the
    // preview's transient parent.
    QWidget calculation;
    calculation.resize(400, 300);
    calculation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calculation));
    QWindow* above = nullptr;
    // The transient parent is read while the preview is up, because it is only set for the
    // showing.
    WhileShown([&] { above = form.windowHandle()->transientParent(); });
    print::PreviewMaterialsPage(model, form, &calculation);
    EXPECT_EQ(above, calculation.windowHandle())
        << "a preview without a parent window can be buried under it";
    EXPECT_EQ(form.parentWidget(), nullptr) << "it lives for the whole run, not with that window";
}

// FPrintForm is the global the program uses; it must point to this fixture's form both before and
// after the preview.
TEST_F(PreviewWindow, ShowsTheSheetModallyCentredOnTheHiddenStartWindow) {
    EXPECT_EQ(FPrintForm, &form);
    EXPECT_FALSE(form.isVisible());
    Preview([this] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Предварительный просмотр"));
        EXPECT_EQ(form.size(), QSize(862, 563));
        EXPECT_NE(form.minimumSize(), form.maximumSize()) << "the window can be resized";
        // The centres are compared as floating-point values with a 1 px tolerance, because an odd
        // difference in size cannot be split evenly in whole pixels.
        const QPointF offset =
            QRectF(form.frameGeometry()).center() - QRectF(startWindow.frameGeometry()).center();
        EXPECT_LE(std::abs(offset.x()), 1.0);
        EXPECT_LE(std::abs(offset.y()), 1.0);
        // The preview control fills the whole client area of the form.
        EXPECT_EQ(form.frPreview()->geometry(), form.rect());
        EXPECT_EQ(form.frPreview()->objectName(), QStringLiteral("frPreview"));

        // The fixture's sheet fits on one page, and a new preview starts on that page.
        ASSERT_EQ(form.frPreview()->Pages().size(), 1u);
        EXPECT_EQ(form.frPreview()->CurrentPage(), 0);
        // The printed total is the window's total, with the user's separator.
        EXPECT_EQ(Shown("Memo12"),
                  QString::fromStdString(model.CostTotalText()).replace(QLatin1Char('.'), QLatin1Char(',')));
        EXPECT_EQ(
            Shown("Memo14"),
            QString::fromStdString(model.WeightTotalText()).replace(QLatin1Char('.'), QLatin1Char(',')));
    });
    EXPECT_FALSE(form.isVisible()) << "closing hides the window";
    EXPECT_EQ(FPrintForm, &form);
}

// An edit left open in the sheet must be posted by the print button and must reach the printed
// page.
TEST_F(PreviewWindow, PostsTheRowInEditAndLeavesTheLastRowCurrent) {
    model.EditPrice(kRoofRow, calc::Field::PriceN, 500.0);
    ASSERT_EQ(model.Sheet().GetState(), calc::DsMaterial::State::Edit);
    const double sheets = *model.Sheet().Row(kRoofRow).AmountN;
    // The expected sum uses the same rounding and formatting as the page; for example, 5.4 sheets
    // at 500 give 2700.
    const QString expected = QString::fromStdString(calc::FormatGeneral(calc::RoundTo(sheets * 500, 2), ','));

    // Memo6 appears once per sheet row, so the occurrence index is the row index.
    Preview([this, expected] { EXPECT_EQ(Shown("Memo6", kRoofRow), expected); });

    // After previewing, the sheet is back in browse state and the last record is current.
    EXPECT_EQ(model.Sheet().GetState(), calc::DsMaterial::State::Browse);
    EXPECT_EQ(model.Sheet().RecNo(), model.Sheet().RecordCount() - 1);
    ASSERT_TRUE(model.Sheet().Row(kRoofRow).Summa.has_value());
    EXPECT_EQ(*model.Sheet().Row(kRoofRow).PriceN, 500.0);
}

// The form is built once and reused, yet each preview rebuilds its pages from the sheet as it is
// at that moment.
TEST_F(PreviewWindow, EveryPreviewReusesTheWindowWithTheSheetOfTheMoment) {
    QString first;
    Preview([&] { first = Shown("Memo6", kRoofRow); });

    // Posted here without a preview, so only the next call to the print button can pick up the new
    // price.
    model.EditPrice(kRoofRow, calc::Field::PriceN, 999.0);
    model.PostPendingEdit();
    // Pages already built stay as they were.
    EXPECT_EQ(Shown("Memo6", kRoofRow), first);

    const double sheets = *model.Sheet().Row(kRoofRow).AmountN;
    const QString expected = QString::fromStdString(calc::FormatGeneral(calc::RoundTo(sheets * 999, 2), ','));
    // Guards the test: if both prices gave the same text, the rebuild could not be told apart from
    // the old pages.
    ASSERT_NE(first, expected);
    Preview([&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &form);
        EXPECT_EQ(Shown("Memo6", kRoofRow), expected);
    });

    // topLevelWidgets lists parentless windows, so exactly one preview form exists for the whole
    // run.
    int previews = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        previews += qobject_cast<TFPrintForm*>(w) != nullptr ? 1 : 0;
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(FPrintForm, &form);
}

// The zoom lives in the reused preview control, so a choice made in one preview is the starting
// zoom of the next.
TEST_F(PreviewWindow, TheZoomChosenStaysForTheNextPreview) {
    Preview([this] {
        EXPECT_EQ(form.frPreview()->GetZoomMode(), ZoomMode::Percent100);
        EXPECT_DOUBLE_EQ(form.frPreview()->Zoom(), 1.0);
        // Triggered through the action, as a menu click would be, so its checked state and the
        // button label follow too.
        form.frPreview()->ZoomAction(ZoomMode::Percent50)->trigger();
    });
    Preview([this] {
        EXPECT_EQ(form.frPreview()->GetZoomMode(), ZoomMode::Percent50);
        EXPECT_DOUBLE_EQ(form.frPreview()->Zoom(), 0.5);
        EXPECT_TRUE(form.frPreview()->ZoomAction(ZoomMode::Percent50)->isChecked());
        EXPECT_EQ(form.frPreview()->findChild<QToolButton*>(QStringLiteral("ZoomButton"))->text(),
                  QStringLiteral("50 %"));
        // A new preview starts from its first page.
        EXPECT_EQ(form.frPreview()->VisibleDesk().top(), 0);
    });
}

// ---------------------------------------------------------------------------------------------------
// Zoom modes, on a document of two pages.

struct ZoomCase {
    // The case's label.
    const char* name;
    ZoomMode mode;
    // The expected zoom factor for the percent modes; it is empty for the fitting modes, which use
    // `check` instead.
    std::optional<double> factor; // the percent modes
    std::function<void(const print::PreviewControl&)> check;
};

// Each zoom case runs with the same fixture, on pages given directly through ShowPages.
class ZoomModes : public PreviewWindow, public ::testing::WithParamInterface<ZoomCase> {};

// Sixty numbered rows make two pages, so the modes that show one or two pages can be told apart.
TEST_P(ZoomModes, ScaleThePagesAsNamed) {
    const ZoomCase& c = GetParam();
    const PreparedPages pages = print::BuildMaterialsPages(testsupport::NumberedRows(60), ',');
    ASSERT_EQ(pages.size(), 2u);
    ShowPages(pages, [this, &c] {
        print::PreviewControl& preview = *form.frPreview();
        preview.ZoomAction(c.mode)->trigger();
        EXPECT_EQ(preview.GetZoomMode(), c.mode);
        // Pixels per page unit on the view's device; at factor f, a page's width is the A4 width
        // in units × ppu × f, give or take 1 px.
        const double ppu = print::PixelsPerUnit(*preview.View());
        const QRectF page = preview.PageOnDesk(0);
        if (c.factor) {
            EXPECT_DOUBLE_EQ(preview.Zoom(), *c.factor);
            EXPECT_NEAR(page.width(), print::kA4WidthUnits * ppu * *c.factor, 1.0);
        }
        if (c.check)
            c.check(preview);
    });
}

// One case per zoom mode; the fitting modes check the page against the visible desk instead of
// against a factor.
INSTANTIATE_TEST_SUITE_P(
    Modes, ZoomModes,
    ::testing::Values(ZoomCase{"Percent200", ZoomMode::Percent200, 2.0, {}},
                      ZoomCase{"Percent150", ZoomMode::Percent150, 1.5, {}},
                      ZoomCase{"Percent100", ZoomMode::Percent100, 1.0, {}},
                      ZoomCase{"Percent75", ZoomMode::Percent75, 0.75, {}},
                      ZoomCase{"Percent50", ZoomMode::Percent50, 0.5, {}},
                      ZoomCase{"Percent25", ZoomMode::Percent25, 0.25, {}},
                      ZoomCase{"Percent10", ZoomMode::Percent10, 0.1, {}},
                      ZoomCase{"PageWidth", ZoomMode::PageWidth, std::nullopt,
                               [](const print::PreviewControl& p) {
                                   // At page width the page is centred across the view: the
                                   // leftover width is at most 2 × 12 + 2 = 26 px, and the page is
                                   // taller than the view.
                                   const QRectF page = p.PageOnDesk(0);
                                   const QRect visible = p.VisibleDesk();
                                   // The page spans the view's width, leaving only the desk's edges.
                                   EXPECT_GE(page.left(), visible.left());
                                   // QRect::right() is left + width − 1, so 1 is added to compare
                                   // against the outer edge.
                                   EXPECT_LE(page.right(), visible.right() + 1);
                                   EXPECT_LE(visible.width() - page.width(), 2 * 12 + 2);
                                   EXPECT_GT(page.height(), visible.height());
                               }},
                      ZoomCase{"WholePage", ZoomMode::WholePage, std::nullopt,
                               [](const print::PreviewControl& p) {
                                   // The first page fits completely, but the second page is not
                                   // fully visible.
                                   EXPECT_TRUE(QRectF(p.VisibleDesk()).contains(p.PageOnDesk(0)));
                                   EXPECT_FALSE(QRectF(p.VisibleDesk()).contains(p.PageOnDesk(1)));
                               }},
                      ZoomCase{"TwoPages", ZoomMode::TwoPages, std::nullopt,
                               [](const print::PreviewControl& p) {
                                   // The two pages sit side by side on the same top line, and both
                                   // are fully visible.
                                   const QRectF first = p.PageOnDesk(0);
                                   const QRectF second = p.PageOnDesk(1);
                                   EXPECT_DOUBLE_EQ(first.top(), second.top());
                                   EXPECT_GT(second.left(), first.right());
                                   EXPECT_TRUE(QRectF(p.VisibleDesk()).contains(first));
                                   EXPECT_TRUE(QRectF(p.VisibleDesk()).contains(second));
                               }}),
    testsupport::CaseName{});

// ---------------------------------------------------------------------------------------------------
// Finding a text.

TEST_F(PreviewWindow, FindMarksTheBoxAndScrollsItIntoView) {
    // Set before the preview opens; the preview keeps it, so the totals start out of view.
    form.frPreview()->SetZoomMode(ZoomMode::Percent200);
    Preview([this] {
        print::PreviewControl& preview = *form.frPreview();
        // The totals are below the view at 200 %.
        const FoundText totals = print::FindText(preview.Pages(), QStringLiteral("Итого:"));
        ASSERT_EQ(totals.page, 0);
        EXPECT_FALSE(preview.VisibleDesk().contains(preview.BoxOnDesk(totals)));

        // Through the toolbar, as the user does it.
        preview.FindEdit()->setText(QStringLiteral("итого"));
        // Running the search scrolls the view so the found box is visible.
        preview.FindAction()->trigger();
        EXPECT_EQ(preview.Found(), totals);
        EXPECT_TRUE(preview.VisibleDesk().contains(preview.BoxOnDesk(totals)));

        // A failed search clears the found position to page −1 and shows the message in the status
        // label.
        EXPECT_FALSE(preview.FindNext(QStringLiteral("Мастика")));
        EXPECT_EQ(preview.Found().page, -1);
        EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("FindStatus"))->text(),
                  QStringLiteral("Текст не найден"));
    });
    EXPECT_EQ(form.frPreview()->GetZoomMode(), ZoomMode::Percent200);
}

// Searching moves to the page of the match and scrolls it into view; each search goes on after the
// previous match and wraps to the first page at the end.
TEST_F(PreviewWindow, FindGoesOnToLaterPagesAndBackToTheStart) {
    ShowPages(print::BuildMaterialsPages(testsupport::NumberedRows(60), ','), [this] {
        print::PreviewControl& preview = *form.frPreview();
        ASSERT_TRUE(preview.FindNext(QStringLiteral("Строка 55")));
        EXPECT_EQ(preview.Found().page, 1);
        EXPECT_EQ(preview.CurrentPage(), 1);
        EXPECT_TRUE(preview.VisibleDesk().contains(preview.BoxOnDesk(preview.Found())));

        // The only other match comes round again.
        ASSERT_TRUE(preview.FindNext(QStringLiteral("Строка 55")));
        EXPECT_EQ(preview.Found().page, 1);
        // Searching from page 1 wraps to the start and finds the match on the first page, which
        // becomes the current page again.
        ASSERT_TRUE(preview.FindNext(QStringLiteral("Стоимость")));
        EXPECT_EQ(preview.Found(), (FoundText{0, 0}));
        EXPECT_EQ(preview.CurrentPage(), 0);
    });
}

// ---------------------------------------------------------------------------------------------------
// Printing: offered whenever there are pages, printers or not; the dialog offers a PDF file; printing
// draws the pages with the one renderer (a PDF printer stands in for paper).

// A saved quote's estimate is sent from the preview: written beside the quote and handed to the mail
// program with the customer's address; a calculation that is no quote offers no sending.
TEST_F(PreviewWindow, AQuotesEstimateIsSentFromThePreviewBesideTheQuote) {
    // The fixture's calculation is not a saved quote, so the send button stays hidden.
    Preview([this] { EXPECT_FALSE(form.SendButton()->isVisible()); });

    QTemporaryDir folder;
    testsupport::SampleCar car;
    car.phone = QStringLiteral("+7 900 123-45-67, ivanov@mail.ru");
    // The quote file lives in a temporary folder; the estimate PDF is expected beside it, with the
    // same base name.
    const QString file = testsupport::WriteSampleQuote(folder.path(), car);
    // A separate model opened only from the quote, with '.' as its separator; the same form
    // previews it.
    model::MainFormModel quoted('.');
    quoted.OpenOnlyQuote(file, storage::ReadQuote(file));
    const QString pdf = folder.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));

    QStringList arguments;
    print::SendOutcome outcome;
    ranDuring = false;
    WhileShown([&] {
        EXPECT_TRUE(form.SendButton()->isVisible());
        // tools.Arguments then gives the arguments xdg-email was called with, read before the
        // preview closes.
        testsupport::StandInTools tools;
        tools.Add(QStringLiteral("xdg-email"));
        outcome = form.Send();
        arguments = tools.Arguments(QStringLiteral("xdg-email"));
    });
    // This preview uses the quoted model, which makes the send button visible.
    print::PreviewMaterialsPage(quoted, form);
    EXPECT_TRUE(ranDuring);
    EXPECT_EQ(outcome.way, print::SendWay::MailProgram) << outcome.message.toStdString();
    // The recipient is only the address part of car.phone, without the phone number, and the
    // subject is built from the quote.
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                      QStringLiteral("Смета № 2026-001 от 14.03.2026, Лада Веста"),
                                      QStringLiteral("--attach"), pdf, QStringLiteral("ivanov@mail.ru")}));
    // Sending writes a non-empty PDF beside the quote.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_EQ(form.frPreview()->Pages().front().boxes.front().text,
              QStringLiteral("Смета № 2026-001 от 14.03.2026"))
        << "the preview shows the estimate";
}

TEST_F(PreviewWindow, PrintingIsOfferedWithOrWithoutAPrinter) {
    // A control with no pages offers no printing; once the preview has pages, printing is enabled
    // whether or not a printer is installed.
    print::PreviewControl empty;
    EXPECT_FALSE(empty.PrintAction()->isEnabled()) << "nothing to print yet";
    Preview([this] { EXPECT_TRUE(form.frPreview()->PrintAction()->isEnabled()); });
}

TEST_F(PreviewWindow, ThePrintDialogOffersAPdfFile) {
    bool dialogSeen = false;
    Preview([&] {
        // ModalAnswer receives the next modal window, here the print dialog opened by the action
        // below.
        testsupport::ModalAnswer answer([&](QWidget* window) {
            auto* dialog = qobject_cast<QPrintDialog*>(window);
            ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
            dialogSeen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Печать"));
            EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
            EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
            EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintCollateCopies));
            // The printer list ends with the PDF file, the only entry when no printer is installed.
            QStringList entries;
            // Every combo box in the dialog is scanned, so the check does not depend on which one
            // holds the printer list.
            for (const QComboBox* list : dialog->findChildren<QComboBox*>())
                for (int i = 0; i < list->count(); ++i)
                    entries << list->itemText(i);
            EXPECT_TRUE(entries.join(QLatin1Char('|')).contains(QStringLiteral("PDF")))
                << entries.join(QLatin1Char('|')).toStdString();
            // Only without printers does the file entry come preselected, so its default name is
            // checked only then.
            if (QPrinterInfo::availablePrinters().isEmpty()) {
                // The file has a name in the home folder, not the bare folder.
                QStringList names;
                for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                    if (edit->text().endsWith(QStringLiteral(".pdf")))
                        names << edit->text();
                ASSERT_EQ(names.size(), 1) << entries.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(QFileInfo(names[0]).absolutePath(), QDir::homePath());
            }
            dialog->reject(); // accepting would write a file into the home folder
        });
        form.frPreview()->PrintAction()->trigger();
        EXPECT_TRUE(answer.Answered());
    });
    EXPECT_TRUE(dialogSeen);
}

// The whole way without a printer: the dialog is accepted as it comes and the file appears in the home
// folder (a temporary one here).
TEST_F(PreviewWindow, WithoutAPrinterTheDialogWritesThePdfFile) {
    // With a printer installed, accepting the dialog would print on it, so the test is skipped.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog would print on it";
    QTemporaryDir home;
    // HOME points to a temporary folder while the preview runs; the optional allows it to be
    // restored before the file checks below.
    std::optional<testsupport::ScopedEnv> homeSet(std::in_place, "HOME", QFile::encodeName(home.path()));
    Preview([&] {
        // The dialog is accepted as it comes; any other window is closed so that it cannot block
        // the run.
        testsupport::ModalAnswer answer([](QWidget* window) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(window))
                dialog->accept();
            else
                window->close();
        });
        form.frPreview()->PrintAction()->trigger();
        EXPECT_TRUE(answer.Answered());
        EXPECT_TRUE(form.isVisible()) << "printing leaves the preview open";
    });
    homeSet.reset();

    // The default file name is the page title plus ".pdf" in the home folder.
    const QString file = QDir(home.path()).filePath(print::TitleText() + QStringLiteral(".pdf"));
    ASSERT_TRUE(QFileInfo::exists(file))
        << QDir(home.path()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    // pdftotext with -layout keeps each printed line on one text line and writes it to standard
    // output ("-").
    const QString text = testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                                 {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(print::TitleText())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итого:"))) << text.toStdString();
}

TEST_F(PreviewWindow, PrintsOneA4PageWithTheSheetToAPdfFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    Preview([&] {
        // A high-resolution PDF printer on A4 receives the same drawing a paper printer would.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        EXPECT_TRUE(form.frPreview()->PrintOn(printer));
    });

    // The fixture's sheet prints as exactly one A4 page.
    EXPECT_TRUE(testsupport::IsOneA4Page(file));

    const QString text = testsupport::RunPoppler(QStringLiteral("pdftotext"),
                                                 {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(print::TitleText())) << text.toStdString();
    for (const char* caption : {"Наименование", "Размер", "Кол-во М2", "Кол-во листов", "Итого:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
    // Every sheet row's name must appear in the printed text.
    const std::vector<calc::SheetRow> rows = print::SheetRows(model.Sheet());
    for (const calc::SheetRow& row : rows)
        EXPECT_TRUE(text.contains(QString::fromStdString(row.Name))) << row.Name;
    // The roof's "КД plus 2": 2.16 m2 on 5.4 sheets, and the totals with the comma of the preview.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("530\\*750\\*2\\s+2,16\\s+5,4")).match(text).hasMatch())
        << text.toStdString();
    // Built from the same formatters as the page and escaped, so every character of the formatted
    // totals is matched literally.
    const QRegularExpression totals(
        QStringLiteral("Итого:\\s+Вес\\s+%1\\s+Сумма\\s+%2")
            .arg(QRegularExpression::escape(print::WeightTotalText(model.WeightTotal(), ',')),
                 QRegularExpression::escape(print::CostTotalText(model.CostTotal(), ','))));
    EXPECT_TRUE(totals.match(text).hasMatch()) << text.toStdString();
}

TEST_F(PreviewWindow, AFileThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    // The subfolder "missing" is never created, so the printer cannot open the file.
    const QString file = dir.filePath(QStringLiteral("missing/printed.pdf"));
    QString message;
    Preview([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // The error box is captured and closed so that PrintOn can return.
        testsupport::ModalAnswer answer([&](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window))
                message = box->text();
            window->close();
        });
        // PrintOn reports failure, the message names the file, and no file is left behind.
        EXPECT_FALSE(form.frPreview()->PrintOn(printer));
        EXPECT_TRUE(answer.Answered());
    });
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---------------------------------------------------------------------------------------------------
// The page as the preview paints it.

TEST_F(PreviewWindow, PaintsTheWhitePageWithItsTextOnTheDesk) {
    QImage shot;
    QRect pageInWindow;
    Preview([&] {
        print::PreviewControl& preview = *form.frPreview();
        // The page rectangle moves from desk coordinates into the view by subtracting the desk
        // origin, then into the form by the view's offset within it.
        pageInWindow = preview.PageOnDesk(0)
                           .toRect()
                           .translated(-preview.DeskOrigin())
                           .translated(preview.View()->mapTo(&form, QPoint()));
        shot = form.grab().toImage();
    });
    ASSERT_FALSE(shot.isNull());

    // The grabbed image is in device pixels, so logical coordinates are scaled by the ratio before
    // a pixel is read.
    const qreal dpr = shot.devicePixelRatio();
    auto at = [&](int x, int y) { return shot.pixelColor(QPoint(qRound(x * dpr), qRound(y * dpr))); };
    // The grey desk left of the page, the white paper inside its left margin.
    EXPECT_EQ(at(pageInWindow.left() - 6, pageInWindow.top() + 50), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(at(pageInWindow.left() + 3, pageInWindow.top() + 300), QColor(Qt::white));

    // Dark text pixels along the title line and the first row, none in the empty lower half of the page.
    const double ppu = print::PixelsPerUnit(form);
    // Counts pixels darker than lightness 100 inside a rectangle given in page units, clipped to
    // the form, so a rectangle reaching past the window is not read outside the image.
    auto darkIn = [&](const QRectF& units) {
        int dark = 0;
        const QRect r = QRectF(units.x() * ppu, units.y() * ppu, units.width() * ppu, units.height() * ppu)
                            .toRect()
                            .translated(pageInWindow.topLeft())
                            .intersected(QRect(QPoint(), form.size()));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += at(x, y).lightness() < 100 ? 1 : 0;
        return dark;
    };
    // Enough dark pixels on the title line and on the first row prove the text is drawn; none 700
    // units down shows the empty lower half.
    EXPECT_GT(darkIn({28, 16, 676, 20}), 200) << "title";
    EXPECT_GT(darkIn({22, 90, 166, 20}), 100) << "first row's name";
    EXPECT_EQ(darkIn({0, 200 + 500, 757, 20}), 0) << "below the totals";
}

} // namespace
