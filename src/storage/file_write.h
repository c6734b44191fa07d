#pragma once
// Files written as a careful program writes them: the bytes go to a temporary file beside the target
// (never to $TMPDIR), are flushed to the disk, and only then take the target's name, so that a write
// cut short never leaves half a file under it. A symbolic link in the target's place is replaced as a
// name, never written through (a link planted in a shared folder cannot make the program overwrite or
// create a file elsewhere).
//
// Why not QSaveFile, as the rest of the program uses: QSaveFile writes to a link's target (a dangling
// link creates a file wherever it points), and it cannot create a file only while its name is free.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QIODevice>

#include <chrono>
#include <functional>

namespace storage {

// Temporary files are named so, in the target's folder.
inline constexpr const char* kTemporaryFilePrefix = ".raschet-tmp-";

// Writes `bytes` as the file `fileName`, replacing whatever file or link has that name (a regular file
// replaced keeps its permissions). Throws StorageError (Inaccessible) naming `fileName` when it cannot
// be written; the target is then as it was and no temporary file is left.
void ReplaceFile(const QString& fileName, const QByteArray& bytes);

// What writes a file's contents into the device given: false when it could not (the file is then not
// written).
using FileWriter = std::function<bool(QIODevice&)>;
// ReplaceFile with the contents `write` puts into the file as it goes: for a file too large to put
// together in memory first.
void ReplaceFileWritten(const QString& fileName, const FileWriter& write);

// Creates the file `fileName` with `bytes` only while nothing (a file, a folder, a link, even a
// dangling one) has that name: false, with nothing written, when something has. Where the file system
// allows, the file appears whole in one step; elsewhere (FAT memory sticks) it is created exclusively
// and then written. Throws StorageError (Inaccessible) when it cannot be written.
bool CreateNewFile(const QString& fileName, const QByteArray& bytes);

// The bytes of the open file `file`, at most `limit` + 1 of them (one more than the limit tells a file
// larger than it), read into a buffer sized to the file rather than to the limit. A file that grew
// since it was opened is read on up to the limit.
QByteArray ReadAtMost(QFile& file, qint64 limit);

// Whether `name` is a temporary file's, as ReplaceFile and CreateNewFile name them.
bool IsTemporaryFileName(QStringView name);

// Removes the temporary file `fileName` when it is older than `age`: left by a program killed while
// writing (a younger one may be another copy's write in progress).
void RemoveWhenLeft(const QString& fileName, std::chrono::seconds age);

} // namespace storage
