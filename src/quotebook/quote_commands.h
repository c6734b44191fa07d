#pragma once
// What the calculation window and the quote book do with quotes on the user's behalf: each command
// asks what it must (the details of a save, whether to leave unsaved work, whether to open a quote
// whose totals its values do not give, whether to delete), runs the session's command and tells the
// user what went wrong. Each returns false when the user cancelled or it failed; nothing is lost then.
// Each runs guarded (common.h, RunGuarded): any other exception is shown in the program's error box
// and the command counts as failed, so the windows call them straight from their handlers.

#include <QString>

#include "print/page_renderer.h"

class QWidget;

namespace quotes {
class QuoteSession;
}

namespace shell {

// «Сохранить», Ctrl+S: asks the details and saves what is shown: the shown quote again, under its
// number, or a new calculation as the next quote.
bool SaveShownQuote(quotes::QuoteSession& session, QWidget* parent);
// A save of the shown quote that another seat overtook (changed or deleted it since this one read it)
// asks first: «Сохранить как новый» / «Заменить» (changed only) / «Отмена»; nothing is replaced unasked.
//
// «Сохранить как новый», Ctrl+Shift+S: what is shown as the next quote, for another customer.
bool SaveShownAsNew(quotes::QuoteSession& session, QWidget* parent);
// Where leaving what is shown would lose work (a changed quote, a new calculation with a car): asks
// whether to save it; false when the user cancels (or the save fails).
bool LeaveShownWork(quotes::QuoteSession& session, QWidget* parent);
// «Открыть»: the quote `file`, after leaving what is shown.
bool OpenQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent);
// The quote `file` shown at once, with nothing asked about what is shown (put aside, as opening a quote
// does): a quote named on the command line. A quote whose totals its values do not give is asked about.
bool ShowQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent);
// «Новый»: a new calculation, after leaving what is shown.
bool StartNewCalculation(quotes::QuoteSession& session, QWidget* parent);
// «Новый по образцу»: a new calculation of the car of the quote `file` (its dimensions, door count,
// chosen materials and options) with the shop's prices and no customer, after leaving what is shown.
bool StartNewCalculationLike(quotes::QuoteSession& session, const QString& file, QWidget* parent);
// «Удалить»: the quote `file` to the desktop's trash, after a question naming its customer and car.
bool DeleteQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent);
// A window showing the quote was activated: whether another seat changed or deleted it is looked at
// (the captions say so); another seat's save is offered once for showing afresh, saying first that
// this window's unsaved changes would be dropped.
void LookAtShownQuoteElsewhere(quotes::QuoteSession& session, QWidget* parent);
// «PDF...»: the page of the quote `file`, as it was saved, in the PDF file `pdfFile` (a link there
// written through, or replaced for a file the program names: print::PdfLinks).
bool WriteQuotePdf(quotes::QuoteSession& session, const QString& file, const QString& pdfFile,
                   print::PdfLinks links = print::PdfLinks::WriteThrough);

} // namespace shell
