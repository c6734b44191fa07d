// The program on real desktops: an X server with a window manager (Xvfb and openbox), Wayland (weston,
// headless) and X clients under weston's own window manager (XWayland), each on a 1024 x 768 screen.
// Each test starts the desktop in a temporary folder of its own, then runs the session on it, the helper
// program desktop_session (tests/shell/helpers): the program starts, opens and closes the calculation
// window three times with the preview and a message window over it, and ends with exit code 0 when the
// start window is closed (or, given a quote, starts with it as the file manager opens one); the session
// checks every window's place. A desktop whose programs are not installed is skipped.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

#include "print/fprint_form.h"
#include "shell/begin_form.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "support/config_dir.h"
#include "support/programs.h"
#include "widgets/mes_form.h"
#include "widgets/picture_button.h"

namespace {

using testsupport::FindProgram;

// With a file named in it, the session starts the program as the file manager opens that quote.
constexpr const char* kQuoteVariable = "RASCHET_DESKTOP_QUOTE";
constexpr const char* kSessionOk = "SESSION OK";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

// --- the desktops, started by the tests ------------------------------------------------------------

// A program of the desktop, ended (and waited for) with the test.
class Background {
  public:
    ~Background() { Stop(); }
    bool Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& log) {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(log);
        m_process.setStandardErrorFile(log, QIODevice::Append);
        m_process.start(program, arguments);
        return m_process.waitForStarted(5000);
    }
    bool Running() const { return m_process.state() == QProcess::Running; }
    void Stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

