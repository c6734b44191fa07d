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

#ifdef Q_OS_WIN
#include <windows.h>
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

#ifdef Q_OS_WIN
const wchar_t* Wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// The path as the system's wide calls take it, whole and with the prefix that lifts the limit of 260
// characters, as Qt opens files: "\\?\C:\…", "\\?\UNC\server\share\…".
QString NativePath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\")))
        return native;
    const DWORD room = ::GetFullPathNameW(Wide(native), 0, nullptr, nullptr);
    QString full(qsizetype(room), Qt::Uninitialized);
    const DWORD length =
        room == 0 ? 0
                  : ::GetFullPathNameW(Wide(native), room, reinterpret_cast<wchar_t*>(full.data()), nullptr);
    if (length == 0 || length >= room)
        return native;
    full.truncate(length);
    if (full.startsWith(QLatin1String("\\\\")))
        return QLatin1String("\\\\?\\UNC\\") + full.mid(2);
    return QLatin1String("\\\\?\\") + full;
}

// Milliseconds since the epoch as QFileInfo counts them here: the system's time (100 ns since 1601)
// cut to whole milliseconds.
qint64 MsecsOf(const FILETIME& time) {
    const quint64 ticks = (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks == 0)
        return 0; // no time kept
    constexpr qint64 kMsecsFrom1601To1970 = 11644473600000;
    return qint64(ticks / 10000) - kMsecsFrom1601To1970;
}

// The size and times as QFileInfo takes them from the same data: the time of the last change of the
// metadata is the last write's, the system keeps no other.
FileIdentity IdentityOf(DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite) {
    return {qint64((quint64(sizeHigh) << 32) | sizeLow), MsecsOf(lastWrite), MsecsOf(lastWrite)};
}
#endif

} // namespace

FileIdentity IdentityOfFile(const QString& file) {
#ifdef Q_OS_LINUX
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return {};
    return IdentityOf(status);
#elif defined(Q_OS_WIN)
    // The entry itself, as QFileInfo looks at it (a link's own size and times), with its way round a
    // file opened without sharing.
    const QString native = NativePath(file);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(Wide(native), GetFileExInfoStandard, &data))
        return IdentityOf(data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
    const DWORD error = ::GetLastError();
    WIN32_FIND_DATAW found{};
    const HANDLE find = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                            ? ::FindFirstFileW(Wide(native), &found)
                            : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE)
        return {};
    ::FindClose(find);
    return IdentityOf(found.nFileSizeHigh, found.nFileSizeLow, found.ftLastWriteTime);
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
#ifdef Q_OS_WIN
    // The names with each file's kind, size and times in one listing, fetched in large parts (fewer
    // round trips to a share): no look at any file. The paths are formed as QDirIterator forms them.
    WIN32_FIND_DATAW found{};
    const QString native = NativePath(folder);
    const QString pattern = native + QLatin1String(native.endsWith(QLatin1Char('\\')) ? "*" : "\\*");
    const HANDLE find = ::FindFirstFileExW(Wide(pattern), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        const auto closed = qScopeGuard([find] { ::FindClose(find); });
        const QString base = QDir::fromNativeSeparators(folder);
        const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
        do {
            // Files, and links to files; a link to a folder is a folder.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const QString name = QString::fromWCharArray(found.cFileName);
            TakeFound(
                name, prefix + name, identities, leftAge,
                [&] { return IdentityOf(found.nFileSizeHigh, found.nFileSizeLow, found.ftLastWriteTime); },
                files);
        } while (::FindNextFileW(find, &found));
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

namespace {

// The bytes of an open file of `size` bytes, read by `read` (into `at`, at most `room` bytes: how many,
// 0 at the end, -1 on an error), when they pass the checks of a settings file: into a buffer of the size
// the file had and a byte more to see that it ends there; a file grown meanwhile is read on, up to the
// bound of a settings file and a byte past it.
template <typename Read> std::optional<QByteArray> CheckedQuoteBytes(qsizetype size, const Read& read) {
    QByteArray bytes(size + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > storage::kMaxSettingsFileSize)
                break;
            bytes.resize(std::min<qsizetype>(2 * filled + 4096, storage::kMaxSettingsFileSize + 1));
        }
        const qsizetype got = read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    if (storage::IniFileDamage(bytes) != nullptr)
        return std::nullopt;
    return bytes;
}

} // namespace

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
    return CheckedQuoteBytes(qsizetype(status.st_size), [fd](char* at, qsizetype room) -> qsizetype {
        for (;;) {
            const ssize_t got = ::read(fd, at, std::size_t(room));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    });
#elif defined(Q_OS_WIN)
    // Opened as the entry itself first, for the identity the listing and QFileInfo give (a link's own
    // size and times); a link, or a file another program keeps behind a reparse point, is opened again
    // through to its contents.
    const QString native = NativePath(file);
    const auto open = [&](DWORD flags) {
        return ::CreateFileW(Wide(native), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             flags | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    };
    HANDLE handle = open(FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto closed = qScopeGuard([&handle] {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    });
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    const FileIdentity entry =
        IdentityOf(information.nFileSizeHigh, information.nFileSizeLow, information.ftLastWriteTime);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        ::CloseHandle(handle);
        handle = open(0);
        if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &information))
            return std::nullopt;
    }
    const qint64 fileSize = qint64((quint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        ::GetFileType(handle) != FILE_TYPE_DISK || fileSize > storage::kMaxSettingsFileSize)
        return std::nullopt;
    *identity = entry;
    return CheckedQuoteBytes(qsizetype(fileSize), [handle](char* at, qsizetype room) -> qsizetype {
        DWORD got = 0;
        return ::ReadFile(handle, at, DWORD(room), &got, nullptr) ? qsizetype(got) : -1;
    });
#else
    Q_UNUSED(file);
    Q_UNUSED(identity);
    return std::nullopt;
#endif
}

} // namespace quotes
