// main_form_memory: whether memory stays flat while the calculation window is opened and closed again and
// again, as the start window does for each calculation. Headless (offscreen) unless QT_QPA_PLATFORM says
// otherwise. Each cycle builds the window, shows it, runs its opening tick, paints it, closes it and lets
// it be destroyed. Prints the resident set and the heap in use after 50 cycles and after N, and the growth
// between them (target: under 1 MiB for N = 1000).
//
// With --peak it measures instead the memory the program takes with the calculation window open,
// against a bare Qt program (bare_window_memory: one window with an 18-row table, linked with Qt Widgets
// alone). Each is started as a process of its own, alternately over N runs: the program as raschet runs
// (this harness's own --program-child: the program's run, with расчет pressed once the start window has
// been painted) reports its peak resident set (VmHWM) once the calculation window has had its opening
// tick and has been painted; the bare program once its window has been painted. The medians and their
// ratio are printed (target: at most 1.3). Headless (offscreen, on one virtual screen of 1920 x 1200, as
// a desktop's: on Qt's own offscreen screen of 800 x 600 the windows would scroll) unless
// QT_QPA_PLATFORM says otherwise; --xvfb starts an X server of its own (Xvfb, 1920 x 1200) and runs both
// there.
//
//   main_form_memory [--cycles N]
//   main_form_memory --peak [--runs N] [--xvfb]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "process_memory.h"
#include "screen/virtual_screen.h"
#include "shell/begin_form.h"
#include "shell/main_form.h"
#include "shell/program.h"

namespace {

// The resident set of this process in KiB (VmRSS of /proc/self/status).
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Bytes the program holds on the heap (allocated and not yet freed), in KiB.
long HeapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

void OpenAndClose() {
    auto* window = new TMainForm;
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        std::fprintf(stderr, "the calculation window was not exposed\n");
    // The opening tick: fired at once, the 100 ms wait is idle time.
    auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    window->repaint();
    if (!window->Model().Ready())
        std::fprintf(stderr, "the calculation window did not become ready\n");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct Sample {
    long rss;
    long heap;
};

Sample Measure() {
    malloc_trim(0); // freed memory goes back to the system, so the resident set shows what is held
    return {ResidentKiB(), HeapInUseKiB()};
}

// --- peak memory with the calculation window open, against the bare program ---

bool Exposed(QWidget* window) {
    return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
           window->windowHandle()->isExposed();
}

// The program's own run. Polled from its event loops: once the start window has been exposed and
// painted, расчет is pressed (queued, since it opens the calculation window modally); once the
// calculation window is exposed and ready (its own 100 ms opening tick, as a user sees it), it is
// painted, the memory is reported, and the process ends.
int RunProgramChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QTimer poll;
    int startTicks = 0;
    bool pressed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!pressed) {
            if (!Exposed(BeginForm) || ++startTicks < 3)
                return;
            pressed = true;
            QTimer::singleShot(0, BeginForm, &TBeginForm::BuCalcClick);
            return;
        }
        auto* window = qobject_cast<TMainForm*>(QApplication::activeModalWidget());
        if (!Exposed(window) || !window->Model().Ready())
            return;
        window->repaint();
        benchsupport::ReportProcessMemory();
        std::_Exit(0); // what happens after the window is open is not measured
    });
    poll.start(20);
    return RunProgram();
}

// The peak and resident set a program started with `arguments` reports; nullopt when it did not.
std::optional<benchsupport::ProcessMemory>
MeasureProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    const QByteArray output = process.readAllStandardOutput();
    const qsizetype at = output.indexOf(benchsupport::kMemoryMarker);
    if (at < 0)
        return std::nullopt;
    const QList<QByteArray> fields =
        output.mid(at).left(output.indexOf('\n', at) - at).simplified().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    return benchsupport::ProcessMemory{fields[1].toLong(), fields[2].toLong()};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// An X server of the harness's own for the two programs; stopped with the harness.
