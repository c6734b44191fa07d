#include "shell/first_show.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace shell {

namespace {

// The processor time of the whole process so far, in nanoseconds; -1 where it is not known.
long long ProcessCpuNs() {
#ifdef Q_OS_UNIX
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0)
        return static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec;
#endif
    return -1;
}

class FirstPaintWatch : public QObject {
  public:
    explicit FirstPaintWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, so the stamp is taken once the paint has been done.
            QTimer::singleShot(0, this, [this] {
                const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
                std::printf("%s %lld %lld\n", kShownMarker, static_cast<long long>(now), ProcessCpuNs());
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void ReportFirstShowWhenTimed(QWidget* window) {
    if (qEnvironmentVariable("RASCHET_TIMING") == QLatin1String("1"))
        new FirstPaintWatch(window); // owned by the window
}

} // namespace shell
