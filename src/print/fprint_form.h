#pragma once
// The print preview window TFPrintForm (unit Fprinff): one instance for the whole run, created hidden at
// the first preview (RunPreview) and reused for every preview after it. Its only control is the preview
// frPreview. Closing the window hides it; it is shown modally.
//
// PreviewMaterialsPage is what the calculation window's print button does: build the pages from the
// sheet as it is now and show them in the preview.

#include <QDialog>
#include <QPointer>

#include <memory>

#include "calc/sheet.h"
#include "prices/decimal_separator.h"
#include "print/materials_page.h"
#include "print/preview_control.h"
#include "print/send_document.h"

class QLabel;
class QPushButton;

class TFPrintForm : public QDialog {
    Q_OBJECT
  public:
    // `startWindow` is the window to centre on whenever the preview is shown (whether or not it is
    // visible); it does not own the preview. The first instance becomes FPrintForm.
    explicit TFPrintForm(QWidget* startWindow = nullptr);
    ~TFPrintForm() override;

    print::PreviewControl* frPreview() const { return m_frPreview; }

    // Hands prepared pages to frPreview, which shows them from the first page; the pages shown before
    // are dropped.
    void ShowPreparedPages(print::PreparedPages pages, const QString& title = {});
    // A line above the pages telling what the user should know before printing (materials without a
    // price); none when `text` is empty.
    void ShowNotice(const QString& text);
    // «Отправить...» above the pages, for a quote's estimate: the pages shown written into `pdfFile` and
    // sent (print/send_document.h) to `address` with `subject`. An empty `pdfFile` hides it.
    void OfferSending(const QString& pdfFile, const QString& address = {}, const QString& subject = {});
    QPushButton* SendButton() const { return m_send; }
    // The button's work; what became of it is returned and told to the user.
    print::SendOutcome Send();
    // Centres on the start window and shows the window modally, standing above `openedFrom`'s window (the
    // active window when none is given); returns when the user has closed it.
    void ShowModal(QWidget* openedFrom = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CentreOnStartWindow();

    QPointer<QWidget> m_startWindow;
    print::PreviewControl* m_frPreview = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_sendBar = nullptr;
    QPushButton* m_send = nullptr;
    QString m_sendFile;
    QString m_sendAddress;
    QString m_sendSubject;
};

// The preview window of the run.
extern TFPrintForm* FPrintForm;

// The run's preview window, made when a preview is first needed rather than at start: building it (the
// preview control and the icons of its tool bar) took a tenth of the start-up. It owns the window it
// made, centred on `startWindow` as TFPrintForm is; one lives at a time, for the whole run.
class RunPreview {
  public:
    explicit RunPreview(QWidget* startWindow);
    ~RunPreview();
    RunPreview(const RunPreview&) = delete;
    RunPreview& operator=(const RunPreview&) = delete;

  private:
    friend TFPrintForm* PreviewWindow();
    QPointer<QWidget> m_startWindow;
    std::unique_ptr<TFPrintForm> m_window;
};

// FPrintForm, made now by the living RunPreview when there is none yet; null when there is neither.
TFPrintForm* PreviewWindow();

// The print button's work, in order: posts a row still in edit, builds the pages from the sheet's rows
// as they are now (which leaves the sheet's current row on its last row), hands them to `preview` from
// the first page and shows it modally, above `openedFrom`'s window, until the user closes it. Materials
// with a quantity and no price are named above the pages.
namespace print {
void PreviewMaterialsPage(model::MainFormModel& model, TFPrintForm& preview, QWidget* openedFrom = nullptr);
} // namespace print
