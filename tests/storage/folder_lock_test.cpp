// The locks several copies of the program take turns with: a lock left behind is taken over at once
// (or, when its owner cannot be asked, once it is old), a lock held is waited for a bounded time and
// then reported with its holder, and what cannot be a lock is reported instead of freezing the window.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "storage/folder_lock.h"
#include "storage/form_storage.h"
#ifndef Q_OS_WIN
#include "support/as_nobody.h"
#endif
#include "support/cases.h"
#include "support/files.h"

namespace {

using namespace std::chrono_literals;
using testsupport::PrintTo;
using testsupport::WriteAll;

// The process id of a process that has ended.
qint64 EndedProcessId() {
    QProcess process;
#ifdef Q_OS_WIN
    process.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit")});
#else
    process.start(QStringLiteral("true"), {});
#endif
    EXPECT_TRUE(process.waitForFinished(5000));
    return process.processId() != 0 ? process.processId() : 999999;
}

QByteArray LockBy(qint64 pid, const QString& host) {
    return QByteArray::number(pid) + "\nraschet\n" + host.toUtf8() + "\n";
}

void SetFileTime(const QString& name, int secondsFromNow) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << name.toStdString();
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow),
                                 QFileDevice::FileModificationTime));
}

// What stands where the lock file goes before the lock is asked for.
struct LockCase {
    const char* name;
    QByteArray (*content)(); // nullptr: a lock held by this very process
    int fileTime;            // seconds from now
    bool taken;              // within the short wait below
};

const LockCase kLocks[] = {
    {"EmptyAndOld", [] { return QByteArray(); }, -10, true},
    {"EmptyAndFresh", [] { return QByteArray(); }, 0, true},
    {"GarbageAndFresh", [] { return QByteArray("not a lock"); }, 0, true},
    {"OwnerEnded", [] { return LockBy(EndedProcessId(), storage::LockHostName()); }, 0, true},
    {"AnotherComputerFresh", [] { return LockBy(12345, QStringLiteral("elsewhere.invalid")); }, 0, false},
    {"AnotherComputerOld", [] { return LockBy(12345, QStringLiteral("elsewhere.invalid")); }, -60, true},
    // The other computer's clock runs ahead: its lock is no younger for that.
    {"AnotherComputerInTheFuture", [] { return LockBy(12345, QStringLiteral("elsewhere.invalid")); }, 3600,
     true},
    {"HeldByARunningProcess", nullptr, 0, false},
};

class LeftLock : public ::testing::TestWithParam<LockCase> {
  protected:
    // Puts the case's lock at `lockFile`, then runs `take`: true when it took the lock.
    void Check(const QString& lockFile, const std::function<void()>& take) {
        std::unique_ptr<QLockFile> held;
        if (GetParam().content == nullptr) {
            held = std::make_unique<QLockFile>(lockFile);
            ASSERT_TRUE(held->tryLock(0));
        } else {
            WriteAll(lockFile, GetParam().content());
        }
        if (GetParam().fileTime != 0)
            SetFileTime(lockFile, GetParam().fileTime);
        QElapsedTimer clock;
        clock.start();
        try {
            take();
            EXPECT_TRUE(GetParam().taken) << "a live lock was taken over";
        } catch (const storage::StorageError& e) {
            EXPECT_FALSE(GetParam().taken) << e.what();
            EXPECT_EQ(e.Fault(), storage::StorageFault::Busy);
            EXPECT_NE(std::string(e.what()).find("Повторите через несколько секунд"), std::string::npos)
                << e.what();
        }
        EXPECT_LT(clock.elapsed(), 2000);
    }
    QTemporaryDir dir;
};

TEST_P(LeftLock, OfTheQuoteFolder) {
    const QString lockFile = storage::QuoteFolderLock::LockFileName(dir.path());
    Check(lockFile, [&] {
        const storage::QuoteFolderLock lock(dir.path(), 1000ms);
        EXPECT_TRUE(QFile::exists(lockFile));
    });
}

TEST_P(LeftLock, OfTheSettingsFile) {
    const QString settings = dir.filePath(QStringLiteral("Brovalin.ini"));
    Check(settings + QStringLiteral(".lock"), [&] { storage::WaitForSettingsLock(settings, 1000ms); });
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftLock, ::testing::ValuesIn(kLocks), testsupport::CaseName{});

