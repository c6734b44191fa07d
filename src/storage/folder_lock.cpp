#include "storage/folder_lock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <optional>

#include "storage/form_storage.h"

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace storage {

namespace {

const QString kQuoteFolderLockName = QStringLiteral(".raschet-lock");

enum class Outcome { Taken, Held, NotAFile, NoPermission, WriteError };

struct Attempt {
    Attempt(Outcome result = Outcome::Held) : outcome(result) {}
    Attempt(qint64 holder, const QString& holderHost, const QString& holderApplication)
        : pid(holder), host(holderHost), application(holderApplication) {}

    Outcome outcome = Outcome::Held;
    // The holder, when its lock file names one.
    qint64 pid = 0;
    QString host;
    QString application;
};

// What stands in the lock file's place: nothing, a regular file (a lock), or anything else (a folder,
// a link, a FIFO), which QLockFile must not be let near: it would wait on a folder for ever and hang
// reading a FIFO.
enum class LockEntry { None, File, Other };

LockEntry EntryAt(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return LockEntry::Other;
    if (!info.exists())
        return LockEntry::None;
    return info.isFile() ? LockEntry::File : LockEntry::Other;
}

bool OnThisComputer(const QString& host) {
    return host.isEmpty() || host == LockHostName();
}

qint64 AgeByFileTime(const QFileInfo& info) {
    return qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime()));
}

// Watches a lock that QLockFile could not take and removes it when it was left behind (see the
// header); true when it was removed, so that taking it can be tried again at once.
class LeftLockWatch {
  public:
    explicit LeftLockWatch(std::chrono::milliseconds emptyGrace) : m_emptyGrace(emptyGrace) {}
    bool RemoveIfLeft(QLockFile& lock, Attempt& attempt) {
        qint64 pid = 0;
        QString host;
        QString application;
        const QFileInfo info(lock.fileName());
        if (lock.getLockInfo(&pid, &host, &application)) {
            m_emptySince.reset();
            attempt = Attempt(pid, host, application);
            // Qt itself removes the locks of ended processes of this computer.
            return !OnThisComputer(host) && AgeByFileTime(info) > kLockStaleTime.count() &&
                   lock.removeStaleLockFile();
        }
        attempt = Attempt(Outcome::Held);
        if (!info.exists())
            return true; // gone meanwhile
        // No owner in it: empty, or cut while it was written.
        const auto stamp = std::make_pair(info.size(), info.lastModified());
        if (!m_emptySince || stamp != m_stamp) {
            m_emptySince.emplace();
            m_emptySince->start();
            m_stamp = stamp;
        }
        const bool left =
            AgeByFileTime(info) > m_emptyGrace.count() || m_emptySince->elapsed() >= m_emptyGrace.count();
        return left && lock.removeStaleLockFile();
    }

  private:
    std::chrono::milliseconds m_emptyGrace;
    std::optional<QElapsedTimer> m_emptySince;
    std::pair<qint64, QDateTime> m_stamp;
};

Attempt Take(QLockFile& lock, std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    LeftLockWatch watch(OnNetworkShare(QFileInfo(lock.fileName()).absolutePath()) ? kEmptyLockGraceOnShare
                                                                                  : kEmptyLockGrace);
    Attempt last;
    int pause = 5;
    for (;;) {
        bool tryAgainAtOnce = false;
        if (EntryAt(lock.fileName()) == LockEntry::Other) {
            last = Attempt(Outcome::NotAFile);
        } else if (lock.tryLock(0)) {
            return Attempt(Outcome::Taken);
        } else if (lock.error() != QLockFile::LockFailedError &&
                   EntryAt(lock.fileName()) == LockEntry::None) {
            // Refused with no lock in the way. (A share whose protocol has no word for "exists", as
            // SFTP's, refuses the creation of a lock another seat holds as a failure, which Qt takes
            // for an error: a lock file there is held, not an error.)
            return Attempt(lock.error() == QLockFile::PermissionError ? Outcome::NoPermission
                                                                      : Outcome::WriteError);
        } else {
            tryAgainAtOnce = watch.RemoveIfLeft(lock, last);
        }
        if (deadline.hasExpired())
            return last;
        if (!tryAgainAtOnce) {
            QThread::msleep(
                static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, pause)));
            pause = std::min(pause * 2, 50);
        }
    }
}

