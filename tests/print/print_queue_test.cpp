// Printing through a real print server: each test starts a CUPS server of its own (configuration, spool
// and log in a temporary folder, a socket of its own, the program pointed at it through CUPS_SERVER;
// the machine's own print system is not touched), with a queue that writes the PDF it is sent to a
// file. The queue's printer is described by a PPD of the test's choosing: its papers and default paper,
// its resolution and the margins it cannot print in. The page goes through the preview's print command
// and its print dialog as a user prints it, and is compared word by word with the PDF of
// raschet-sheet --pdf. Skipped when the print server is not installed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <cups/cups.h>

#include "model/main_form_model.h"
#include "print/fprint_form.h"
#include "print/materials_page.h"
#include "print/page_renderer.h"
#include "print/preview_control.h"
#include "print/print_queue.h"
#include "storage/form_storage.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/poppler.h"
#include "support/programs.h"
#include "support/sheet_tool.h"

namespace {

using testsupport::FindProgram;

using testsupport::PrintTo;

constexpr const char* kQueue = "RaschetFile";

// The printer a queue's PPD describes: its papers (A4 and Letter, or one of them), the one it starts
// with, its resolution, and the margins it cannot print in (points, left, bottom, right, top, as a PPD
// gives them).
struct PrinterModel {
    bool a4 = true;
    bool letter = false;
    const char* defaultPaper = "A4";
    const char* resolution = "72dpi";
    int margins[4] = {0, 0, 0, 0};
};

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
    // `extraConfig` goes into the server's configuration; the queue's printer is `printer`.
    bool Start(QString* why, const QByteArray& extraConfig = {}, const PrinterModel& printer = {}) {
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
        written =
            written && WriteFile(root + QStringLiteral("/file.ppd"), PpdText(filter.toLocal8Bit(), printer));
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

    // The queue's jobs as the server tells them, those that have ended among them, and those printed.
    struct Jobs {
        int all = -1; // -1: the server did not answer
        int ended = 0;
        int printed = 0;
    };
    Jobs QueueJobs() const {
        cups_job_t* jobs = nullptr;
        Jobs counted;
        counted.all = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < counted.all; ++i) {
            counted.ended += jobs[i].state >= IPP_JSTATE_CANCELED ? 1 : 0;
            counted.printed += jobs[i].state == IPP_JSTATE_COMPLETED ? 1 : 0;
        }
        cupsFreeJobs(counted.all, jobs);
        return counted;
    }

