// Printing through a real print server: each test starts a CUPS server of its own (configuration, spool
// and log in a temporary folder, a socket of its own, the program pointed at it through CUPS_SERVER;
// the machine's own print system is not touched), with a queue that writes what it is sent to a file.
// The page goes through the preview's print command and its print dialog as a user prints it. Skipped
// when the print server is not installed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include "print/preview_control.h"
#include "print/print_queue.h"
#include "print/specification_page.h"
#include "support/programs.h"

namespace {

using testsupport::FindProgram;

constexpr const char* kQueue = "RaschetFile";

bool WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A CUPS server in a temporary folder, listening on a socket there, with one queue that copies the
// PDF it is sent into a file (the file device, behind a pass-through filter).
class PrivateCupsServer {
  public:
    ~PrivateCupsServer() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(3000);
            }
        }
    }

    // False with the reason when the server could not be started.
    // `extraConfig` goes into the server's configuration.
    bool Start(QString* why, const QByteArray& extraConfig = {}) {
        const QString cupsd = FindProgram(QStringLiteral("cupsd"));
        if (!m_dir.isValid() || cupsd.isEmpty()) {
            *why = QStringLiteral("no cupsd");
            return false;
        }
        const QString root = m_dir.path();
        // The jobs' filters run as the print system's own user: it must reach the filter and the output.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        for (const char* folder : {"spool/tmp", "log", "cache", "state", "ssl", "out"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
        QFile::setPermissions(root + QStringLiteral("/out"), QFileDevice::Permissions(0x7777));
        m_socket = root + QStringLiteral("/cups.sock");
        m_output = root + QStringLiteral("/out/page.pdf");
        const QByteArray r = root.toLocal8Bit();
        bool written =
            WriteFile(root + QStringLiteral("/cupsd.conf"),
                      "Listen " + m_socket.toLocal8Bit() +
                          "\nLogLevel info\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n"
                          "DefaultAuthType None\nDefaultEncryption Never\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                          "</Policy>\n" +
                          extraConfig);
        written =
            written && WriteFile(root + QStringLiteral("/cups-files.conf"),
                                 "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r +
                                     "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " + r +
                                     "/state\nServerKeychain " + r + "/ssl\nErrorLog " + r +
                                     "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                                     "/log/page_log\nPrintcap " + r + "/printcap\nFileDevice Yes\n");
        const QString filter = root + QStringLiteral("/passthrough");
        written = written && WriteFile(filter, "#!/bin/sh\nexec cat \"${6:--}\"\n") &&
                  QFile::setPermissions(filter, QFileDevice::Permissions(0x7555));
        written = written && WriteFile(root + QStringLiteral("/file.ppd"), PpdText(filter.toLocal8Bit()));
        if (!written) {
            *why = QStringLiteral("cannot write the configuration");
            return false;
        }
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(cupsd,
                       {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                        QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_daemon.waitForStarted(5000)) {
            *why = QStringLiteral("cupsd did not start");
            return false;
        }
        const bool ended = QTest::qWaitFor(
            [this] { return QFile::exists(m_socket) || m_daemon.state() != QProcess::Running; }, 15000);
        if (!ended || !QFile::exists(m_socket)) {
            *why = QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(m_daemon.readAll()) +
                   Log();
            return false;
        }
        // This program and the tools it runs use this server only.
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsSetServer(m_socket.toLocal8Bit().constData());
        return Admin(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
                      QStringLiteral("-v"), QStringLiteral("file://") + m_output, QStringLiteral("-P"),
                      root + QStringLiteral("/file.ppd")},
                     why) &&
               Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QString::fromLatin1(kQueue)}, why);
    }

    // Runs one of the print system's tools against this server.
    bool Admin(const QString& tool, const QStringList& arguments, QString* why = nullptr) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(FindProgram(tool), arguments);
        const bool ok = process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
                        process.exitCode() == 0;
        m_lastOutput = QString::fromLocal8Bit(process.readAll());
        if (!ok && why != nullptr)
            *why = tool + QStringLiteral(" failed: ") + m_lastOutput;
        return ok;
    }
    QString LastOutput() const { return m_lastOutput; }

    // The jobs the queue still holds.
    QString PendingJobs() {
        Admin(QStringLiteral("lpstat"), {QStringLiteral("-o"), QString::fromLatin1(kQueue)});
        return m_lastOutput.trimmed();
    }

    QString Output() const { return m_output; }
    QString Log() const {
        QFile file(m_dir.path() + QStringLiteral("/log/error_log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

  private:
    static QByteArray PpdText(const QByteArray& filter) {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: "
               "English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"RASCHET.PPD\"\n*Manufacturer: \"Raschet\"\n"
               "*Product: \"(File)\"\n*ModelName: \"Raschet File\"\n*ShortNickName: \"Raschet File\"\n"
               "*NickName: \"Raschet File\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 " +
               filter +
               "\"\n*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: "
               "A4\n"
               "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
               "*PaperDimension A4: \"595 842\"\n";
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_socket;
    QString m_output;
    QString m_lastOutput;
};

class PrintQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        if (FindProgram(QStringLiteral("cupsd")).isEmpty() ||
            FindProgram(QStringLiteral("lpadmin")).isEmpty())
            GTEST_SKIP() << "the print server (cupsd, lpadmin) is not installed";
        ASSERT_TRUE(m_server.Start(&why, ExtraConfig())) << why.toStdString();
        m_preview.SetPages(print::BuildSpecificationPages({}, ','));
    }

    virtual QByteArray ExtraConfig() const { return {}; }

    // Prints through the preview's print command: the print dialog is confirmed as it comes (the
    // server's default queue), and a message box, if one comes, is noted and closed.
    void Print() {
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                m_printer = dialog->printer()->printerName();
                dialog->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_message = box->text();
                box->close();
            }
        });
        answer.start();
        m_preview.Print();
    }

    PrivateCupsServer m_server;
    print::PreviewControl m_preview;
    QString m_printer;
    QString m_message;
};

