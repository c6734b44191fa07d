// main_form_memory: whether memory stays flat while the calculation window is opened and closed again and
// again, as the start window does for each calculation. Headless (offscreen) unless QT_QPA_PLATFORM says
// otherwise. Each cycle builds the window, shows it, runs its opening tick, paints it, closes it and lets
// it be destroyed. Prints the resident set and the heap in use after 50 cycles and after N, and the growth
// between them (target: under 1 MiB for N = 1000).
//
//   main_form_memory [--cycles N]
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "shell/main_form.h"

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

} // namespace

int main(int argc, char** argv) {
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
