/*
 * Moves the shop's price list between the stored values and files. StoredPrices and
 * StoredPriceValue convert between a price table and the single stored property
 * kPriceListProperty. ReadPriceListFile refuses anything but a regular file, both before opening
 * and on the opened descriptor. It then reads at most one byte past prices::kMaxPriceListSize, so
 * the import can tell that a list is too large. WritePriceListFile picks .xlsx or CSV bytes by the
 * file name and hands them to WriteCsvFile. WriteCsvFile replaces a regular file through QSaveFile
 * and writes a special file in place.
 */
#include "model/price_list_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "model/stored_properties.h"
#include "storage/system_error.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace model {

namespace {
const QString kNotARegularFile =
    QStringLiteral("это не обычный файл (канал или устройство); выберите файл CSV");
} // namespace

prices::PriceTable StoredPrices(const storage::StoredValues& values) {
    const auto it = values.find(kPriceListProperty);
    // Without a stored price-list property the table is empty, so new calculations start with no
    // prices.
    return it == values.end() ? prices::PriceTable{} : prices::PricesOfStoredList(it->second);
}

storage::StoredValues StoredPriceValue(const prices::PriceTable& prices, char decimalSeparator) {
    return {{kPriceListProperty, prices::StoredListOf(prices, decimalSeparator)}};
}

std::optional<QByteArray> ReadPriceListFile(const QString& fileName, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("не удается прочитать файл '%1': %2").arg(fileName, why);
        return std::nullopt;
    };
    const QFileInfo info(fileName);
    if (!info.exists())
        return fail(QStringLiteral("его нет"));
    if (info.isDir())
        return fail(QStringLiteral("это папка"));
    // A FIFO gives nothing until something writes into it, and a device may never end: opening one
    // would hang the window (or the command) indefinitely.
    if (!info.isFile())
        return fail(kNotARegularFile);
    QFile file(fileName);
#ifdef Q_OS_UNIX
    // The name may have been given to a FIFO since it was looked at: opened without waiting, checked
    // again, then read as usual.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(storage::SystemErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(kNotARegularFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle, QFile owns the descriptor once it is open and closes it when `file`
    // goes out of scope; only a failed open closes it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(storage::FileErrorText(file));
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return fail(storage::FileErrorText(file));
#endif
    QByteArray bytes;
    // Each read asks only for what is left up to kMaxPriceListSize + 1 bytes. For example, with a
    // limit of 100, a 150-byte file yields 101 bytes and a 40-byte file yields all 40. The loop
    // ends on an empty chunk (end of file) or on reaching the cap.
    while (bytes.size() <= prices::kMaxPriceListSize) {
        const QByteArray chunk = file.read(prices::kMaxPriceListSize + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // A read error fails the whole read, even after part of the data came in, so no truncated list
    // is returned.
    if (file.error() != QFileDevice::NoError)
        return fail(storage::FileErrorText(file));
    return bytes;
}

bool WritePriceListFile(const QString& fileName, const prices::PriceTable& prices, char decimalSeparator,
                        QString* error) {
    return WriteCsvFile(fileName,
                        IsXlsxName(fileName)
                            ? prices::PriceListXlsx(prices)
                            : QByteArray::fromStdString(prices::PriceListCsv(prices, decimalSeparator, true)),
                        error);
}

bool IsXlsxName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

bool WriteCsvFile(const QString& fileName, const QByteArray& csv, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("не удается записать файл '%1': %2").arg(fileName, why);
        return false;
    };
    const QFileInfo target(fileName);
    if (target.isDir())
        return fail(QStringLiteral("это папка"));
    if (target.exists() && !target.isFile()) {
        // A device, a FIFO or a socket is no file to replace.
        QFile file(fileName);
        // Unbuffered, so a short or failed write shows in write()'s count at once; anything less
        // than all of `csv` counts as a failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(csv) != csv.size())
            return fail(storage::FileErrorText(file));
        return true;
    }
    // QSaveFile writes to a temporary file and renames it over the target only in commit().
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) {
        // The message is taken before cancelWriting so it describes the failed open or write.
        const QString why = storage::FileErrorText(file);
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(storage::FileErrorText(file));
    return true;
}

} // namespace model
