#include "quotes/folder_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "storage/file_write.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"

namespace quotes {

namespace {

FileIdentity IdentityOf(const QFileInfo& info) {
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

// What ListQuoteFiles does with a file of the folder named `name`.
template <typename IdentityOfFound>
void TakeFound(const QString& name, const QString& path, bool identities, std::chrono::seconds leftAge,
               const IdentityOfFound& identityOf, std::vector<FolderFile>& files) {
    if (name.endsWith(QLatin1String(storage::kQuoteSuffix)))
        files.push_back({path, identities ? identityOf() : FileIdentity{}});
    else if (storage::IsTemporaryFileName(name))
        storage::RemoveWhenLeft(path, leftAge);
}

#ifdef Q_OS_LINUX
qint64 MsecsOf(const timespec& time) {
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000; // as QFileInfo counts them
}

// The times as the system keeps them: QFileInfo gives each as a local date and time, and turning it
// into one and back cost about half of a look at a folder of many quotes.
FileIdentity IdentityOf(const struct stat& status) {
    return {qint64(status.st_size), MsecsOf(status.st_mtim), MsecsOf(status.st_ctim)};
}
#endif

} // namespace

FileIdentity IdentityOfFile(const QString& file) {
#ifdef Q_OS_LINUX
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return {};
    return IdentityOf(status);
#else
    return IdentityOf(QFileInfo(file));
#endif
}

std::vector<FolderFile> ListQuoteFiles(const QString& folder, bool identities, std::chrono::seconds leftAge) {
    std::vector<FolderFile> files;
#ifdef Q_OS_LINUX
    // The names as the system lists them, with what kind of file each is: a look at each file only
    // when its identity is asked for (the first opening of a book reads every file anyway).
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        const auto closed = qScopeGuard([dir] { ::closedir(dir); });
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        while (const dirent* found = ::readdir(dir)) {
            // Files, and links to files, as QDir::Files lists them.
            if (found->d_type != DT_REG && found->d_type != DT_LNK && found->d_type != DT_UNKNOWN)
                continue;
            const QString name = QFile::decodeName(found->d_name);
            const QString path = prefix + name;
            struct stat status {};
            const bool looked = found->d_type != DT_REG;
            if (looked &&
                (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)))
                continue;
            TakeFound(
                name, path, identities, leftAge,
                [&] { return looked ? IdentityOf(status) : IdentityOfFile(path); }, files);
        }
        return files;
    }
#endif
    // Names are matched here, not by a name filter: a filter is a regular expression, which Qt's
    // compiled matching runs on this thread's stack, and under Windows emulation that crashed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        TakeFound(
            it.fileName(), it.filePath(), identities, leftAge, [&] { return IdentityOf(it.fileInfo()); },
            files);
    }
    return files;
}

std::optional<QByteArray> ReadQuoteBytes(const QString& file, FileIdentity* identity) {
#ifdef Q_OS_LINUX
    // Opened without waiting: a pipe named as a quote would never give its end.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > storage::kMaxSettingsFileSize)
        return std::nullopt;
    *identity = IdentityOf(status);
    // Into a buffer of the size the file had, a byte more to see that it ends there; a file grown
    // meanwhile is read on, up to the bound of a settings file and a byte past it.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > storage::kMaxSettingsFileSize)
                break;
            bytes.resize(std::min<qsizetype>(2 * size + 4096, storage::kMaxSettingsFileSize + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += got;
    }
    bytes.truncate(size);
    if (storage::IniFileDamage(bytes) != nullptr)
        return std::nullopt;
    return bytes;
#else
    Q_UNUSED(file);
    Q_UNUSED(identity);
    return std::nullopt;
#endif
}

} // namespace quotes
