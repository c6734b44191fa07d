/*
 * Writes a saved quote's estimate as a PDF beside its file, then hands that PDF to the sending
 * code with an address and a subject taken from the quote's header. ShowSendOutcome then tells the
 * user how the sending ended. The PDF is written before the header is read again.
 */
#include "quotebook/quote_send.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "print/estimate_page.h"
#include "quotebook/quote_commands.h"
#include "quotes/quote_session.h"
#include "widgets/common.h"

namespace shell {

QString QuotePdfFileName(const QString& file) {
    const QFileInfo info(file);
    // completeBaseName keeps everything before the last dot, so "a.b.quote" in /book gives
    // "/book/a.b.pdf".
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".pdf"));
}

std::optional<print::SendOutcome> SendQuote(quotes::QuoteSession& session, const QString& file) {
    const QString pdf = QuotePdfFileName(file);
    if (!WriteQuotePdf(session, file, pdf, print::PdfLinks::Replace))
        return std::nullopt;
    storage::QuoteHeader header;
    try {
        header = session.Read(file).quote.header;
    } catch (const storage::StorageError&) {
        // Read a moment ago for the PDF: gone since, the letter goes without its subject's details.
    }
    return print::SendDocument(pdf, print::CustomerEmail(header), print::EstimateSubject(header));
}

void ShowSendOutcome(const print::SendOutcome& outcome, QWidget* parent) {
    // A failed sending is shown as a warning; every other way is shown as information.
    QMessageBox box(outcome.way == print::SendWay::Failed ? QMessageBox::Warning : QMessageBox::Information,
                    ApplicationTitle(), outcome.message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("SendOutcome"));
    box.exec();
}

} // namespace shell
