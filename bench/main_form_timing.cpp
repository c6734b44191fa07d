// main_form_timing: how long the calculation window takes from construction to its first recalculation
// done and painted, against a bare Qt window with an 18-row table constructed and painted the same way,
// in one process, headless (offscreen), alternating over N runs after a warm-up; prints the medians and
// their ratio (target: at most 1.5).
//
// The processor time the GUI thread spent is printed beside each wall-clock median: on a machine busy with
// other work it is the steadier figure.
//
// The window's first recalculation runs on the one-shot 100 ms tick of Timer1. That wait is idle time
// by design, so the measured figure fires the tick at once; the run with the real wait is reported too.
//
//   main_form_timing [--runs N]
#include <QApplication>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/main_form.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
    double wall = 0; // ms
    double cpu = 0;  // ms of the GUI thread
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Timing TimeBaseline() {
    const double cpuStart = ThreadCpuMs();
    const auto start = Clock::now();
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(1201, 559);
    auto* layout = new QVBoxLayout(window);
    auto* table = new QTableView(window);
    auto* model = new QStandardItemModel(18, 7, table);
    table->setModel(model);
    layout->addWidget(table);
    window->show();
    QTest::qWaitForWindowExposed(window, 5000);
    window->repaint();
    const auto end = Clock::now();
    const double cpuEnd = ThreadCpuMs();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {Ms(start, end), cpuEnd - cpuStart};
}

// With `waitForTick` the window's own 100 ms timer delivers the tick; otherwise it is fired at once.
Timing TimeMainForm(bool waitForTick) {
    const double cpuStart = ThreadCpuMs();
    const auto start = Clock::now();
    auto* window = new TMainForm;
    window->show();
    QTest::qWaitForWindowExposed(window, 5000);
    if (waitForTick) {
        while (!window->Model().Ready())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
    window->repaint();
    const auto end = Clock::now();
    const double cpuEnd = ThreadCpuMs();
    if (!window->Model().Ready())
        std::fprintf(stderr, "the calculation window did not become ready\n");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {Ms(start, end), cpuEnd - cpuStart};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    QTemporaryDir config; // the window stores its inputs when it closes: never into the user's settings
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);

    TimeBaseline(); // warm-up: fonts, styles, the platform
    TimeMainForm(false);
    std::vector<double> baseline, mainForm, withTick, baselineCpu, mainFormCpu;
    for (int i = 0; i < runs; ++i) {
        const Timing bare = TimeBaseline();
        const Timing calculation = TimeMainForm(false);
        baseline.push_back(bare.wall);
        baselineCpu.push_back(bare.cpu);
        mainForm.push_back(calculation.wall);
        mainFormCpu.push_back(calculation.cpu);
    }
    for (int i = 0; i < std::min(runs, 5); ++i)
        withTick.push_back(TimeMainForm(true).wall);

    const double b = Median(baseline);
    const double m = Median(mainForm);
    std::printf("runs: %d\n", runs);
    std::printf("bare window with an 18-row table, constructed to painted: %.2f ms (median; CPU %.2f ms)\n",
                b, Median(baselineCpu));
    std::printf(
        "calculation window, constructed to first recalculation painted: %.2f ms (median; CPU %.2f ms)\n", m,
        Median(mainFormCpu));
    std::printf("ratio: %.2f (target <= 1.5); of CPU time: %.2f\n", m / b,
                Median(mainFormCpu) / Median(baselineCpu));
    std::printf("calculation window with Timer1's real 100 ms wait: %.2f ms (median of %zu)\n",
                Median(withTick), withTick.size());
    return 0;
}
