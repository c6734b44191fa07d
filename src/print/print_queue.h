#pragma once
// Sending prepared pages to a print queue, and knowing that the print server took them. Qt hands the
// job to the print server (CUPS) when the printing ends and keeps the server's answer to itself, so a
// queue that does not accept jobs would lose the page without a word: the queue is asked before the
// job is sent, and the server's answer to the job is read after.

#include <QString>

#include "print/materials_page.h"

class QPrinter;

namespace print {

// Why the print queue `printerName` ("queue" or "queue/instance") will not take a job now, for the
// user; empty when it will, or when the print server does not know the queue (printing then reports
// what it finds). A paused queue takes jobs and keeps them until it goes on.
QString QueueRefusal(const QString& printerName);

// Why a job the print queue `printerName` takes now will wait in it rather than print, for the user:
// the queue is paused (it prints what it holds once it goes on). Empty when it prints at once, or when
// the print server does not know the queue.
QString QueueHold(const QString& printerName);

// Prints `pages` on `printer` as PrintPreparedPages does. False when the printer could not be started,
// when the queue does not accept jobs or when the print server refused the job; `reason` then tells
// why where more is known than that. A job the server took but keeps waiting in a paused queue is
// printed all the same: `hold` then says so (QueueHold), and is empty otherwise.
bool SendToPrinter(QPrinter& printer, const PreparedPages& pages, int currentPage, QString* reason = nullptr,
                   QString* hold = nullptr);

// Whether the platform's print dialog offers printing into a PDF file: Qt's own dialog does (Linux);
// the system's dialog on Windows prints on printers only, and a machine without any needs another
// way to the PDF file.
bool PrintDialogOffersPdfFile();

} // namespace print