    QString Output() const { return m_output; }
    QString Log() const {
        QFile file(m_dir.path() + QStringLiteral("/log/error_log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

  private:
    static QByteArray PpdText(const QByteArray& filter, const PrinterModel& printer) {
        struct Paper {
            const char* name;
            int width;
            int height;
        };
        std::vector<Paper> papers;
        if (printer.a4)
            papers.push_back({"A4", 595, 842});
        if (printer.letter)
            papers.push_back({"Letter", 612, 792});
        const QByteArray paper = printer.defaultPaper;
        QByteArray sizes;
        QByteArray areas;
        QByteArray dimensions;
        for (const Paper& p : papers) {
            const QByteArray name = p.name;
            const QByteArray w = QByteArray::number(p.width);
            const QByteArray h = QByteArray::number(p.height);
            sizes +=
                "*PageSize " + name + "/" + name + ": \"<</PageSize[" + w + " " + h + "]>>setpagedevice\"\n";
            areas += "*ImageableArea " + name + ": \"" + QByteArray::number(printer.margins[0]) + " " +
                     QByteArray::number(printer.margins[1]) + " " +
                     QByteArray::number(p.width - printer.margins[2]) + " " +
                     QByteArray::number(p.height - printer.margins[3]) + "\"\n";
            dimensions += "*PaperDimension " + name + ": \"" + w + " " + h + "\"\n";
        }
        const QByteArray resolution = printer.resolution;
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: "
               "English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"RASCHET.PPD\"\n*Manufacturer: \"Raschet\"\n"
               "*Product: \"(File)\"\n*ModelName: \"Raschet File\"\n*ShortNickName: \"Raschet File\"\n"
               "*NickName: \"Raschet File\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 " +
               filter + "\"\n*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n" +
               "*DefaultPageSize: " + paper + "\n" + sizes + "*CloseUI: *PageSize\n" +
               "*DefaultImageableArea: " + paper + "\n" + areas + "*DefaultPaperDimension: " + paper + "\n" +
               dimensions + "*OpenUI *Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n" +
               "*DefaultResolution: " + resolution + "\n*Resolution " + resolution + ": \"<</HWResolution[" +
               resolution.chopped(3) + " " + resolution.chopped(3) +
               "]>>setpagedevice\"\n*CloseUI: *Resolution\n";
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
        ASSERT_TRUE(m_server.Start(&why, ExtraConfig(), Printer())) << why.toStdString();
        m_preview.SetPages(print::BuildMaterialsPages({}, ','));
    }

    virtual QByteArray ExtraConfig() const { return {}; }
    virtual PrinterModel Printer() const { return {}; }

    // Prints through the preview's print command: the print dialog is confirmed as it comes (the
    // server's default queue) or after `choose` has set it up, and a message box, if one comes, is
    // noted and closed.
    void Print(const std::function<void(QPrintDialog*)>& choose = {}) { Print(m_preview, choose); }
    void Print(print::PreviewControl& preview, const std::function<void(QPrintDialog*)>& choose) {
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [this, &choose] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                m_printer = dialog->printer()->printerName();
                if (choose)
                    choose(dialog);
                dialog->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                m_message = box->text();
                box->close();
            }
        });
        answer.start();
        preview.Print();
    }

    // Waits until the server tells that every job it took for the queue has ended (none, when it took
    // none), and says whether none of them was printed and nothing came out.
    ::testing::AssertionResult NothingPrinted() {
        PrivateCupsServer::Jobs jobs;
        if (!QTest::qWaitFor(
                [&] {
                    jobs = m_server.QueueJobs();
                    return jobs.all >= 0 && jobs.ended == jobs.all;
                },
                20000))
            return ::testing::AssertionFailure() << "the queue's jobs did not end (" << jobs.all << " jobs, "
                                                 << jobs.ended << " ended): " << m_server.Log().toStdString();
        if (jobs.printed != 0 || QFile::exists(m_server.Output()))
            return ::testing::AssertionFailure() << jobs.printed << " of " << jobs.all << " jobs printed";
        return ::testing::AssertionSuccess();
    }

    // Waits until `file` has been written and the queue holds no job.
    bool WaitForOutput(const QString& file) {
        return QTest::qWaitFor(
            [this, &file] { return QFileInfo(file).size() > 0 && m_server.PendingJobs().isEmpty(); }, 20000);
    }

    PrivateCupsServer m_server;
    print::PreviewControl m_preview;
    QString m_printer;
    QString m_message;
};

// A car's materials page printed from the preview, through the print dialog as it comes, on printers of
// other resolutions and margins than a PDF file's and with other default papers, or into a PDF file
// while such a printer is installed: every word stands where raschet-sheet --pdf puts it, within a
// point, on an A4 page; on a printer without A4, on its paper scaled and centred, and the user is told.
struct PageCase {
    const char* name;
    PrinterModel printer;
    bool toFile;        // «Печать в файл (PDF)» chosen in the dialog
    const char* chosen; // a paper chosen in the printer's properties (which show A4 when opened)
    QSizeF paper;       // of the page that comes out, in points
    const char* told;   // in the message after printing; none when empty
};

class PrintedPage : public PrintQueue, public ::testing::WithParamInterface<PageCase> {
  protected:
    PrinterModel Printer() const override { return GetParam().printer; }
};