  private:
    QProcess m_process;
};

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_runtime = m_dir.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        QFile::setPermissions(m_runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("DISPLAY"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        if (kAddressSanitized) {
            // The desktop's graphics stack (EGL, GLX, the DRI drivers), which Qt loads on a real desktop,
            // is built without frame pointers: the sanitizer's quick unwinding loses its frames, and only
            // a whole stack names those libraries for the rules of scripts/lsan.supp. The programs on the
            // desktop record whole stacks; the test itself keeps the quick unwinding.
            const QString options = m_environment.value(QStringLiteral("ASAN_OPTIONS"));
            m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
                                 options + (options.isEmpty() ? "" : ":") + "fast_unwind_on_malloc=0");
        }
    }

    // Runs the session on the desktop the environment names; the program's output goes to the log, and
    // is given back.
    QString RunSession(const QString& platform, const QString& quote = {}) {
        QString output;
        RunSessionInto(platform, quote, &output);
        return output;
    }
    // A session whose very first step, the program's start window coming up on the new desktop, timed
    // out has checked nothing of the program yet: a desktop busy starting (seen once on a loaded
    // machine) is given one more session, noted in the log; any other failure fails at once.
    void RunSessionInto(const QString& platform, const QString& quote, QString* output) {
        SessionEnd end = RunSessionOnce(platform, quote, output);
        // The session says each window's place once it stands; none said: nothing came up.
        if (output->contains(QStringLiteral("FAIL timed out: the start window is shown\n")) &&
            !output->contains(QStringLiteral("window: client")) &&
            !output->contains(QStringLiteral("window 1:"))) {
            std::printf("note: the start window did not come up; the session is run once more\n");
            end = RunSessionOnce(platform, quote, output);
        }
        ASSERT_TRUE(end.finished) << "the session did not end: " << output->toStdString();
        EXPECT_EQ(end.status, QProcess::NormalExit);
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(output->contains(QString::fromLatin1(kSessionOk)));
    }
    struct SessionEnd {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
    };
    SessionEnd RunSessionOnce(const QString& platform, const QString& quote, QString* output) {
        QProcessEnvironment environment = m_environment;
        if (!quote.isEmpty())
            environment.insert(QString::fromLatin1(kQuoteVariable), quote);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess session;
        session.setProcessEnvironment(environment);
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start(QStringLiteral(DESKTOP_SESSION), {});
        SessionEnd end;
        if (!session.waitForStarted(5000)) {
            *output = QStringLiteral("the session did not start: ") + session.errorString();
            return end;
        }
        end.finished = session.waitForFinished(90000);
        if (!end.finished) {
            session.kill();
            session.waitForFinished(3000);
        }
        *output = QString::fromUtf8(session.readAll());
        std::printf("%s", qPrintable(*output)); // what the session saw, for the log
        end.status = session.exitStatus();
        end.code = session.exitCode();
        return end;
    }

    // An X server with openbox; false with the reason when they would not start. X display numbers are
    // shared by everything on the machine, so a server that loses its display to another one starting
    // at the same moment is started again.
    bool StartX11WithAWindowManager(QString* why) {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            m_windowManager.Stop();
            m_xServer.Stop();
            if (StartXServer(why) && StartWindowManager(why))
                return true;
            *why = QStringLiteral("attempt %1: ").arg(attempt) + *why;
        }
        return false;
    }

    bool StartWindowManager(QString* why) {
        if (!m_windowManager.Start(FindProgram(QStringLiteral("openbox")), {}, m_environment,
                                   m_dir.filePath(QStringLiteral("openbox.log")))) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        // The window manager is there once it has announced itself on the root window.
        const bool managed = QTest::qWaitFor(
                                 [&] {
                                     return RootWindowProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                                                .contains("window id") ||
                                            !m_windowManager.Running();
                                 },
                                 15000) &&
                             m_windowManager.Running();
        if (!managed)
            *why = QStringLiteral("openbox did not start on %1: %2\nX server %3: %4")
                       .arg(m_environment.value(QStringLiteral("DISPLAY")),
                            ReadAll(m_dir.filePath(QStringLiteral("openbox.log"))),
                            m_xServer.Running() ? QStringLiteral("running") : QStringLiteral("ended"),
                            ReadAll(m_dir.filePath(QStringLiteral("xvfb.log"))));
        return managed;
    }

    // What xprop says about a property of the X server's root window; empty when the server does not
    // answer.
    QByteArray RootWindowProperty(const QString& name) const {
        QProcess probe;
        probe.setProcessEnvironment(m_environment);
        probe.start(FindProgram(QStringLiteral("xprop")), {QStringLiteral("-root"), name});
        probe.waitForFinished(5000);
        return probe.exitCode() == 0 ? probe.readAllStandardOutput() : QByteArray();
    }

    // An X server on a 1024 x 768 screen that answers; false with the reason when it would not start.
    bool StartXServer(QString* why) {
        const QString xvfb = FindProgram(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed");
            return false;
        }
        // The server writes the display number it found free into the file. Without -noreset it resets
        // whenever its last client leaves (here: each xprop asking whether it answers) and, while it
        // resets, refuses whoever connects then, which a busy machine made openbox do on every attempt.
        const QString displayFile = m_dir.filePath(QStringLiteral("display"));
        QFile::remove(displayFile);
        const QString script =
            QStringLiteral("exec \"$0\" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>\"$1\"");
        if (!m_xServer.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, xvfb, displayFile},
                             m_environment, m_dir.filePath(QStringLiteral("xvfb.log")))) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        if (!QTest::qWaitFor(
                [&] { return !ReadAll(displayFile).trimmed().isEmpty() || !m_xServer.Running(); }, 15000) ||
            !m_xServer.Running()) {
            *why = QStringLiteral("Xvfb did not come up: ") +
                   ReadAll(m_dir.filePath(QStringLiteral("xvfb.log")));
            return false;
        }
        m_environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + ReadAll(displayFile).trimmed());
        if (!QTest::qWaitFor(
                [&] {
                    return !RootWindowProperty(QStringLiteral("_NET_SUPPORTED")).isEmpty() ||
                           !m_xServer.Running();
                },
                10000) ||
            !m_xServer.Running()) {
            *why = QStringLiteral("the X server on %1 does not answer: ")
                       .arg(m_environment.value(QStringLiteral("DISPLAY"))) +
                   ReadAll(m_dir.filePath(QStringLiteral("xvfb.log")));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_runtime;
    QProcessEnvironment m_environment;
    Background m_xServer;
    Background m_windowManager;
    Background m_compositor;
};

