// The book's folder on a real network file system: an sshfs mount (FUSE) of a folder of this machine,
// served by an sshd the test starts on the loopback address. Two seats save into the book at once, one
// through the share and one on the folder itself: every quote gets a number of its own and a file, and
// each seat's book lists the other's quotes when it looks again (as on an activation). Skipped, saying
// why, where sshd, sshfs or FUSE cannot run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <set>

#include "quotes/quote_index.h"
#include "storage/folder_lock.h"
#include "storage/quote_file.h"
#include "support/files.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX

// A port of the loopback address that nothing listens on now.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// Whether something listens on `port` of the loopback address, waiting for it up to `ms`.
bool Listening(int port, int ms) {
    QElapsedTimer clock;
    clock.start();
    do {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<quint16>(port));
        const bool connected =
            s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (s >= 0)
            ::close(s);
        if (connected)
            return true;
        QThread::msleep(50);
    } while (clock.elapsed() < ms);
    return false;
}

// Runs `program` to its end; its output, or why it failed.
bool RunToEnd(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (output != nullptr)
        *output = QString::fromUtf8(process.readAll());
    return ok;
}

class NetworkShare : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString sshd =
            QStandardPaths::findExecutable(QStringLiteral("sshd"), {QStringLiteral("/usr/sbin")});
        const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
        const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (sshd.isEmpty() || sshfs.isEmpty() || keygen.isEmpty() || (::geteuid() == 0 && setpriv.isEmpty()))
            GTEST_SKIP() << "no sshd, sshfs or ssh-keygen here (packages openssh-server, sshfs)";
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0)
            GTEST_SKIP() << "FUSE cannot be used here (/dev/fuse)";
        ::close(fuse);
        ASSERT_TRUE(m_root.isValid());
        const QString ssh = Path("ssh");
        ASSERT_TRUE(QDir().mkpath(ssh));
        ASSERT_TRUE(QDir().mkpath(Served()));
        ASSERT_TRUE(QDir().mkpath(Mounted()));
        QString output;
        for (const char* key : {"host", "user"})
            ASSERT_TRUE(RunToEnd(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", ssh + "/" + key}, &output))
                << output.toStdString();
        QFile::copy(ssh + "/user.pub", ssh + "/authorized_keys");
        const int port = FreePort();
        ASSERT_GT(port, 0);
        // An sshd of the test's own, for the one user it runs as; its PAM session (which the user
        // needs to be let in at all) may fail to write the message of the day, as an ordinary user.
        testsupport::WriteAll(ssh + "/sshd_config", QStringLiteral("Port %1\n"
                                                                   "ListenAddress 127.0.0.1\n"
                                                                   "HostKey %2/host\n"
                                                                   "AuthorizedKeysFile %2/authorized_keys\n"
                                                                   "PidFile %2/sshd.pid\n"
                                                                   "StrictModes no\n"
                                                                   "UsePAM yes\n"
                                                                   "PrintMotd no\n"
                                                                   "PasswordAuthentication no\n"
                                                                   "KbdInteractiveAuthentication no\n"
                                                                   "Subsystem sftp internal-sftp\n")
                                                        .arg(port)
                                                        .arg(ssh)
                                                        .toUtf8());
        QString user = qEnvironmentVariable("USER", QStringLiteral("root"));
        QStringList sshdCommand{sshd, "-D", "-e", "-f", ssh + "/sshd_config"};
        if (::geteuid() == 0) {
            // As root sshd needs a folder of the system for its separated privileges; as an ordinary
            // user it runs as the regression tests of OpenSSH run it, and serves that user alone. The
            // seats run as that user too, as a workshop's seats share a folder as one user.
            user = QStringLiteral("nobody");
            m_asUser = QStringList{setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
            for (const QString& path : {m_root.path(), ssh})
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
            ASSERT_EQ(::chown(QFile::encodeName(Served()).constData(), 65534, 65534), 0);
            QDir files(ssh);
            for (const QString& name : files.entryList(QDir::Files))
                ASSERT_EQ(::chown(QFile::encodeName(files.filePath(name)).constData(), 65534, 65534), 0);
        }
        sshdCommand = m_asUser + sshdCommand;
        m_sshd.setProcessChannelMode(QProcess::MergedChannels);
        m_sshd.start(sshdCommand.takeFirst(), sshdCommand);
        ASSERT_TRUE(m_sshd.waitForStarted(10000));
        if (!Listening(port, 10000))
            GTEST_SKIP() << "sshd does not run here: " << m_sshd.readAll().toStdString();
        testsupport::WriteAll(ssh + "/known_hosts", {});
        // As a workshop mounts the share: without the directory cache, which would hide another seat's
        // files for its 20 s (and open to the seats' user when mounted by root).
        const QStringList mount{
            QStringLiteral("-p"),
            QString::number(port),
            QStringLiteral("-o"),
            QStringLiteral("IdentityFile=%1/user,IdentitiesOnly=yes,BatchMode=yes,"
                           "StrictHostKeyChecking=no,UserKnownHostsFile=%1/known_hosts,"
                           "dir_cache=no%2")
                .arg(ssh, m_asUser.isEmpty() ? QString() : QStringLiteral(",allow_other")),
            user + QStringLiteral("@127.0.0.1:") + Served(),
            Mounted()};
        if (!RunToEnd(sshfs, mount, &output))
            GTEST_SKIP() << "sshfs cannot mount here: " << output.toStdString();
        m_mounted = true;
    }

    void TearDown() override {
        if (m_mounted) {
            const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
            if (fusermount.isEmpty() || !RunToEnd(fusermount, {QStringLiteral("-u"), Mounted()}))
                ::umount2(QFile::encodeName(Mounted()).constData(), MNT_DETACH);
        }
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            if (!m_sshd.waitForFinished(5000))
                m_sshd.kill();
        }
    }

    QString Path(const QString& name) const { return m_root.filePath(name); }
    QString Served() const { return Path(QStringLiteral("served")); }
    QString Mounted() const { return Path(QStringLiteral("mounted")); }

    // A seat saving `count` new quotes into `folder`, as a copy of the program of its own.
    void StartSeat(QProcess& seat, const QString& folder, int count) const {
        QStringList command = m_asUser + QStringList{QStringLiteral(QUOTE_SAVER), folder,
                                                     QString::number(count), QStringLiteral("2026")};
        seat.start(command.takeFirst(), command);
    }
    static QStringList NumbersOf(QProcess& seat) {
        EXPECT_TRUE(seat.waitForFinished(300000));
        EXPECT_EQ(seat.exitCode(), 0) << seat.readAllStandardError().toStdString();
        return QString::fromUtf8(seat.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_root;
    QProcess m_sshd;
    QStringList m_asUser; // what runs a program as the share's user (none: as this one)
    bool m_mounted = false;
};

TEST_F(NetworkShare, TwoSeatsSavingAtOnceThroughItAndBesideItLoseNothingAndSeeEachOther) {
    // A lock just written looks empty through the share for a moment: it is not taken over as left
    // behind as soon as on a local disk.
    EXPECT_TRUE(storage::OnNetworkShare(Mounted()));
    EXPECT_FALSE(storage::OnNetworkShare(Served()));
    const QString throughShare = Mounted() + QStringLiteral("/Расчёты");
    const QString onFolder = Served() + QStringLiteral("/Расчёты");
    constexpr int kEach = 25;
    QProcess seats[2];
    StartSeat(seats[0], throughShare, kEach);
    StartSeat(seats[1], onFolder, kEach);
    const QStringList numbers = NumbersOf(seats[0]) + NumbersOf(seats[1]);
    ASSERT_EQ(numbers.size(), 2 * kEach);
    const std::set<QString> distinct(numbers.cbegin(), numbers.cend());
    EXPECT_EQ(distinct.size(), std::size_t(2 * kEach)) << "a number was given twice";
    EXPECT_EQ(*distinct.rbegin(), storage::QuoteNumberText({2026, 2 * kEach}));
    std::set<QString> inFiles;
    for (const QString& file : storage::QuoteFiles(onFolder))
        inFiles.insert(storage::ReadQuote(file).header.number);
    EXPECT_EQ(inFiles, distinct) << "a quote was lost or overwritten";

    // The book of the seat on the share lists them all, and another seat's quote when it looks again.
    quotes::QuoteIndex book(throughShare);
    book.Refresh();
    book.WaitUntilRead();
    EXPECT_EQ(book.Entries().size(), std::size_t(2 * kEach));
    QProcess later;
    StartSeat(later, onFolder, 1);
    const QStringList laterNumber = NumbersOf(later);
    ASSERT_EQ(laterNumber.size(), 1);
    const auto listed = [&book](const QString& number) {
        for (const quotes::QuoteEntry& entry : book.Entries())
            if (entry.Number() == number)
                return entry.Trusted();
        return false;
    };
    // The share's client may keep the folder's times for a second (FUSE's attribute cache).
    QElapsedTimer clock;
    clock.start();
    while (!listed(laterNumber.front()) && clock.elapsed() < 10000) {
        QThread::msleep(200);
        book.Refresh(); // the activation's look
        book.WaitUntilRead();
    }
    EXPECT_TRUE(listed(laterNumber.front())) << "the other seat's quote is not seen";

    // And the seat on the folder sees what this one saves through the share.
    const storage::SavedQuote mine = storage::SaveNewQuote(throughShare,
                                                           {[] {
                                                                storage::QuoteHeader header;
                                                                header.customer = QStringLiteral("Сидоров");
                                                                header.car = QStringLiteral("Нива");
                                                                return header;
                                                            }(),
                                                            {{"EdRoofL.Text", "1500"}}},
                                                           QDate(2026, 6, 2));
    EXPECT_EQ(mine.header.number, storage::QuoteNumberText({2026, 2 * kEach + 2}));
    quotes::QuoteIndex other(onFolder);
    other.Refresh();
    other.WaitUntilRead();
    EXPECT_EQ(other.Entries().size(), std::size_t(2 * kEach + 2));
}

#else

TEST(NetworkShare, TwoSeatsSavingAtOnceThroughItAndBesideItLoseNothingAndSeeEachOther) {
    GTEST_SKIP() << "sshfs is tried on Linux only";
}

#endif

} // namespace
