#include "screen/screen_fit.h"

#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace screen {

namespace {

constexpr const char* kWatcherName = "ScreenFit";
constexpr const char* kAreaName = "ScreenFitArea";
constexpr const char* kSurfaceName = "ScreenFitSurface";
// How long after a show, and how often, the window manager's framing (which may move the window, and
// tells its frame) is followed, and how often a window it put elsewhere is moved back.
constexpr int kFramingMs = 2000;
constexpr int kCheckMs = 50;
constexpr int kMaxCorrections = 3;
constexpr int kUnframedMs = 250;
constexpr int kMaxFrameSide = 64;

int Clamp(int start, int length, int areaStart, int areaLength) {
    if (start + length > areaStart + areaLength)
        start = areaStart + areaLength - length;
    return std::max(start, areaStart);
}

// The frame margins the window manager gave the last window whose frame was known: the best guess for
// a window it has not framed yet (a hidden window no longer tells its own).
QMargins& LastKnownMargins() {
    static QMargins margins;
    return margins;
}

QMargins KnownMargins(const QWidget* window) {
    QMargins margins;
    if (const QWindow* handle = window->windowHandle(); handle != nullptr && handle->isVisible())
        margins = handle->frameMargins();
    // A frame side wider than any title bar is a measuring error (X window managers that frame windows
    // inside shadow windows are measured twice at times): no frame is known then.
    if (std::max({margins.left(), margins.top(), margins.right(), margins.bottom()}) > kMaxFrameSide)
        margins = QMargins();
    if (!margins.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint))
        LastKnownMargins() = margins;
    return margins;
}

// Follows one fitted window: its designed content (a fixed window) or its size (a resizable one), the
// scrolling area once there is one, the frame position wanted for it, and, for a while after each
// show, whether the window manager framed it where it was wanted.
class Watcher : public QObject {
  public:
    Watcher(QWidget* window, bool resizable)
        : QObject(window), m_window(window), m_resizable(resizable), m_content(window->size()) {
        setObjectName(QString::fromLatin1(kWatcherName));
        m_check.setInterval(kCheckMs);
        connect(&m_check, &QTimer::timeout, this, [this] { Check(); });
        window->installEventFilter(this);
    }