bool X11WithAWindowManagerInstalled() {
    return !FindProgram(QStringLiteral("Xvfb")).isEmpty() &&
           !FindProgram(QStringLiteral("openbox")).isEmpty() &&
           !FindProgram(QStringLiteral("xprop")).isEmpty();
}

TEST_F(Desktop, X11WithAWindowManager) {
    if (!X11WithAWindowManagerInstalled())
        GTEST_SKIP() << "Xvfb, openbox or xprop is not installed";
    QString why;
    ASSERT_TRUE(StartX11WithAWindowManager(&why)) << why.toStdString();
    RunSession(QStringLiteral("xcb"));
}

// Started with a quote, the program shows the start window, once the quote's calculation window is
// closed, where a plain start shows it.
TEST_F(Desktop, StartedWithAQuoteTheStartWindowStandsWhereItStandsOtherwise) {
    if (!X11WithAWindowManagerInstalled())
        GTEST_SKIP() << "Xvfb, openbox or xprop is not installed";
    QString why;
    ASSERT_TRUE(StartX11WithAWindowManager(&why)) << why.toStdString();
    const QString quote = m_dir.filePath(QStringLiteral("2026-014 Смирнов - Skoda.raschet"));
    QFile file(quote);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A quote as the quote book saves it, with the totals its values give.
    file.write("[General]\nEdRoofL.Text=1800\nEdRoofW.Text=1200\n\n"
               "[Quote]\nFormatVersion=1\nNumber=2026-014\nDate=2026-12-12\nCustomer=Смирнов\nPhone=\n"
               "Car=Skoda\nPlate=\nNote=\nTotalCost=0.00\nTotalWeight=0.000\nDecimalSeparator=.\n");
    file.close();
    static const QRegularExpression place(QStringLiteral("start window: client (\\S+ \\S+)"));
    const QString plain = place.match(RunSession(QStringLiteral("xcb"))).captured(1);
    const QString withQuote = place.match(RunSession(QStringLiteral("xcb"), quote)).captured(1);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(withQuote, plain);
}