class XServer {
  public:
    ~XServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The display's name (":N"); empty when Xvfb is missing or did not start.
    QString Start(const QString& folder) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        // The server writes the display number it found free into the file; -noreset: a server that
        // resets when its last client leaves refuses whoever connects while it does.
        const QString displayFile = QDir(folder).filePath(QStringLiteral("display"));
        const QString script = QStringLiteral(
            "exec \"$0\" -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>\"$1\" 2>/dev/null");
        m_process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, xvfb, displayFile});
        QByteArray display;
        (void)QTest::qWaitFor(
            [&] {
                QFile file(displayFile);
                if (file.open(QIODevice::ReadOnly))
                    display = file.readAll().trimmed();
                return !display.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            15000);
        return display.isEmpty() ? QString() : QLatin1Char(':') + QString::fromLatin1(display);
    }

  private:
    QProcess m_process;
};

int RunPeak(int argc, char** argv, int runs, bool xvfb) {
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bare_window_memory"));
    if (!QFileInfo::exists(bare)) {
        std::fprintf(stderr, "no bare program at %s (build the bare_window_memory target)\n",
                     qPrintable(bare));
        return 1;
    }
    QTemporaryDir folder; // the program's settings stay out of the user's, and the X server's display file
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    XServer server;
    if (xvfb) {
        const QString display = server.Start(folder.path());
        if (display.isEmpty()) {
            std::fprintf(stderr, "Xvfb is not installed or did not start\n");
            return 1;
        }
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        if (!screen::UseVirtualScreen(folder.path(), QSize(1920, 1200), true)) {
            std::fprintf(stderr, "the virtual screen's description cannot be written\n");
            return 1;
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
    }

    // Warm-up: the first start of each reads the libraries from disk.
    MeasureProcess(self, {QStringLiteral("--program-child")}, environment);
    MeasureProcess(bare, {}, environment);
    std::vector<double> program, baseline, programRss, baselineRss;
    for (int i = 0; i < runs; ++i) {
        const auto a = MeasureProcess(self, {QStringLiteral("--program-child")}, environment);
        const auto b = MeasureProcess(bare, {}, environment);
        if (!a || !b) {
            std::fprintf(stderr, "a run did not report its memory\n");
            return 1;
        }
        program.push_back(a->peakKiB / 1024.0);
        baseline.push_back(b->peakKiB / 1024.0);
        programRss.push_back(a->residentKiB / 1024.0);
        baselineRss.push_back(b->residentKiB / 1024.0);
    }
    const double p = Median(program);
    const double b = Median(baseline);
    std::printf(
        "peak resident set (VmHWM), median of %d runs (%s)\n", runs,
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(':'), 0, 0)));
    std::printf("  raschet, calculation window open  %7.1f MiB   (resident now %.1f MiB)\n", p,
                Median(programRss));
    std::printf("  bare Qt program, 18-row table     %7.1f MiB   (resident now %.1f MiB)\n", b,
                Median(baselineRss));
    std::printf("  ratio                             %7.2f       (target <= 1.30: %s)\n", p / b,
                p / b <= 1.3 ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool peak = false;
    bool xvfb = false;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program-child") == 0)
            return RunProgramChild(argc, argv);
        if (std::strcmp(argv[i], "--peak") == 0)
            peak = true;
        else if (std::strcmp(argv[i], "--xvfb") == 0)
            xvfb = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    if (peak)
        return RunPeak(argc, argv, runs, xvfb);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int cycles = 1000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::max(51, std::atoi(argv[i + 1]));
    QTemporaryDir config; // the window stores its inputs when it closes: never into the user's settings
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);

    constexpr int kWarmUp = 50;
    Sample first{};
    for (int i = 1; i <= cycles; ++i) {
        OpenAndClose();
        if (i == kWarmUp)
            first = Measure();
    }
    const Sample last = Measure();

    const double perCycle = 1024.0 * static_cast<double>(last.rss - first.rss) / (cycles - kWarmUp);
    std::printf("cycles: %d (open, tick, paint, close, destroy)\n", cycles);
    std::printf("resident set after %d: %.1f MiB, after %d: %.1f MiB, growth %.2f MiB (%.0f bytes a cycle)\n",
                kWarmUp, first.rss / 1024.0, cycles, last.rss / 1024.0, (last.rss - first.rss) / 1024.0,
                perCycle);
    std::printf("heap in use after %d: %.1f MiB, after %d: %.1f MiB, growth %.2f MiB\n", kWarmUp,
                first.heap / 1024.0, cycles, last.heap / 1024.0, (last.heap - first.heap) / 1024.0);
    std::printf("target: growth under 1 MiB for 1000 cycles\n");
    return 0;
}
