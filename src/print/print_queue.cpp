#include "print/print_queue.h"

#include <QLibrary>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

#include <type_traits>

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

// The print server's library, loaded the first time the print server is asked: most runs never print,
// and loaded with the program it brings TLS, Kerberos and Avahi along, which took a fifth of the start.
// Without it nothing is asked, and printing reports what it finds.
struct CupsLibrary {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    bool Loaded() const { return getNamedDest && getOption && freeDests && lastError && lastErrorString; }
};

const CupsLibrary& Cups() {
    static const CupsLibrary cups = [] {
        CupsLibrary found;
        QLibrary library(QStringLiteral("cups"), 2); // stays loaded for the run
        if (!library.load())
            return found;
        const auto resolve = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        };
        resolve(found.getNamedDest, "cupsGetNamedDest");
        resolve(found.getOption, "cupsGetOption");
        resolve(found.freeDests, "cupsFreeDests");
        resolve(found.lastError, "cupsLastError");
        resolve(found.lastErrorString, "cupsLastErrorString");
        return found;
    }();
    return cups;
}

// What the print server tells of the queue `printerName` ("queue" or "queue/instance"): whether it
// takes jobs and whether it prints them. Unknown queues, and every queue without the print server's
// library, are neither refusing nor paused.
struct QueueState {
    QString queue;
    bool refusing = false;
    bool paused = false;
};

QueueState StateOf(const QString& printerName) {
    const QStringList parts = printerName.split(QLatin1Char('/'));
    const QByteArray queue = parts.value(0).toLocal8Bit();
    const QByteArray instance = parts.value(1).toLocal8Bit();
    QueueState state;
    state.queue = QString::fromLocal8Bit(queue);
    const CupsLibrary& cups = Cups();
    if (!cups.Loaded())
        return state;
    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                          instance.isEmpty() ? nullptr : instance.constData());
    if (dest == nullptr)
        return state;
    const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    state.refusing = accepting != nullptr && !IsYes(accepting);
    // IPP's printer-state: 3 idle, 4 processing, 5 stopped (paused by its administrator or by an error).
    const char* printerState = cups.getOption("printer-state", dest->num_options, dest->options);
    state.paused = printerState != nullptr && qstrcmp(printerState, "5") == 0;
    cups.freeDests(1, dest);
    return state;
}

} // namespace

QString QueueRefusal(const QString& printerName) {
    const QueueState state = StateOf(printerName);
    return state.refusing ? QStringLiteral("Очередь печати %1 не принимает задания.").arg(state.queue)
                          : QString();
}

QString QueueHold(const QString& printerName) {
    const QueueState state = StateOf(printerName);
    return state.paused ? QStringLiteral("Очередь печати %1 приостановлена: задание ждёт в ней и будет "
                                         "напечатано, когда очередь возобновят.")
                              .arg(state.queue)
                        : QString();
}

bool SendToPrinter(QPrinter& printer, const PreparedPages& pages, int currentPage, QString* reason,
                   QString* hold) {
    const auto fail = [reason](const QString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (hold != nullptr)
        hold->clear();
    if (!GoesToPrintServer(printer))
        return PrintPreparedPages(printer, pages, currentPage) || fail(QString());
    const QString refusal = QueueRefusal(printer.printerName());
    if (!refusal.isEmpty())
        return fail(refusal);
    if (!PrintPreparedPages(printer, pages, currentPage))
        return fail(QString());
    // The job was handed over as the printing ended: the last request to the print server on this
    // thread, whose answer the server's library keeps.
    const CupsLibrary& cups = Cups();
    if (cups.Loaded() && cups.lastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return fail(QStringLiteral("Сервер печати не принял задание: %1")
                        .arg(QString::fromUtf8(cups.lastErrorString())));
    if (hold != nullptr)
        *hold = QueueHold(printer.printerName());
    return true;
}

bool PrintDialogOffersPdfFile() {
    return true;
}

} // namespace print
