// startup_timing: how long raschet takes from process start to its start window shown, against a bare
// Qt program that shows one empty window with an 18-row table. Both are started the same way, headless
// (offscreen, on one virtual screen of a desktop's size, 1920 x 1200 unless --screen says otherwise:
// Qt's own offscreen screen of 800 x 600 is smaller than the start window with its frame, which would
// time its scrolling instead) with RASCHET_TIMING=1, and report the end of their first paint
// (widgets/first_show.h); the harness takes the time just before starting each, alternates them over N runs
// after a warm-up, and prints the medians and their ratio (target: at most 1.3). Beside the wall-clock
// figures it prints the processor time each process had used by then (its threads and the loading of its
// libraries included): on a machine busy with other work that is the steadier figure.
//
//   startup_timing [--runs N] [--program PATH] [--screen WxH]   PATH defaults to ../src/shell/raschet
//   startup_timing --baseline                    the bare program itself (started by the harness)
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "screen/virtual_screen.h"
#include "widgets/first_show.h"

namespace {

int RunBaseline(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    auto* table = new QTableView(&window);
    auto* model = new QStandardItemModel(18, 7, table);
    table->setModel(model);
    layout->addWidget(table);
    shell::ReportFirstShowWhenTimed(&window);
    window.show();
    return app.exec();
}

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Start {
    double wallMs = 0; // from the start of the process to its first shown window
    double cpuMs = 0;  // processor time the process had used by then
};

// How `program` started up to its first shown window; nullopt when it never reported.
std::optional<Start> TimeOnce(const QString& program, const QStringList& arguments,
                              const QString& configDir) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // the virtual screen's platform
    env.insert(QStringLiteral("RASCHET_TIMING"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = NowNs();
    process.start(program, arguments);
    std::optional<Start> shown;
    QByteArray output;
    while (!shown && process.waitForReadyRead(10000)) {
        output += process.readAllStandardOutput();
        const qsizetype at = output.indexOf(shell::kShownMarker);
        const qsizetype end = at >= 0 ? output.indexOf('\n', at) : -1;
        if (end >= 0) {
            const qsizetype from = at + qsizetype(std::strlen(shell::kShownMarker));
            const QList<QByteArray> fields = output.mid(from, end - from).simplified().split(' ');
            shown = Start{double(fields.value(0).toLongLong() - started) / 1e6,
                          double(fields.value(1, "-1").toLongLong()) / 1e6};
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return shown;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    QString program;
    QSize screenSize(1920, 1200);
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--baseline"))
            return RunBaseline(argc, argv);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc)
            program = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc) {
            int width = 0;
            int height = 0;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
                screenSize = QSize(width, height);
        }
    }
    QCoreApplication app(argc, argv);
    if (program.isEmpty())
        program =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/shell/raschet"));
    if (!QFileInfo::exists(program)) {
        std::fprintf(stderr, "no program at %s (build the raschet target, or pass --program)\n",
                     qPrintable(program));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir config; // the program's settings stay out of the user's, and the screen's description
    if (!screen::UseVirtualScreen(config.path(), screenSize, true)) {
        std::fprintf(stderr, "the virtual screen's description cannot be written\n");
        return 1;
    }

    // Warm-up: the first start of each reads the libraries from disk.
    TimeOnce(program, {}, config.path());
    TimeOnce(self, {QStringLiteral("--baseline")}, config.path());

    std::vector<double> raschet, baseline, raschetCpu, baselineCpu;
    for (int i = 0; i < runs; ++i) {
        const auto a = TimeOnce(program, {}, config.path());
        const auto b = TimeOnce(self, {QStringLiteral("--baseline")}, config.path());
        if (!a || !b) {
            std::fprintf(stderr, "a run did not report its window (RASCHET_TIMING)\n");
            return 1;
        }
        raschet.push_back(a->wallMs);
        baseline.push_back(b->wallMs);
        raschetCpu.push_back(a->cpuMs);
        baselineCpu.push_back(b->cpuMs);
    }
    const double r = Median(raschet);
    const double b = Median(baseline);
    const double rc = Median(raschetCpu);
    const double bc = Median(baselineCpu);
    std::printf("start to start window shown, median of %d runs (offscreen, a %d x %d screen)\n", runs,
                screenSize.width(), screenSize.height());
    std::printf("                   wall clock                        processor time\n");
    std::printf("  raschet          %8.1f ms (min %.1f, max %.1f)   %8.1f ms\n", r,
                *std::min_element(raschet.begin(), raschet.end()),
                *std::max_element(raschet.begin(), raschet.end()), rc);
    std::printf("  bare Qt program  %8.1f ms (min %.1f, max %.1f)   %8.1f ms\n", b,
                *std::min_element(baseline.begin(), baseline.end()),
                *std::max_element(baseline.begin(), baseline.end()), bc);
    std::printf("  ratio            %8.2f (target <= 1.30: %s)          %8.2f\n", r / b,
                r / b <= 1.3 ? "met" : "NOT met", rc / bc);
    return 0;
}