    static Watcher* Of(QWidget* window, bool resizable) {
        auto* watcher =
            window->findChild<Watcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly);
        return watcher != nullptr ? watcher : new Watcher(window, resizable); // owned by the window
    }
    static const Watcher* Find(const QWidget* window) {
        return window->findChild<Watcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly);
    }

    QSize Content() const { return m_content; }
    // Whether nothing is left to follow: the last look after the framing found the window where it
    // was fitted to stand, or the window is no longer followed.
    bool Settled() const { return !m_check.isActive() || m_settled; }

    // The next fit places the frame at `framePos` (a place the program chose) ...
    void WantFrame(QPoint framePos) {
        m_wantedFrame = framePos;
        m_wantedClient.reset();
    }
    // ... or the client area at `clientPos` (where it stood before). Client places are what a window
    // manager keeps to most reliably, and need no frame size, which some tell late or with shadows.
    void WantClient(QPoint clientPos) {
        m_wantedClient = clientPos;
        m_wantedFrame.reset();
    }

    void Fit() {
        if (m_resizable)
            m_content = m_window->size();
        const QMargins margins = FrameMarginsOf(m_window);
        const QPoint offset(margins.left(), margins.top());
        const bool placed = m_wantedFrame.has_value() || m_wantedClient.has_value();
        const QPoint from = m_wantedFrame    ? *m_wantedFrame
                            : m_wantedClient ? *m_wantedClient - offset
                                             : m_window->pos();
        const bool again = m_again;
        m_wantedFrame.reset();
        m_wantedClient.reset();
        m_again = false;
        // Shown again on the screen it stood on, the window stands as it stood: it fitted there, and a
        // frame size told differently now (some window managers do) must not move it. That holds only
        // while its client area still fits at the place it is shown at (the program may place it anew,
        // it may have grown): otherwise it is fitted as on its first showing.
        m_keep = again && ClientFits(from + offset);
        if (m_keep) {
            m_targetClient = from + offset;
            m_targetMargins = margins;
        } else {
            Apply(from, margins);
        }
        // A window that stands as it was placed, untouched, is left to the window manager; one moved or
        // placed here is checked once it has been framed.
        m_correct = placed || m_targetClient - offset != from;
        if (m_correct)
            PlaceClient(m_window, m_targetClient);
        m_corrections = 0;
        m_settled = false;
        m_since.start();
        m_check.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Hide && m_shown) {
            m_shownAt = m_window->geometry().topLeft();
            m_shownOn = AvailableAreaFor(m_window->frameGeometry());
        } else if (watched == m_window && event->type() == QEvent::Hide && m_since.isValid()) {
            // Hidden before the window manager framed it (a window hidden as soon as it was shown): it
            // stands where it was fitted to stand once it is shown again, as it would have stood.
            m_shownAt = m_targetClient;
            m_shownOn = AvailableAreaFor(QRect(m_targetClient, m_window->size()));
        }
        // Moved or resized while followed (by the window manager, the user, or a correction): looked
        // at again before it counts as settled.
        if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            m_settled = false;
        if (watched == m_window && event->type() == QEvent::Show && m_shownAt.has_value()) {
            WantClient(*m_shownAt); // shown again, it stands where it stood
            m_again = AvailableAreaFor(QRect(*m_shownAt, m_window->size())) == m_shownOn;
        }
        return false;
    }

  private:
    // Whether the window's client area, as large as it is now, lies on the available area at
    // `clientPos`. The frame is left out: a window shown again has none yet, and the one guessed from
    // other windows is not to be trusted with every window manager.
    bool ClientFits(QPoint clientPos) const { return FrameFits(clientPos, QMargins()); }
    // The same with the frame `margins` around the client area.
    bool FrameFits(QPoint clientPos, const QMargins& margins) const {
        const QRect frame = QRect(clientPos, m_window->size()).marginsAdded(margins);
        const QRect available = AvailableAreaFor(frame);
        return available.isEmpty() || available.contains(frame);
    }

    // Fits the window whose frame would stand at `from` with `margins`: sizes it, and sets the target.
    void Apply(QPoint from, const QMargins& margins) {
        const QRect designed(from, m_content.grownBy(margins));
        const int scrollBar =
            m_resizable ? 0 : m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
        const Placement place = FitOnScreen(from, m_content, margins, AvailableAreaFor(designed), scrollBar);
        if (m_resizable) {
            if (place.client != m_window->size())
                m_window->resize(place.client.expandedTo(m_window->minimumSize()));
        } else {
            if (place.client != m_content && m_area == nullptr)
                Wrap();
            if (m_area != nullptr) {
                m_window->setFixedSize(place.client);
                m_area->setGeometry(QRect(QPoint(0, 0), place.client));
            }
        }
        m_targetClient = place.frame.topLeft() + QPoint(margins.left(), margins.top());
        m_targetMargins = margins;
    }

    // The window manager frames a shown window in its own time: once the frame is known, the window is
    // fitted with it, and moved where it was wanted if the window manager put it elsewhere (some take
    // the place asked for an unframed window for the client's, some for the frame's, some ignore it).
    void Check() {
        if (!m_window->isVisible() || m_since.elapsed() > kFramingMs) {
            m_check.stop();
            return;
        }
        const QWindow* handle = m_window->windowHandle();
        if (handle == nullptr || !handle->isExposed())
            return;
        m_shown = true;
        const QMargins margins = KnownMargins(m_window).isNull() ? QMargins() : FrameMarginsOf(m_window);
        // A window manager that tells no frame: the client stands for the frame once the window has been
        // shown a little while.
        if (margins.isNull() && m_since.elapsed() < kUnframedMs)
            return;
        // A window kept where it stood whose own frame, known now, runs off the screen there is
        // fitted after all, with that frame.
        if (m_keep && !margins.isNull() && !FrameFits(m_targetClient, margins)) {
            m_keep = false;
            m_targetMargins = QMargins();
        }
        bool changed = false;
        if (margins != m_targetMargins && !m_keep) {
            const QPoint target = m_targetClient;
            Apply(target - QPoint(margins.left(), margins.top()), margins);
            m_correct = m_correct || m_targetClient != target;
            changed = true;
        }
        if (m_correct && m_window->geometry().topLeft() != m_targetClient &&
            m_corrections < kMaxCorrections) {
            ++m_corrections;
            PlaceClient(m_window, m_targetClient);
            changed = true;
        }
        m_settled = !changed;
    }

    // Moves the window's child widgets, as they are, onto a surface of the designed size inside a
    // scrolling area that fills the window.
    void Wrap() {
        QWidget* focus = m_window->focusWidget();
        std::vector<QWidget*> children;
        for (QObject* child : m_window->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget != nullptr && !widget->isWindow())
                children.push_back(widget);
        }
        m_area = new QScrollArea(m_window);
        m_area->setObjectName(QString::fromLatin1(kAreaName));
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setFocusPolicy(Qt::NoFocus); // no stop of its own in the tab order
        m_area->setBackgroundRole(QPalette::Window);
        m_area->viewport()->setBackgroundRole(QPalette::Window);
        m_area->setWidgetResizable(false);
        auto* surface = new QWidget;
        surface->setObjectName(QString::fromLatin1(kSurfaceName));
        surface->setFixedSize(m_content);
        m_area->setWidget(surface);
        m_area->setGeometry(m_window->rect());
        for (QWidget* widget : children) {
            const bool hidden = widget->isHidden();
            const QRect place = widget->geometry();
            widget->setParent(surface);
            widget->setGeometry(place);
            widget->setVisible(!hidden);
        }
        m_area->setVisible(true);
        if (focus != nullptr)
            focus->setFocus(Qt::OtherFocusReason);
    }

    QWidget* m_window;
    bool m_resizable;
    QSize m_content;
    QScrollArea* m_area = nullptr;
    std::optional<QPoint> m_wantedFrame;
    std::optional<QPoint> m_wantedClient;
    std::optional<QPoint> m_shownAt;
    QRect m_shownOn;
    bool m_again = false;
    bool m_keep = false;
    QPoint m_targetClient;
    QMargins m_targetMargins;
    bool m_correct = false;
    bool m_shown = false;
    int m_corrections = 0;
    bool m_settled = false;
    QElapsedTimer m_since;
    QTimer m_check{this};
};