// The program itself, as a user starts it: its start window comes, and closing it the way a user does
// (Alt+F4, which the window manager turns into a close request) ends the program with exit code 0.
TEST_F(Desktop, TheProgramStartsAndEndsOnX11) {
    const QString xdotool = FindProgram(QStringLiteral("xdotool"));
    const QString program = QStringLiteral(RASCHET_PROGRAM);
    if (!X11WithAWindowManagerInstalled() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb, openbox, xprop or xdotool is not installed";
    ASSERT_TRUE(QFile::exists(program));
    QString why;
    ASSERT_TRUE(StartX11WithAWindowManager(&why)) << why.toStdString();
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess raschet;
    raschet.setProcessEnvironment(environment);
    raschet.setProcessChannelMode(QProcess::MergedChannels);
    raschet.start(program, {});
    ASSERT_TRUE(raschet.waitForStarted(5000));
    QString window;
    const bool shown = QTest::qWaitFor(
        [&] {
            QProcess search;
            search.setProcessEnvironment(m_environment);
            search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(raschet.processId())});
            search.waitForFinished(5000);
            window = QString::fromLatin1(search.readAllStandardOutput())
                         .split(QLatin1Char('\n'))
                         .value(0)
                         .trimmed();
            return !window.isEmpty() || raschet.state() != QProcess::Running;
        },
        20000);
    ASSERT_TRUE(shown && !window.isEmpty()) << "no start window: " << raschet.readAll().toStdString();
    // Closed once the window manager has framed the window (it tells the frame it gave it), so that it
    // is the window manager that turns the key into a close request.
    const bool framed = QTest::qWaitFor(
        [&] {
            QProcess probe;
            probe.setProcessEnvironment(m_environment);
            probe.start(FindProgram(QStringLiteral("xprop")),
                        {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
            probe.waitForFinished(5000);
            return probe.readAllStandardOutput().contains(" = ") || raschet.state() != QProcess::Running;
        },
        20000);
    ASSERT_TRUE(framed && raschet.state() == QProcess::Running)
        << "the start window was not framed: " << raschet.readAll().toStdString();
    // Alt+F4 as a user presses it; pressed again when the program is still there some seconds later
    // (a key sent while the window manager was still giving the window its focus went nowhere: seen
    // under the sanitizers, the program idle with its window open).
    bool ended = false;
    for (int press = 0; press < 3 && !ended; ++press) {
        QProcess close;
        close.setProcessEnvironment(m_environment);
        close.start(xdotool,
                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                     QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        close.waitForFinished(10000);
        ended = raschet.waitForFinished(7000);
    }
    if (!ended) {
        raschet.kill();
        raschet.waitForFinished(3000);
        FAIL() << "the program did not end when its start window was closed";
    }
    EXPECT_EQ(raschet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(raschet.exitCode(), 0) << raschet.readAll().toStdString();
}

// weston on its headless backend; with `xwayland`, also an X server for X clients under weston's own
// window manager. False with the reason when it would not start.
bool StartWeston(Background& compositor, QProcessEnvironment& environment, const QString& folder,
                 bool xwayland, QString* why) {
    const QString weston = FindProgram(QStringLiteral("weston"));
    const QString socket = QStringLiteral("raschet-%1").arg(QCoreApplication::applicationPid());
    QStringList arguments{QStringLiteral("--backend=headless-backend.so"),
                          QStringLiteral("--socket=") + socket,
                          QStringLiteral("--width=1024"),
                          QStringLiteral("--height=768"),
                          QStringLiteral("--idle-time=0"),
                          QStringLiteral("--no-config")};
    if (xwayland)
        arguments << QStringLiteral("--xwayland");
    const QString log = folder + QStringLiteral("/weston.log");
    if (!compositor.Start(weston, arguments, environment, log)) {
        *why = QStringLiteral("weston did not start");
        return false;
    }
    const QString socketPath =
        environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QLatin1Char('/') + socket;
    if (!QTest::qWaitFor([&] { return QFile::exists(socketPath) || !compositor.Running(); }, 15000) ||
        !compositor.Running()) {
        *why = QStringLiteral("weston did not come up: ") + ReadAll(log);
        return false;
    }
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    if (!xwayland)
        return true;
    // weston names the X display it listens on in its log.
    static const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
    QString display;
    const bool ended = QTest::qWaitFor(
        [&] {
            display = listening.match(ReadAll(log)).captured(1);
            return !display.isEmpty() || !compositor.Running();
        },
        15000);
    if (!ended || display.isEmpty()) {
        *why = QStringLiteral("weston started no X server: ") + ReadAll(log);
        return false;
    }
    environment.insert(QStringLiteral("DISPLAY"), display);
    return true;
}

bool WaylandPluginInstalled() {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return !QDir(plugins).entryList({QStringLiteral("libqwayland*")}).isEmpty();
}

TEST_F(Desktop, Wayland) {
    if (FindProgram(QStringLiteral("weston")).isEmpty() || !WaylandPluginInstalled())
        GTEST_SKIP() << "weston or Qt's Wayland plugin is not installed";
    QString why;
    ASSERT_TRUE(StartWeston(m_compositor, m_environment, m_dir.path(), false, &why)) << why.toStdString();
    RunSession(QStringLiteral("wayland"));
}

TEST_F(Desktop, XWayland) {
    if (FindProgram(QStringLiteral("weston")).isEmpty() || FindProgram(QStringLiteral("Xwayland")).isEmpty())
        GTEST_SKIP() << "weston or Xwayland is not installed";
    QString why;
    ASSERT_TRUE(StartWeston(m_compositor, m_environment, m_dir.path(), true, &why)) << why.toStdString();
    m_environment.insert(QStringLiteral("RASCHET_DESKTOP_XWAYLAND"), QStringLiteral("1"));
    RunSession(QStringLiteral("xcb"));
}

} // namespace