TEST(FolderLock, ABusyFolderNamesTheHolder) {
    QTemporaryDir dir;
    WriteAll(storage::QuoteFolderLock::LockFileName(dir.path()), LockBy(4242, QStringLiteral("kassa-2")));
    try {
        const storage::QuoteFolderLock lock(dir.path(), 200ms);
        ADD_FAILURE() << "taken";
    } catch (const storage::StorageError& e) {
        const std::string message = e.what();
        EXPECT_NE(
            message.find("Папка расчетов " + QDir::toNativeSeparators(dir.path()).toStdString() + " занята"),
            std::string::npos)
            << message;
        EXPECT_NE(message.find("процесс 4242, компьютер kassa-2"), std::string::npos) << message;
    }
}

// Two holders in turn: the second waits while the first holds the lock, and takes it once released.
TEST(FolderLock, TheSecondCopyWaitsForTheFirst) {
    QTemporaryDir dir;
    auto first = std::make_unique<storage::QuoteFolderLock>(dir.path());
#ifdef Q_OS_LINUX
    // The second copy finding the lock held reads who holds it: the lock file is opened.
    const int opened = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(opened, 0);
    ASSERT_GE(::inotify_add_watch(
                  opened, QFile::encodeName(storage::QuoteFolderLock::LockFileName(dir.path())).constData(),
                  IN_OPEN),
              0);
#endif
    std::atomic<bool> released{false};
    bool takenAfterTheRelease = false;
    std::string error;
    std::thread second([&] {
        try {
            const storage::QuoteFolderLock lock(dir.path());
            takenAfterTheRelease = released.load();
        } catch (const storage::StorageError& e) {
            error = e.what();
        }
    });
#ifdef Q_OS_LINUX
    pollfd event{opened, POLLIN, 0};
    const bool looked = ::poll(&event, 1, 10000) == 1;
    ::close(opened);
    EXPECT_TRUE(looked) << "the second copy did not find the lock held";
#endif
    released = true;
    first.reset();
    second.join();
    EXPECT_EQ(error, "");
    EXPECT_TRUE(takenAfterTheRelease) << "taken while the first copy held it";
}

// Something that can never be a lock in the lock file's place: reported within the wait, never a
// freeze (Qt alone waits for ever on a folder and hangs reading a FIFO).
struct BlockedCase {
    const char* name;
    bool (*make)(const QString& path);
};

const BlockedCase kBlocked[] = {
    {"Folder", [](const QString& path) { return QDir().mkpath(path + QStringLiteral("/inside")); }},
#ifndef Q_OS_WIN
    {"Fifo", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    {"DanglingLink", [](const QString& path) { return QFile::link(QStringLiteral("/nonexistent/x"), path); }},
#endif
};

class BlockedLock : public ::testing::TestWithParam<BlockedCase> {
  protected:
    void Check(const QString& lockFile, const std::function<void()>& take) {
        ASSERT_TRUE(GetParam().make(lockFile));
        QElapsedTimer clock;
        clock.start();
        try {
            take();
            ADD_FAILURE() << "taken";
        } catch (const storage::StorageError& e) {
            EXPECT_EQ(e.Fault(), storage::StorageFault::Busy);
            EXPECT_NE(std::string(e.what()).find(lockFile.toStdString()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Удалите его"), std::string::npos) << e.what();
        }
        EXPECT_LT(clock.elapsed(), 5000) << "the default wait is a few seconds";
        EXPECT_TRUE(QFileInfo(lockFile).isSymLink() || QFileInfo::exists(lockFile)) << "removed";
    }
    QTemporaryDir dir;
};

TEST_P(BlockedLock, OfTheQuoteFolderIsReported) {
    Check(storage::QuoteFolderLock::LockFileName(dir.path()),
          [&] { const storage::QuoteFolderLock lock(dir.path()); });
}

TEST_P(BlockedLock, OfTheSettingsFileIsReported) {
    const QString settings = dir.filePath(QStringLiteral("Brovalin.ini"));
    Check(settings + QStringLiteral(".lock"), [&] { storage::WaitForSettingsLock(settings); });
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockedLock, ::testing::ValuesIn(kBlocked), testsupport::CaseName{});

#ifndef Q_OS_WIN
// Unix file permissions (Wine runs the Windows tests as this machine's root, whom they do not stop).
TEST(FolderLock, AFolderThatTakesNoLockFileIsInaccessible) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::OpenFolderForReading(dir.path())); // writable by its owner only
    const int result = testsupport::RunAsOrdinaryUser([&] {
        try {
            const storage::QuoteFolderLock lock(dir.path(), 200ms);
            return 1;
        } catch (const storage::StorageError& e) {
            return e.Fault() == storage::StorageFault::Inaccessible &&
                           std::string(e.what()).find("Нет права записи в папку расчетов") !=
                               std::string::npos
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(result, 0) << "1: taken, 2: not reported as a folder without rights";
}
#endif

} // namespace
