#include "storage/file_write.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include "storage/form_storage.h"
#include "storage/system_error.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
// windows.h names the system's ReplaceFileW so; ours is storage::ReplaceFile.
#undef ReplaceFile
#else
#include <unistd.h>
#endif

namespace storage {

namespace {

StorageError CannotWrite(const QString& fileName, const QString& why) {
    return StorageError(StorageFault::Inaccessible,
                        "Не удается записать файл " + fileName.toStdString() + ": " + why.toStdString());
}

[[maybe_unused]] QString SystemError(int error) { // the POSIX calls' errors
    return SystemErrorText(error);
}

bool NameTaken(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() || info.isSymLink();
}

// Flushes what was written to `file` to the disk, so that the rename that follows never shows an
// empty file after a power cut. A file system without the call counts as done.
bool SyncToDisk(QFile& file, QString* error) {
#ifdef Q_OS_WIN
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))))
        return true;
    *error = QStringLiteral("ошибка записи на диск");
    return false;
#else
    if (::fsync(file.handle()) == 0 || errno == EINVAL || errno == ENOTSUP)
        return true;
    *error = SystemError(errno);
    return false;
#endif
}

// Writes what `write` puts into the new file `file`, which is removed again when that fails. An empty
// error when written; the system's reason otherwise.
QString WriteWhole(QFile& file, const FileWriter& write) {
    QString error;
    if (!write(file) || !file.flush())
        error =
            file.error() != QFileDevice::NoError ? FileErrorText(file) : QStringLiteral("запись прервана");
    else
        SyncToDisk(file, &error);
    file.close();
    if (error.isEmpty() && file.error() != QFileDevice::NoError)
        error = FileErrorText(file);
    if (!error.isEmpty())
        QFile::remove(file.fileName());
    return error;
}

QString WriteWhole(QFile& file, const QByteArray& bytes) {
    return WriteWhole(file, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

// A temporary file beside `target` holding what `write` puts into it; its name. Made with the
// permissions a new file gets (the user's umask applies), never over anything.
QString WriteTemporaryBeside(const QString& target, const FileWriter& write) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = folder + QLatin1Char('/') + QLatin1String(kTemporaryFilePrefix);
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (NameTaken(name))
                continue;
            throw CannotWrite(target, FileErrorText(file));
        }
        if (const QString error = WriteWhole(file, write); !error.isEmpty())
            throw CannotWrite(target, error);
        return name;
    }
    throw CannotWrite(target, QStringLiteral("не удается создать временный файл рядом с ним"));
}

// Renames `from` over `to`, replacing the name `to` itself (a link there is replaced, not followed).
bool RenameOver(const QString& from, const QString& to, QString* error) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                    reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = QStringLiteral("не удается переименовать временный файл");
    return false;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = SystemError(errno);
    return false;
#endif
}

} // namespace

void ReplaceFile(const QString& fileName, const QByteArray& bytes) {
    ReplaceFileWritten(fileName, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

void ReplaceFileWritten(const QString& fileName, const FileWriter& write) {
    const QString temporary = WriteTemporaryBeside(fileName, write);
    const QFileInfo target(fileName);
    if (target.isFile() && !target.isSymLink())
        QFile::setPermissions(temporary, target.permissions());
    QString error;
    if (!RenameOver(temporary, fileName, &error)) {
        QFile::remove(temporary);
        throw CannotWrite(fileName, error);
    }
}

bool CreateNewFile(const QString& fileName, const QByteArray& bytes) {
    if (NameTaken(fileName))
        return false;
#ifndef Q_OS_WIN
    {
        // Written beside and linked under its name: link() never replaces anything, and the file
        // appears whole.
        const QString temporary = WriteTemporaryBeside(
            fileName, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
        const int linked =
            ::link(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData());
        const int error = linked == 0 ? 0 : errno;
        QFile::remove(temporary);
        if (linked == 0)
            return true;
        if (error == EEXIST)
            return false;
        if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
            throw CannotWrite(fileName, SystemError(error));
        // A file system without hard links: created exclusively below.
    }
#endif
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (NameTaken(fileName))
            return false;
        throw CannotWrite(fileName, FileErrorText(file));
    }
    if (const QString error = WriteWhole(file, bytes); !error.isEmpty())
        throw CannotWrite(fileName, error);
    return true;
}

QByteArray ReadAtMost(QFile& file, qint64 limit) {
    // QIODevice::read(n) takes a buffer of n bytes first: a megabyte for every small quote.
    QByteArray bytes = file.read(std::clamp<qint64>(file.size(), 0, limit) + 1);
    while (bytes.size() <= limit && !file.atEnd() && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(std::min<qint64>(64 * 1024, limit + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
}

bool IsTemporaryFileName(QStringView name) {
    return name.startsWith(QLatin1String(kTemporaryFilePrefix));
}

void RemoveWhenLeft(const QString& fileName, std::chrono::seconds age) {
    const QFileInfo info(fileName);
    if (info.lastModified().toUTC() < QDateTime::currentDateTimeUtc().addSecs(-age.count()))
        QFile::remove(fileName);
}

} // namespace storage