TEST_F(PrintQueue, ThePageArrivesAsItWasPrinted) {
    ASSERT_TRUE(m_preview.PrintAction()->isEnabled()) << "the queue is installed";
    Print();
    EXPECT_EQ(m_printer, QString::fromLatin1(kQueue));
    EXPECT_TRUE(m_message.isEmpty()) << m_message.toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return QFileInfo(m_server.Output()).size() > 0 && m_server.PendingJobs().isEmpty(); },
        20000))
        << m_server.Log().toStdString();
    QFile output(m_server.Output());
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_TRUE(output.read(5) == "%PDF-") << "the page goes to the queue as a PDF document";
    output.close();
    // The page's own text, as the printer gets it.
    const QString pdftotext = FindProgram(QStringLiteral("pdftotext"));
    if (!pdftotext.isEmpty()) {
        QProcess text;
        text.start(pdftotext,
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), m_server.Output(), QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(15000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        EXPECT_TRUE(page.contains(print::TitleText())) << page.toStdString();
    }
}

TEST_F(PrintQueue, AQueueThatRefusesJobsIsReportedAndNothingIsPrinted) {
    ASSERT_TRUE(m_server.Admin(
        QStringLiteral("cupsreject"),
        {QStringLiteral("-r"), QStringLiteral("closed for the test"), QString::fromLatin1(kQueue)}));
    EXPECT_FALSE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
    Print();
    EXPECT_TRUE(
        m_message.startsWith(QStringLiteral("Не удалось напечатать страницы на принтере RaschetFile.")))
        << m_message.toStdString();
    EXPECT_TRUE(m_message.contains(QStringLiteral("не принимает задания"))) << m_message.toStdString();
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(m_server.Output()));
}

TEST_F(PrintQueue, APausedQueueKeepsTheJobUntilItGoesOn) {
    ASSERT_TRUE(m_server.Admin(QStringLiteral("cupsdisable"), {QString::fromLatin1(kQueue)}));
    EXPECT_TRUE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
    Print();
    EXPECT_TRUE(m_message.isEmpty()) << m_message.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.PendingJobs().isEmpty(); }, 10000))
        << "the job is held";
    EXPECT_FALSE(QFile::exists(m_server.Output()));
    ASSERT_TRUE(m_server.Admin(QStringLiteral("cupsenable"), {QString::fromLatin1(kQueue)}));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return QFileInfo(m_server.Output()).size() > 0 && m_server.PendingJobs().isEmpty(); },
        20000))
        << m_server.Log().toStdString();
}

// A server that takes no request larger than 8 kilobytes (the page is larger): the queue accepts jobs, but
// the page is refused when it is sent, which Qt does not tell.
class PrintQueueOfASmallServer : public PrintQueue {
  protected:
    QByteArray ExtraConfig() const override { return "MaxRequestSize 8k\n"; }
};

TEST_F(PrintQueueOfASmallServer, AJobTheServerRefusesIsReported) {
    EXPECT_TRUE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
    Print();
    EXPECT_TRUE(
        m_message.startsWith(QStringLiteral("Не удалось напечатать страницы на принтере RaschetFile.")))
        << m_message.toStdString();
    EXPECT_TRUE(m_message.contains(QStringLiteral("Сервер печати не принял задание")))
        << m_message.toStdString();
    QTest::qWait(500);
    EXPECT_FALSE(QFile::exists(m_server.Output()));
}

TEST_F(PrintQueue, AQueueTheServerDoesNotKnowIsNoRefusal) {
    EXPECT_TRUE(print::QueueRefusal(QStringLiteral("NoSuchQueue")).isEmpty());
    EXPECT_TRUE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
}

} // namespace