TEST_P(PrintedPage, StandsWhereRaschetSheetPutsIt) {
    const PageCase& c = GetParam();
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("car.ini"));
    testsupport::WriteAll(settings, "[General]\nEdRoofL.Text=1500\nEdRoofW.Text=1200\n"
                                    "CbRoofVibro.Text=КД plus 2\nCbFloorVibro.Text=КД plus 3\n"
                                    "EdFloorL.Text=3000\nEdFloorW.Text=1500\nSpNumDoors.Value=4\n"
                                    "CbDoorNoise.Text=ГВ 10\nChSeal.Checked=true\n"
                                    "StStorePrice.Caption=\"0:0;100:0;0:0;0:0;0:0;0:0;0:0;0:0;0:33;\"\n");
    const QString reference = dir.filePath(QStringLiteral("sheet.pdf"));
    const testsupport::SheetRun sheet = testsupport::RunSheet(
        {QStringLiteral("--settings"), settings, QStringLiteral("--pdf"), reference}, dir.path());
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;

    // The same settings as the window opens them, with the command's decimal point, in the preview as
    // the print button shows it; printed from there.
    model::MainFormModel model('.');
    model.RestoreStoredValues(storage::FormStorage(settings).Restore());
    model.FinishOpening();
    TFPrintForm form;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    QString shownPaper;
    const std::function<void(QPrintDialog*)> choose = [&](QPrintDialog* dialog) {
        if (c.chosen != nullptr) {
            testsupport::ModalAnswer answer([&](QWidget* properties) {
                auto* sizes = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                ASSERT_NE(sizes, nullptr) << properties->metaObject()->className();
                shownPaper = sizes->currentText();
                sizes->setCurrentIndex(sizes->findText(QString::fromLatin1(c.chosen)));
                static_cast<QDialog*>(properties)->accept();
            });
            auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
            ASSERT_NE(properties, nullptr);
            properties->click();
            EXPECT_TRUE(answer.Answered());
            EXPECT_EQ(shownPaper, QStringLiteral("A4")) << "the properties open on A4";
        }
        if (!c.toFile)
            return;
        // The last entry of the printer list is the PDF file; its name is typed into the dialog.
        for (QComboBox* list : dialog->findChildren<QComboBox*>())
            if (list->count() > 0 && list->itemText(list->count() - 1).contains(QStringLiteral("PDF")))
                list->setCurrentIndex(list->count() - 1);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(file);
    };
    QTimer::singleShot(0, &form, [&] {
        Print(*form.frPreview(), choose);
        form.close();
    });
    print::PreviewMaterialsPage(model, form);
    EXPECT_EQ(m_printer, QString::fromLatin1(kQueue)) << "the dialog starts on the default queue";
    const QString output = c.toFile ? file : m_server.Output();
    ASSERT_TRUE(WaitForOutput(output)) << m_server.Log().toStdString();
    if (c.toFile) {
        EXPECT_FALSE(QFile::exists(m_server.Output())) << "nothing went to the queue";
    }
    if (*c.told == '\0') {
        EXPECT_TRUE(m_message.isEmpty()) << m_message.toStdString();
    } else {
        EXPECT_TRUE(m_message.contains(QString::fromUtf8(c.told))) << m_message.toStdString();
    }

    QSizeF paper;
    const std::vector<testsupport::PdfWord> expected = testsupport::PdfWords(reference);
    const std::vector<testsupport::PdfWord> words = testsupport::PdfWords(output, &paper);
    EXPECT_NEAR(paper.width(), c.paper.width(), 0.5);
    EXPECT_NEAR(paper.height(), c.paper.height(), 0.5);
    const print::PaperPlacement placement = print::PlaceOnPaper(paper);
    ASSERT_EQ(words.size(), expected.size());
    ASSERT_GT(words.size(), 90u) << "the title, the captions, 18 rows and the totals";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QString what = expected[i].text;
        ASSERT_EQ(words[i].text, what) << i;
        EXPECT_NEAR(words[i].xMin, placement.offset.x() + expected[i].xMin * placement.scale, 1.0)
            << what.toStdString();
        EXPECT_NEAR(words[i].yMin, placement.offset.y() + expected[i].yMin * placement.scale, 1.0)
            << what.toStdString();
        EXPECT_NEAR(words[i].xMax, placement.offset.x() + expected[i].xMax * placement.scale, 1.0)
            << what.toStdString();
        EXPECT_NEAR(words[i].yMax, placement.offset.y() + expected[i].yMax * placement.scale, 1.0)
            << what.toStdString();
    }
}

