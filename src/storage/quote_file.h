#pragma once
// Quote files (".raschet", MIME type application/x-raschet): one calculation kept under a number with
// its customer and car. A quote file is the settings file's INI format, with the same stored values,
// keys and value formats at the top level (so whatever reads one reads the other), plus a section
// [Quote] with the header below. A plain copy of the settings file is a quote without a header.
//
// The header is written first and the file ends with an empty section [End], so that a quote cut short
// anywhere is known: its header is kept (a cut inside the header leaves a key missing or a number or
// date that is no number or date) and the end is missing. Quotes written before (the values first, the
// header last, no end) are read as they always were; one with an empty header is damaged. Text after
// the end, or lines ended by a bare "\r", are told apart from a cut: the file was changed outside the
// program.
//
// A quote with works or a discount (calc/works.h) has a section [Works] after the values and records
// the totals of works, discount and to pay in its header: format 2. A quote of materials alone is
// written exactly as before, format 1, so that an older program still opens it.
//
// Quotes are read with every rule of the settings file: a damaged file is reported and left as it is
// (never moved aside: it is the user's document), and a file of a newer format than this program's is
// refused. A header missing one of its keys, with a format version below 1, a number that is not
// "YYYY-NNN" (a count from 1 to kMaxQuoteCount) or a date that is no date (it may be empty: a quote
// without a date) is damage.
//
// The quote book is the folder «Расчёты» in the user's documents, which several copies of the program
// (on several computers) may share. Giving a number and writing a quote hold the folder's lock
// (QuoteFolderLock). Numbers are "YYYY-NNN", counted per year; the highest number given is recorded in
// the folder, so a deleted quote's number is never given again. Files are written beside and renamed,
// never through a symbolic link (storage/file_write.h). A quote opened is saved again only over the
// file as it was read (compared by content under the lock): what another seat saved or deleted
// meanwhile is never replaced or brought back without the user's word (QuoteConflict).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "calc/works.h"
#include "storage/form_storage.h"
#include "storage/ini_text.h"

namespace storage {

// The format of a quote of materials alone, and the highest format this program reads and writes (a
// quote with works or a discount).
inline constexpr int kMaterialsQuoteFormatVersion = 1;
inline constexpr int kQuoteFormatVersion = 2;
// The most works lines a quote may hold; a file claiming more is damaged.
inline constexpr int kMaxQuoteWorkLines = 1000;
inline constexpr const char* kQuoteSuffix = ".raschet";
inline constexpr const char* kQuoteMimeType = "application/x-raschet";
// The highest count of a year's numbers; a count beyond it (a file brought from elsewhere, a damaged
// record) is no number of this program.
inline constexpr qint64 kMaxQuoteCount = 999999;

struct QuoteHeader {
    bool present = false; // false: a settings file opened as a quote
    int formatVersion = kMaterialsQuoteFormatVersion;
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
    // Format 2 only (empty otherwise): the works' total, the discount and the total to pay ("1500.00").
    QString totalWorks;
    QString totalDiscount;
    QString totalToPay;
    // The separator the stored price list was written with.
    char decimalSeparator = '.';
    bool operator==(const QuoteHeader&) const = default;
};

struct Quote {
    Quote() = default;
    Quote(QuoteHeader h, StoredValues v, calc::QuoteWorks w = {})
        : header(std::move(h)), values(std::move(v)), works(std::move(w)) {}
    QuoteHeader header;
    StoredValues values;
    calc::QuoteWorks works; // empty for a quote of materials alone
};

// The format a quote is written in: 2 with works or a discount, 1 without.
int FormatVersionOf(const calc::QuoteWorks& works);

// A quote's number: its year and its count in that year. Ordered by year, then count, as numbers
// (2026-999 before 2026-1000).
struct QuoteNumber {
    int year = 0;
    qint64 count = 0;
    auto operator<=>(const QuoteNumber&) const = default;
};

// "YYYY-NNN": four digits of the year, a dash, at least three digits of a count from 1 to
// kMaxQuoteCount; nothing else around it. Nothing for any other text.
std::optional<QuoteNumber> ParseQuoteNumber(const QString& text);
// "2026-007", "2026-1000".
QString QuoteNumberText(const QuoteNumber& number);
// The numbers that more than one of `numbers` carries (a quote copied in the file manager keeps its
// number), in their own spelling; texts that are no number are left out.
std::set<QString> RepeatedNumbers(const QStringList& numbers);

// Throws StorageError: Missing when there is no such file; Damaged or Inaccessible as for the settings
// file, Damaged too for a file that holds neither a header nor any stored value and for the header's
// faults above; NewerFormat for a format this program does not know. Never changes the file.
// `identity`, when given, receives QuoteIdentity() of the bytes read.
Quote ReadQuote(const QString& fileName, QByteArray* identity = nullptr);
// What ReadQuote makes of `bytes`, the bytes of the file `fileName` (named in the messages) that passed
// the checks of a settings file (IniFileDamage): the quote, or StorageError for a damaged one.
Quote QuoteOfBytes(const QString& fileName, const QByteArray& bytes);

// What tells one content of a quote's file from another: a digest of its bytes. A save again replaces
// a file only while its identity is the one this copy of the program read or wrote (never its time,
// which a copy of the folder or a clock of another computer may set to anything).
QByteArray QuoteIdentity(const QByteArray& bytes);

// The file's text for a quote: the header (header.present is taken as true; the format version is
// FormatVersionOf(works), and format 1 has no totals of works), the values, the works, the end.
QByteArray QuoteText(const Quote& quote);

// Writes the quote aside and renames it over `fileName` (a link there is replaced, not written
// through). No lock is taken: quotes of a shared folder are saved with SaveNewQuote / SaveQuoteAgain.
// Throws StorageError (Inaccessible) with a message for the user when it cannot be written.
void WriteQuote(const QString& fileName, const Quote& quote);

struct SavedQuote {
    QString file;       // the quote's file
    QuoteHeader header; // as saved, with its number and date
    // Something the user should know that did not stop the save (a damaged record of numbers set
    // aside); empty otherwise.
    QString notice;
    QByteArray identity; // QuoteIdentity() of the file as written
};

// What another copy of the program did to a quote since this one read it.
enum class QuoteCollision {
    Changed, // saved again (perhaps under another name: its customer or car changed)
    Deleted, // its file is gone, and no file of the folder carries its number
};

// The quote's file is no longer the one this copy read: thrown by the checked SaveQuoteAgain (fault
// Conflict), given by CheckQuoteFile. The message names the quote and what happened, and when:
// «Расчет № 2026-001 изменен на другом рабочем месте в 14:05».
class QuoteConflict : public StorageError {
  public:
    QuoteConflict(QuoteCollision collision, const QString& number, const QString& file,
                  const QByteArray& identity, const QDateTime& changedAt);
    QuoteCollision Collision() const { return m_collision; }
    const QString& Number() const { return m_number; }
    // Changed: the quote's file as it is now (its name may differ from the one read), its identity and
    // its time. Empty for Deleted.
    const QString& File() const { return m_file; }
    const QByteArray& Identity() const { return m_identity; }
    const QDateTime& ChangedAt() const { return m_changedAt; }
    // "изменен на другом рабочем месте в 14:05" ("… 12.12.2026 в 14:05" on another day), "удален на
    // другом рабочем месте".
    QString WhatHappened() const;

