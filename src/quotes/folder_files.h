#pragma once
// The quote book's looks at its folder, as each system allows them cheaply: the folder's quote files
// listed, one file's size and times, a quote file read whole in one open. A book of thousands of quotes
// is listed and read on worker threads, and on a share every look at a file is a round trip, so each
// system does it with as few looks as it has (Linux: the listing's file kinds, one open and fstat a
// file; Windows: the listing's sizes and times, one open a file; elsewhere through Qt's classes).

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace quotes {

// What tells a changed file: its size and times, in milliseconds since the epoch as QFileInfo counts
// them. A size of -1: not known (the file is read whatever it is).
struct FileIdentity {
    qint64 size = -1;
    qint64 modified = 0;
    qint64 metadataChanged = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of `file` now; none known (size -1) when it cannot be looked at.
FileIdentity IdentityOfFile(const QString& file);

struct FolderFile {
    QString path;
    FileIdentity identity; // none known unless asked for
};

// The quote files of `folder` (regular files and links to them, hidden ones too), with each one's
// identity when `identities`. A temporary file of the program's older than `leftAge` is removed on the
// way (a save cut short left it).
std::vector<FolderFile> ListQuoteFiles(const QString& folder, bool identities, std::chrono::seconds leftAge);

// The bytes of the quote file `file` and its identity (taken before they are read), in one open of
// the file, when it is a regular file that passes the checks of a settings file (IniFileDamage);
// nothing otherwise, or where the system has no such way (storage::ReadQuote then reads it again and
// says what is wrong). A pipe named as a quote is never waited on.
std::optional<QByteArray> ReadQuoteBytes(const QString& file, FileIdentity* identity);

} // namespace quotes