// Printers of a driver's kind: a resolution above a PDF's 72 dpi and margins it cannot print in.
constexpr PrinterModel kA4Printer{true, false, "A4", "300dpi", {18, 36, 18, 30}};
constexpr PrinterModel kLetterFirstPrinter{true, true, "Letter", "600dpi", {12, 12, 12, 12}};
constexpr PrinterModel kLetterPrinter{false, true, "Letter", "300dpi", {18, 36, 18, 36}};
const QSizeF kA4Points(595.28, 841.89);

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintedPage,
    ::testing::Values(
        PageCase{"A4At300Dpi", kA4Printer, false, nullptr, kA4Points, ""},
        PageCase{"IntoAPdfFileWithThatPrinterInstalled", kA4Printer, true, nullptr, kA4Points, ""},
        PageCase{"LetterFirstWithA4Offered", kLetterFirstPrinter, false, nullptr, kA4Points, ""},
        PageCase{"A4ConfirmedInThePrintersProperties", kLetterFirstPrinter, false, "A4", kA4Points, ""},
        PageCase{"LetterChosenInThePrintersProperties", kLetterFirstPrinter, false, "Letter",
                 QSizeF(612, 792),
                 "выбрана бумага Letter: страница уменьшена до 94 % и напечатана посередине"},
        PageCase{"LetterOnly", kLetterPrinter, false, nullptr, QSizeF(612, 792),
                 "выбрана бумага Letter: страница уменьшена до 94 % и напечатана посередине"}),
    testsupport::CaseName{});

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
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintQueue, APausedQueueKeepsTheJobUntilItGoesOnAndTheUserIsTold) {
    ASSERT_TRUE(m_server.Admin(QStringLiteral("cupsdisable"), {QString::fromLatin1(kQueue)}));
    EXPECT_TRUE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
    EXPECT_FALSE(print::QueueHold(QString::fromLatin1(kQueue)).isEmpty());
    Print();
    // A message, not an error: the job was taken.
    EXPECT_EQ(m_message,
              QStringLiteral("Очередь печати RaschetFile приостановлена: задание ждёт в ней и будет "
                             "напечатано, когда очередь возобновят."));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.PendingJobs().isEmpty(); }, 10000))
        << "the job is held";
    EXPECT_FALSE(QFile::exists(m_server.Output()));
    ASSERT_TRUE(m_server.Admin(QStringLiteral("cupsenable"), {QString::fromLatin1(kQueue)}));
    EXPECT_TRUE(print::QueueHold(QString::fromLatin1(kQueue)).isEmpty());
    EXPECT_TRUE(WaitForOutput(m_server.Output())) << m_server.Log().toStdString();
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
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintQueue, AQueueTheServerDoesNotKnowIsNoRefusal) {
    EXPECT_TRUE(print::QueueRefusal(QStringLiteral("NoSuchQueue")).isEmpty());
    EXPECT_TRUE(print::QueueHold(QStringLiteral("NoSuchQueue")).isEmpty());
    EXPECT_TRUE(print::QueueRefusal(QString::fromLatin1(kQueue)).isEmpty());
    EXPECT_TRUE(print::QueueHold(QString::fromLatin1(kQueue)).isEmpty());
}

} // namespace