  private:
    QuoteCollision m_collision;
    QString m_number;
    QString m_file;
    QByteArray m_identity;
    QDateTime m_changedAt;
};

// A new quote in `folder` (made if missing): under the folder's lock, the next number of `date`'s year,
// header.number, date and present filled, the file created exclusively under QuoteFileName() ("name
// (2).raschet", ... when that name is taken by any file, folder or link). Throws StorageError (Busy
// when the folder's lock stays taken, Inaccessible when the folder or file cannot be written, Damaged
// when the year's numbers are used up); nothing is written then but, perhaps, the record of numbers.
SavedQuote SaveNewQuote(const QString& folder, const Quote& quote, const QDate& date);

// The quote saved again in its file `file` under its folder's lock. When QuoteFileName() of the new
// details differs from the file's name (its "(2)" form aside), the quote moves to a file of the new
// name, created as SaveNewQuote creates one, and the old file is removed, within the same lock.
// Returns the saved file's (possibly new) path. Throws StorageError as SaveNewQuote does; the old file
// is then as it was. Whatever the file holds is replaced: for a file nobody else writes.
QString SaveQuoteAgain(const QString& file, const Quote& quote);

// The quote opened from `file`, saved again as above only while its file is still the one this copy
// read or last wrote (`readIdentity`), checked under the folder's lock. The quote is found by its
// number (header.number), not by the name it was read under: another copy may have renamed it, or
// the user in the file manager; a file whose name starts with the number is taken when its header
// carries the number. Throws QuoteConflict (Changed: the file holds something else now; Deleted:
// no file carries the number) and writes nothing then. Saving over the other copy's save is this
// call again with the conflict's File() and Identity(): one file per number remains.
SavedQuote SaveQuoteAgain(const QString& file, const Quote& quote, const QByteArray& readIdentity);

// Whether the quote `number` read from `file` as `identity` is still so: nothing when it is, the
// conflict a save would meet otherwise. Cheap enough for every activation of a window: reads the one
// file (when it is gone, the folder's names and the files whose names carry the number). No lock.
std::optional<QuoteConflict> CheckQuoteFile(const QString& file, const QString& number,
                                            const QByteArray& identity);

// The texts of a section of works as a quote's [Works] holds them (a new calculation's works are kept
// in the settings file the same way): the count of lines, each line's name, unit, quantity and price
// under its number, the discount; numbers with a point, whatever the locale. Throws StorageError
// (Inaccessible) for works the reader would take for damage (more lines than a quote holds, a number
// out of range as it reads back): what would open as damaged is never written.
std::vector<std::pair<QString, QString>> WorksTexts(const calc::QuoteWorks& works);
struct WorksRead {
    calc::QuoteWorks works;
    // What in the section the program cannot have written ("нет ключа Name3", "неверная скидка
    // «101»"); the works are then empty. Empty for sound works.
    QString damage;
    bool keyMissing = false; // the damage is a key missing
};
// The works of such a section's texts.
WorksRead ReadWorksTexts(const IniGroup& section);

// The quote book's folder: «Расчёты» in the user's documents.
QString QuoteBookFolder();

// The quote files of a folder (full paths), by name.
QStringList QuoteFiles(const QString& folder);

// Gives the next number of `date`'s year in the book `folder` (made if missing) under the folder's
// lock and records it there: one more than the highest number given in that year as recorded, or, for
// a year the record has not counted (no record yet, a new year), as found in the names of the files
// there (counts out of range are no numbers). A damaged record is set aside as
// ".raschet-numbers.damaged-YYYYMMDD-HHMMSS" and the file names decide. Throws StorageError
// when the record cannot be written or the year's numbers are used up.
QString TakeNextQuoteNumber(const QString& folder, const QDate& date);

// A file name for a quote, safe on any file system: "<number> <customer> - <car>.raschet" without the
// characters that some file systems refuse, cut by whole characters to a length all of them take.
QString QuoteFileName(const QString& number, const QString& customer, const QString& car);

} // namespace storage
