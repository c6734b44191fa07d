#pragma once
// Quote files (".raschet", MIME type application/x-raschet): one calculation kept under a number with
// its customer and car. A quote file is the settings file's INI format, with the same stored values,
// keys and value formats at the top level (so whatever reads one reads the other), plus a section
// [Quote] with the header below. A plain copy of the settings file is a quote without a header.
//
// Quotes are written aside and renamed, and read with every rule of the settings file: a damaged file
// is reported and left as it is (never moved aside: it is the user's document), and a file of a newer
// format than this program's is refused.
//
// The quote book is the folder «Расчёты» in the user's documents. Numbers are "YYYY-NNN", counted per
// year; the highest number given is recorded in the folder, so a deleted quote's number is never given
// again.

#include <QDate>
#include <QString>
#include <QStringList>

#include "storage/form_storage.h"

namespace storage {

inline constexpr int kQuoteFormatVersion = 1;
inline constexpr const char* kQuoteSuffix = ".raschet";
inline constexpr const char* kQuoteMimeType = "application/x-raschet";

struct QuoteHeader {
    bool present = false; // false: a settings file opened as a quote
    int formatVersion = kQuoteFormatVersion;
    QString number; // "2026-001"
    QDate date;
    QString customer;
    QString phone;
    QString car;
    QString plate; // plate or VIN
    QString note;
    // The totals as they stood when the quote was saved, as the window showed them ("1234.50", "12.345").
    QString totalCost;
    QString totalWeight;
    // The separator the stored price list was written with.
    char decimalSeparator = '.';
    bool operator==(const QuoteHeader&) const = default;
};

struct Quote {
    QuoteHeader header;
    StoredValues values;
};

// Throws StorageError: Damaged or Inaccessible as for the settings file; Damaged too for a file that
// holds neither a header nor any stored value; NewerFormat for a format this program does not know.
Quote ReadQuote(const QString& fileName);

// Writes the quote (header.present is taken as true) aside and renames it over `fileName`. Throws
// StorageError (Inaccessible) with a message for the user when it cannot be written.
void WriteQuote(const QString& fileName, const Quote& quote);

// The quote book's folder: «Расчёты» in the user's documents.
QString QuoteBookFolder();

// The quote files of a folder (full paths), by name.
QStringList QuoteFiles(const QString& folder);

// Gives the next number of `date`'s year in the book `folder` and records it there: one more than the
// highest number ever given in that year (recorded, or found in the names of the files there). Throws
// StorageError when the record cannot be written.
QString TakeNextQuoteNumber(const QString& folder, const QDate& date);

// A file name for a quote, safe on any file system: "<number> <customer> - <car>.raschet" without the
// characters that some file systems refuse, and short enough for all of them.
QString QuoteFileName(const QString& number, const QString& customer, const QString& car);

} // namespace storage
