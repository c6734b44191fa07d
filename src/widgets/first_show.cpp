#include "widgets/first_show.h"

#include <QCoreApplication>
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

// The window's first paint is that of any widget in it: a window covered by an opaque child (the start
// window by its background picture) gets no paint event of its own.
class FirstPaintWatch : public QObject {
  public:
    explicit FirstPaintWatch(QWidget* window) : QObject(window), m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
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

  private:
    QWidget* m_window;
};

} // namespace

void ReportFirstShowWhenTimed(QWidget* window) {
    if (qEnvironmentVariable("RASCHET_TIMING") == QLatin1String("1"))
        new FirstPaintWatch(window); // owned by the window
}

} // namespace shell
