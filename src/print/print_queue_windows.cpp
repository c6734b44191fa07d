// The print queue check on Windows. The spooler takes a job for every printer it knows, paused or
// offline alike, and keeps it until the printer can print it; the one state in which it takes none is
// a printer being deleted. Whether a job failed is known from the spooler's own answers to Qt's
// printing (StartDoc, EndDoc), which the painter reports.
#include "print/print_queue.h"

#include <QPrinter>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "print/page_renderer.h"

namespace print {

namespace {

bool GoesToPrintServer(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty() &&
           !printer.printerName().isEmpty();
}

// The printer's status flags (PRINTER_STATUS_*); nullopt when the spooler does not know it.
std::optional<DWORD> PrinterStatus(const QString& printerName) {
    std::wstring name = printerName.toStdWString();
    HANDLE handle = nullptr;
    if (!::OpenPrinterW(name.data(), &handle, nullptr))
        return std::nullopt;
    DWORD needed = 0;
    ::GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::optional<DWORD> status;
    if (needed >= sizeof(PRINTER_INFO_2W)) {
        std::vector<BYTE> buffer(needed);
        if (::GetPrinterW(handle, 2, buffer.data(), needed, &needed))
            status = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Status;
    }
    ::ClosePrinter(handle);
    return status;
}

} // namespace

QString QueueRefusal(const QString& printerName) {
    const std::optional<DWORD> status = PrinterStatus(printerName);
    if (status && (*status & PRINTER_STATUS_PENDING_DELETION) != 0)
        return QStringLiteral("Очередь печати %1 не принимает задания.").arg(printerName);
    return {};
}

QString QueueHold(const QString& printerName) {
    const std::optional<DWORD> status = PrinterStatus(printerName);
    if (status && (*status & PRINTER_STATUS_PAUSED) != 0)
        return QStringLiteral("Очередь печати %1 приостановлена: задание ждёт в ней и будет напечатано, "
                              "когда очередь возобновят.")
            .arg(printerName);
    return {};
}

bool SendToPrinter(QPrinter& printer, const PreparedPages& pages, int currentPage, QString* reason,
                   QString* hold) {
    const auto fail = [reason](const QString& why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (GoesToPrintServer(printer)) {
        const QString refusal = QueueRefusal(printer.printerName());
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    if (!PrintPreparedPages(printer, pages, currentPage))
        return fail(QString());
    if (hold != nullptr && GoesToPrintServer(printer))
        *hold = QueueHold(printer.printerName());
    return true;
}

bool PrintDialogOffersPdfFile() {
    return false;
}

} // namespace print