// Qt's own dialogs, which the program opens but does not build: placed by Qt when they are shown, they
// are not placed again when they grow (the print dialog's options, a file chooser's details). Each is
// fitted once its size has settled, after being shown or resized.
class DialogKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog != nullptr && dialog->isWindow() && dialog->isVisible() &&
                !m_pending.contains(dialog)) {
                m_pending.insert(dialog);
                QTimer::singleShot(0, this, [this, guarded = QPointer<QDialog>(dialog), dialog] {
                    m_pending.remove(dialog);
                    if (guarded)
                        Fit(guarded);
                });
            }
        }
        return false;
    }

  private:
    static void Fit(QDialog* dialog) {
        // The program's own windows are fitted as they are shown (they carry a watcher).
        if (!dialog->isVisible() || Watcher::Find(dialog) != nullptr ||
            (dialog->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
            return;
        const QMargins margins = FrameMarginsOf(dialog);
        const QPoint offset(margins.left(), margins.top());
        const QRect frame(dialog->geometry().topLeft() - offset, dialog->size().grownBy(margins));
        const QRect available = AvailableAreaFor(frame);
        if (available.isEmpty() || available.contains(frame))
            return;
        const Placement place = FitOnScreen(frame.topLeft(), dialog->size(), margins, available, 0);
        if (place.client != dialog->size())
            dialog->resize(place.client); // not below the minimum its layout needs
        PlaceClient(dialog, place.frame.topLeft() + offset);
    }

    QSet<QDialog*> m_pending;
};

} // namespace

void KeepDialogsOnScreen() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application->findChild<DialogKeeper*>(
                                      QStringLiteral("DialogKeeper"), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    auto* keeper = new DialogKeeper(application); // lives as long as the application
    keeper->setObjectName(QStringLiteral("DialogKeeper"));
    application->installEventFilter(keeper);
}

void PlaceClient(QWidget* window, QPoint clientPos) {
    const QRect rect(clientPos, window->size());
    window->setGeometry(rect);
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->isVisible())
        return;
    if (handle->geometry() == rect)
        handle->setGeometry(rect.translated(0, 1)); // an unchanged place would be ignored
    handle->setGeometry(rect);
}

Placement FitOnScreen(QPoint framePos, QSize content, const QMargins& margins, const QRect& available,
                      int scrollBar) {
    const int marginsWidth = margins.left() + margins.right();
    const int marginsHeight = margins.top() + margins.bottom();
    if (available.isEmpty())
        return {QRect(framePos, content.grownBy(margins)), content};
    const int roomWidth = std::max(1, available.width() - marginsWidth);
    const int roomHeight = std::max(1, available.height() - marginsHeight);
    // A scroll bar in one direction takes room from the other: settle which bars are needed.
    bool across = false;
    bool down = false;
    for (int pass = 0; pass < 3; ++pass) {
        across = content.width() + (down ? scrollBar : 0) > roomWidth;
        down = content.height() + (across ? scrollBar : 0) > roomHeight;
    }
    const QSize client(std::min(content.width() + (down ? scrollBar : 0), roomWidth),
                       std::min(content.height() + (across ? scrollBar : 0), roomHeight));
    const int frameWidth = client.width() + marginsWidth;
    const int frameHeight = client.height() + marginsHeight;
    const QPoint place(Clamp(framePos.x(), frameWidth, available.x(), available.width()),
                       Clamp(framePos.y(), frameHeight, available.y(), available.height()));
    return {QRect(place, QSize(frameWidth, frameHeight)), client};
}

