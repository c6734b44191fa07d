#include "print/print_queue.h"

#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

#include "print/page_renderer.h"

namespace print {

namespace {

// A printer of the system's print server, not a file.
bool GoesToPrintServer(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty() &&
           !printer.printerName().isEmpty();
}

bool IsYes(const char* value) {
    return value != nullptr && (qstrcmp(value, "true") == 0 || qstrcmp(value, "1") == 0);
}

} // namespace

QString QueueRefusal(const QString& printerName) {
    const QStringList parts = printerName.split(QLatin1Char('/'));
    const QByteArray queue = parts.value(0).toLocal8Bit();
    const QByteArray instance = parts.value(1).toLocal8Bit();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (dest == nullptr)
        return {};
    QString refusal;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting != nullptr && !IsYes(accepting))
        refusal =
            QStringLiteral("Очередь печати %1 не принимает задания.").arg(QString::fromLocal8Bit(queue));
    cupsFreeDests(1, dest);
    return refusal;
}

bool SendToPrinter(QPrinter& printer, const PreparedPages& pages, int currentPage, QString* reason) {
    const auto fail = [reason](const QString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (!GoesToPrintServer(printer))
        return PrintPreparedPages(printer, pages, currentPage) || fail(QString());
    const QString refusal = QueueRefusal(printer.printerName());
    if (!refusal.isEmpty())
        return fail(refusal);
    if (!PrintPreparedPages(printer, pages, currentPage))
        return fail(QString());
    // The job was handed over as the printing ended: the last request to the print server on this
    // thread, whose answer the server's library keeps.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return fail(QStringLiteral("Сервер печати не принял задание: %1")
                        .arg(QString::fromUtf8(cupsLastErrorString())));
    return true;
}

bool PrintDialogOffersPdfFile() {
    return true;
}

} // namespace print
