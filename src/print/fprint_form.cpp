#include "print/fprint_form.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "screen/screen_fit.h"

TFPrintForm* FPrintForm = nullptr;

namespace {
RunPreview* TheRunPreview = nullptr;
// The client area as designed (870 x 597 with the frame of the desktop it was drawn on).
constexpr QSize kClientSize(862, 563);
} // namespace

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notice);
    layout->addWidget(m_frPreview);
    resize(kClientSize);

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

void TFPrintForm::CentreOnStartWindow() {
    if (const auto place = screen::CentredFramePos(this, m_startWindow))
        screen::FitResizableWindow(this, *place);
}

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
    preview.ShowModal(openedFrom);
}
