/*
 * Implements the single preview dialog and how it is reached. The first TFPrintForm built records
 * itself in FPrintForm and clears it on destruction. A living RunPreview lets PreviewWindow create
 * that dialog on first need and keep ownership of it. PreviewMaterialsPage fills the dialog with
 * the materials pages and any notice, and offers sending a PDF when the sheet belongs to a saved
 * quote. The send button writes the shown pages to that PDF and hands it to print::SendDocument.
 */
#include "print/fprint_form.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "print/estimate_page.h"
#include "print/page_renderer.h"
#include "screen/screen_fit.h"

// Set by the first TFPrintForm built and cleared only by that same instance's destructor.
TFPrintForm* FPrintForm = nullptr;

namespace {
// Set by the first RunPreview built and cleared only by its own destructor; PreviewWindow reads it
// to make the window.
RunPreview* TheRunPreview = nullptr;
// The client area as designed (870 x 597 with the frame of the desktop it was drawn on).
constexpr QSize kClientSize(862, 563);
} // namespace

// Built with no parent, so the window is not destroyed with whatever window opened it.
TFPrintForm::TFPrintForm(QWidget* startWindow) : QDialog(nullptr), m_startWindow(startWindow) {
    setObjectName(QStringLiteral("FPrintForm"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowIcon(print::PrinterIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);

    m_frPreview = new print::PreviewControl(this);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("PreviewNotice"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(6, 3, 6, 3);
    {
        QPalette p = m_notice->palette();
        p.setColor(QPalette::WindowText, Qt::darkRed);
        m_notice->setPalette(p);
    }
    m_notice->hide();
    // Shown only for a quote's estimate.
    m_sendBar = new QWidget(this);
    m_send = new QPushButton(QStringLiteral("Отправить..."), m_sendBar);
    m_send->setObjectName(QStringLiteral("BuSendEstimate"));
    m_send->setAutoDefault(false);
    m_send->setToolTip(QStringLiteral("Смета в PDF рядом с расчетом - в почтовую программу или в папку"));
    // A failed send is shown as a warning; every other outcome is shown as information with the
    // outcome's own message.
    connect(m_send, &QPushButton::clicked, this, [this] {
        const print::SendOutcome outcome = Send();
        QMessageBox box(outcome.way == print::SendWay::Failed ? QMessageBox::Warning
                                                              : QMessageBox::Information,
                        windowTitle(), outcome.message, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SendOutcome"));
        box.exec();
    });
    auto* sendRow = new QHBoxLayout(m_sendBar);
    sendRow->setContentsMargins(6, 3, 6, 3);
    sendRow->addWidget(m_send);
    sendRow->addStretch(1);
    m_sendBar->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sendBar);
    layout->addWidget(m_notice);
    layout->addWidget(m_frPreview);
    resize(kClientSize);

    // Only the first instance becomes FPrintForm; later ones never replace it.
    if (FPrintForm == nullptr)
        FPrintForm = this;
}

TFPrintForm::~TFPrintForm() {
    if (FPrintForm == this)
        FPrintForm = nullptr;
}

void TFPrintForm::ShowPreparedPages(print::PreparedPages pages, const QString& title) {
    m_frPreview->SetPages(std::move(pages), title);
}

void TFPrintForm::ShowNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

// The three values are kept for Send. An empty file name hides the send bar, so Send is not
// offered without a destination.
void TFPrintForm::OfferSending(const QString& pdfFile, const QString& address, const QString& subject) {
    m_sendFile = pdfFile;
    m_sendAddress = address;
    m_sendSubject = subject;
    m_sendBar->setVisible(!pdfFile.isEmpty());
}

// The PDF is written from the pages the preview currently holds. When writing fails, nothing is
// sent and the error is returned in the message.
print::SendOutcome TFPrintForm::Send() {
    QString error;
    // The program names the file: a link planted in its place is replaced, never written through.
    if (!print::WritePreparedPagesPdf(m_frPreview->Pages(), m_sendFile, &error, m_frPreview->Title(),
                                      print::PdfLinks::Replace))
        return {print::SendWay::Failed,
                QStringLiteral("Смета не отправлена: PDF не записан.\n%1").arg(error)};
    return print::SendDocument(m_sendFile, m_sendAddress, m_sendSubject);
}

// Moves and fits the window only when screen::CentredFramePos returns a place.
void TFPrintForm::CentreOnStartWindow() {
    if (const auto place = screen::CentredFramePos(this, m_startWindow))
        screen::FitResizableWindow(this, *place);
}

// Centres again each time the window is shown, so the window follows the start window if it has
// moved between previews.
void TFPrintForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnStartWindow();
}

void TFPrintForm::ShowModal(QWidget* openedFrom) {
    // Not owned by the window it is opened from (it lives for the whole run), but standing above it.
    screen::StandAbove(this, openedFrom != nullptr ? openedFrom : QApplication::activeWindow());
    CentreOnStartWindow();
    exec();
}

RunPreview::RunPreview(QWidget* startWindow) : m_startWindow(startWindow) {
    if (TheRunPreview == nullptr)
        TheRunPreview = this;
}

RunPreview::~RunPreview() {
    if (TheRunPreview == this)
        TheRunPreview = nullptr;
}

// A window is made only when there is no FPrintForm yet, a RunPreview is alive and has not made
// one. The new window's constructor then sets FPrintForm, which is returned.
TFPrintForm* PreviewWindow() {
    if (FPrintForm == nullptr && TheRunPreview != nullptr && TheRunPreview->m_window == nullptr)
        TheRunPreview->m_window = std::make_unique<TFPrintForm>(TheRunPreview->m_startWindow);
    return FPrintForm;
}

void print::PreviewMaterialsPage(model::MainFormModel& model, TFPrintForm& preview, QWidget* openedFrom) {
    // The page is the same whatever printer is installed: the preview shows what every device prints.
    const print::MaterialsPage page = print::MaterialsPageOf(model);
    preview.ShowPreparedPages(page.pages, page.title);
    preview.ShowNotice(QString::fromStdString(model.MissingPricesNotice()));
    if (model.Quote() && model.Quote()->header.present && !model.Quote()->file.isEmpty()) {
        const QFileInfo quote(model.Quote()->file);
        const storage::QuoteHeader& header = model.Quote()->header;
        // The PDF goes beside the quote's file under the same base name, for example "order.quote"
        // to "order.pdf" in the same folder.
        preview.OfferSending(quote.absoluteDir().filePath(quote.completeBaseName() + QStringLiteral(".pdf")),
                             CustomerEmail(header), EstimateSubject(header));
    } else {
        // A sheet without a saved quote hides the send bar left over from an earlier preview.
        preview.OfferSending({});
    }
    preview.ShowModal(openedFrom);
}
