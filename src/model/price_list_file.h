#pragma once
// The shop's price list between the stored state and a CSV file: the prices new calculations start from
// as the stored values hold them, the stored value that holds new ones, and the CSV file read and
// written. The headless command and the windows both go through here; what the CSV holds and how an
// import is read is prices/price_list_csv.h.

#include <QByteArray>
#include <QString>

#include <optional>

#include "prices/price_list_csv.h"
#include "storage/form_storage.h"

namespace model {

// The prices the stored values give new calculations, as the window shows them after opening (no
// stored price list: no prices).
prices::PriceTable StoredPrices(const storage::StoredValues& values);

// The one stored value that holds `prices` as the stored price list; storing it changes nothing else.
storage::StoredValues StoredPriceValue(const prices::PriceTable& prices, char decimalSeparator);

// The bytes of a price list file, at most one more than prices::kMaxPriceListSize (enough for the
// import to refuse a larger one). Nothing when it cannot be read, with the message for the user in
// `error`; nothing at once for anything but a regular file (a FIFO, a device, a socket), which may
// give nothing for as long as one waits.
std::optional<QByteArray> ReadPriceListFile(const QString& fileName, QString* error);

// Whether a file is to be written as .xlsx (its name ends so) rather than CSV.
bool IsXlsxName(const QString& fileName);

// Writes the price list as CSV with a byte order mark (see prices::PriceListCsv), or as .xlsx when the
// name ends in .xlsx (prices::PriceListXlsx). A regular file (or a
// new one) is written aside and renamed, so a failed write leaves an earlier file whole; a device, a
// FIFO or a socket is written in place. False with the message for the user in `error`.
// Writes `csv` to `fileName` as WritePriceListFile writes a price list.
bool WriteCsvFile(const QString& fileName, const QByteArray& csv, QString* error);
bool WritePriceListFile(const QString& fileName, const prices::PriceTable& prices, char decimalSeparator,
                        QString* error);

} // namespace model
