#pragma once
// «Отправить...» of a quote: its estimate written as a PDF beside the quote's file in the book's folder
// (the same name, ".pdf"), then sent (print/send_document.h): the mail program with the file attached
// and the customer's address when the quote has one, or the file shown in the file manager.

#include <QString>

#include <optional>

#include "print/send_document.h"
#include "storage/quote_file.h"

class QWidget;

namespace quotes {
class QuoteSession;
}

namespace shell {

// The PDF's name beside the quote `file`.
QString QuotePdfFileName(const QString& file);

// Writes and sends the estimate of the quote `file` as it was saved; nothing when the PDF could not be
// written (the user was told why).
std::optional<print::SendOutcome> SendQuote(quotes::QuoteSession& session, const QString& file);

// Tells the user what became of the sending.
void ShowSendOutcome(const print::SendOutcome& outcome, QWidget* parent);

} // namespace shell