QString Duration(std::chrono::milliseconds wait) {
    if (wait.count() < 1000)
        return QStringLiteral("%1 мс").arg(wait.count());
    return QStringLiteral("%1 с").arg((wait.count() + 999) / 1000);
}

// The texts of the failures, each starting with what could not be written.
struct LockTexts {
    QString busy;         // "Папка расчетов X занята"
    QString blocked;      // "Папка расчетов X недоступна"
    QString noPermission; // "Нет права записи в папку расчетов X"
};

StorageError LockError(const Attempt& attempt, const QString& lockFile, const LockTexts& texts,
                       std::chrono::milliseconds wait) {
    QString message;
    StorageFault fault = StorageFault::Busy;
    switch (attempt.outcome) {
    case Outcome::Held:
        if (attempt.pid > 0)
            message =
                QStringLiteral("%1: блокировку держит программа «%2» (процесс %3, компьютер %4) дольше %5. "
                               "Повторите через несколько секунд.")
                    .arg(texts.busy, attempt.application, QString::number(attempt.pid), attempt.host,
                         Duration(wait));
        else
            message = QStringLiteral("%1: файл блокировки %2 не освобождается дольше %3. Повторите через "
                                     "несколько секунд.")
                          .arg(texts.busy, lockFile, Duration(wait));
        break;
    case Outcome::NotAFile:
        message = QStringLiteral("%1: на месте файла блокировки %2 находится папка или другой не обычный "
                                 "файл. Удалите его.")
                      .arg(texts.blocked, lockFile);
        break;
    case Outcome::NoPermission:
        fault = StorageFault::Inaccessible;
        message =
            QStringLiteral("%1 (не удается создать файл блокировки %2)").arg(texts.noPermission, lockFile);
        break;
    case Outcome::WriteError:
    case Outcome::Taken:
        fault = StorageFault::Inaccessible;
        message = QStringLiteral("%1: не удается создать файл блокировки %2 (диск заполнен?)")
                      .arg(texts.blocked, lockFile);
        break;
    }
    return StorageError(fault, message.toStdString());
}

} // namespace

bool OnNetworkShare(const QString& path) {
#ifdef Q_OS_LINUX
    struct statfs status {};
    if (::statfs(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0x65735546: // FUSE (sshfs and other user-space file systems)
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
        return true;
    default:
        return false;
    }
#elif defined(Q_OS_WIN)
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (native.startsWith(QLatin1String("\\\\")))
        return true;                                         // \\server\share
    const std::wstring root = native.left(3).toStdWString(); // "C:\"
    return ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QuoteFolderLock::QuoteFolderLock(const QString& folder, std::chrono::milliseconds wait)
    : m_lock(std::make_unique<QLockFile>(LockFileName(folder))) {
    m_lock->setStaleLockTime(static_cast<int>(kLockStaleTime.count()));
    const Attempt attempt = Take(*m_lock, wait);
    if (attempt.outcome != Outcome::Taken) {
        const QString name = QDir::toNativeSeparators(folder);
        throw LockError(attempt, m_lock->fileName(),
                        {QStringLiteral("Папка расчетов %1 занята").arg(name),
                         QStringLiteral("Папка расчетов %1 недоступна").arg(name),
                         QStringLiteral("Нет права записи в папку расчетов %1").arg(name)},
                        wait);
    }
}

QuoteFolderLock::~QuoteFolderLock() = default;

QString QuoteFolderLock::LockFileName(const QString& folder) {
    return QDir(folder).filePath(kQuoteFolderLockName);
}

QString LockHostName() {
#ifdef Q_OS_WIN
    return qEnvironmentVariable("COMPUTERNAME");
#else
    return QSysInfo::machineHostName();
#endif
}

void WaitForSettingsLock(const QString& settingsFile, std::chrono::milliseconds wait) {
    QLockFile probe(settingsFile + QStringLiteral(".lock"));
    probe.setStaleLockTime(static_cast<int>(kLockStaleTime.count()));
    const Attempt attempt = Take(probe, wait);
    if (attempt.outcome == Outcome::Taken) {
        probe.unlock(); // QSettings takes it again for its write
        return;
    }
    throw LockError(
        attempt, probe.fileName(),
        {QStringLiteral("Файл настроек %1 не записан: он занят").arg(settingsFile),
         QStringLiteral("Файл настроек %1 не записан").arg(settingsFile),
         QStringLiteral("Файл настроек %1 не записан: нет права записи в его папку").arg(settingsFile)},
        wait);
}

} // namespace storage