QRect AvailableAreaFor(const QRect& frame) {
    if (QScreen* screen = QGuiApplication::screenAt(frame.center()))
        return screen->availableGeometry();
    QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect overlap = screen->geometry().intersected(frame);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (!overlap.isEmpty() && area > bestOverlap) {
            best = screen;
            bestOverlap = area;
        }
    }
    if (best == nullptr)
        best = QGuiApplication::primaryScreen();
    return best != nullptr ? best->availableGeometry() : QRect();
}

QMargins FrameMarginsOf(const QWidget* window) {
    QMargins own = KnownMargins(window);
    // At a fractional scale the frame is a fraction of a pixel larger than its rounded margins tell.
    const qreal ratio = window->devicePixelRatioF();
    if (!own.isNull() && ratio != std::floor(ratio))
        own += QMargins(0, 0, 1, 1);
    if (!own.isNull())
        return own;
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins margins = KnownMargins(other);
        if (!margins.isNull())
            return margins;
    }
    return LastKnownMargins();
}

void FitFixedWindow(QWidget* window, std::optional<QPoint> framePos) {
    Watcher* watcher = Watcher::Of(window, false);
    if (framePos.has_value())
        watcher->WantFrame(*framePos);
    watcher->Fit();
}

void FitResizableWindow(QWidget* window, QPoint framePos) {
    Watcher* watcher = Watcher::Of(window, true);
    watcher->WantFrame(framePos);
    watcher->Fit();
}

QSize ContentSize(const QWidget* window) {
    const Watcher* watcher = Watcher::Find(window);
    return watcher != nullptr ? watcher->Content() : window->size();
}

bool PlacementSettled(const QWidget* window) {
    const Watcher* watcher = Watcher::Find(window);
    return watcher == nullptr || watcher->Settled();
}

namespace {
// The client rectangle of an ordinary window's placement as saveGeometry() writes it; none for a
// maximised or full-screen one, or for data of another form.
std::optional<QRect> NormalClientOf(const QByteArray& saved) {
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screenNumber = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> magic >> major >> minor >> frame >> normal >> screenNumber >> maximized >> fullScreen;
    constexpr quint32 kGeometryMagic = 0x1D9D0CB; // what saveGeometry() writes first
    if (stream.status() != QDataStream::Ok || magic != kGeometryMagic || major < 1 || major > 3 ||
        maximized != 0 || fullScreen != 0 || !frame.isValid() || !normal.isValid())
        return std::nullopt;
    return normal;
}
} // namespace

bool RestorePlacement(QWidget* window, const QByteArray& saved) {
    const std::optional<QRect> normal = NormalClientOf(saved);
    if (!normal)
        return window->restoreGeometry(saved);
    Watcher::Of(window, false)->WantClient(normal->topLeft()); // placed as it is fitted, when shown
    return true;
}

bool RestoreResizablePlacement(QWidget* window, const QByteArray& saved) {
    const std::optional<QRect> normal = NormalClientOf(saved);
    if (!normal)
        return window->restoreGeometry(saved);
    window->resize(normal->size().expandedTo(window->minimumSize()));
    Watcher* watcher = Watcher::Of(window, true);
    watcher->WantClient(normal->topLeft());
    watcher->Fit();
    return true;
}

std::optional<QPoint> CentredFramePos(const QWidget* window, const QWidget* over) {
    QRect around;
    if (over != nullptr)
        around = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    if (!around.isValid())
        return std::nullopt;
    QRect frame(QPoint(0, 0), window->size().grownBy(FrameMarginsOf(window)));
    frame.moveCenter(around.center());
    return frame.topLeft();
}

void StandAbove(QWidget* window, QWidget* openedFrom) {
    if (openedFrom == nullptr)
        return;
    QWidget* owner = openedFrom->window();
    if (owner == window)
        return;
    window->winId(); // the platform window, so that it can be told whom it belongs to
    owner->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

} // namespace screen
