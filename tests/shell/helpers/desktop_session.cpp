// desktop_session: the calculation window's session on a real desktop, which desktop_test starts on the
// desktops it runs (an X server with openbox, Wayland, XWayland): the program starts, opens and closes
// the calculation window three times with the preview and a message window over it, and ends with exit
// code 0 when the start window is closed. It checks that every window stands on the screen, that the
// preview and the message window stand above the window they were opened from, and that the start
// window, shown again, stands where it stood; that the quote book stands above the calculation window
// and opens again where it stood. It prints what it saw, "FAIL …" for each failed check,
// and "SESSION OK" when all held; its exit code is 0 then, else 1 (3 when a step timed out). With a quote
// file named in RASCHET_DESKTOP_QUOTE, the program starts with that quote instead, as the file manager
// opens one, and the start window it leaves is checked.
//
// The platform is the one the environment gives; as in the tests, the machine's own desktop settings,
// home and settings folder are kept out.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "print/fprint_form.h"
#include "quotebook/quote_book.h"
#include "screen/virtual_screen.h"
#include "shell/begin_form.h"
#include "shell/main_form.h"
#include "shell/program.h"
#include "support/config_dir.h"
#include "widgets/mes_form.h"

namespace {

// With a file named in it, the session starts the program as the file manager opens that quote.
constexpr const char* kQuoteVariable = "RASCHET_DESKTOP_QUOTE";
constexpr const char* kSessionOk = "SESSION OK";
constexpr int kStepTimeoutMs = 15000;
constexpr int kSettleMs = 500;
constexpr int kRounds = 3;

QString Rect(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The frame around the client as the platform tells it now (QWidget's own frame geometry may lag behind
// the client's while the window manager frames it).
QRect Frame(QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? window->geometry().marginsAdded(handle->frameMargins()) : window->geometry();
}

// What the start window is at the moment (for a step that timed out): whether it exists, is visible and
// exposed, and its frame.
QString StartWindowState();

// Steps polled in whichever event loop runs (the program's own or a modal window's); a step that opens
// a modal window posts the click, so that the poll goes on inside the new loop.
class Session : public QObject {
  public:
    struct Step {
        QString name;
        std::function<bool()> done; // true once the step is over
    };

    void Add(const QString& name, std::function<bool()> done) { m_steps.push_back({name, std::move(done)}); }
    // A step that waits until `ready` holds and `window` (if any) has kept its frame for `settle` ms
    // (the window manager frames a window, and the program fits it, in their own time).
    void AddWait(const QString& name, std::function<bool()> ready, std::function<QWidget*()> window = {},
                 int settle = kSettleMs) {
        auto since = std::make_shared<QElapsedTimer>();
        auto frame = std::make_shared<QRect>();
        Add(name, [ready, window, settle, since, frame] {
            if (!ready()) {
                since->invalidate();
                return false;
            }
            const QRect now = window ? Frame(window()) : QRect();
            if (!since->isValid() || now != *frame) {
                *frame = now;
                since->start();
            }
            return since->elapsed() >= settle;
        });
    }
    void Fail(const QString& what) {
        m_failures.push_back(what);
        Say(QStringLiteral("FAIL ") + what);
    }
    void Check(bool ok, const QString& what) {
        if (!ok)
            Fail(what);
    }
    const QStringList& Failures() const { return m_failures; }

    void Start() {
        m_clock.start();
        connect(&m_tick, &QTimer::timeout, this, [this] { Poll(); });
        m_tick.start(20);
    }

  private:
    void Poll() {
        if (m_index >= m_steps.size()) {
            m_tick.stop();
            return;
        }
        Step& step = m_steps[m_index];
        if (step.done()) {
            ++m_index;
            m_clock.restart();
        } else if (m_clock.elapsed() > kStepTimeoutMs) {
            Fail(QStringLiteral("timed out: ") + step.name);
            Say(StartWindowState());
            m_tick.stop();
            QCoreApplication::exit(3); // every loop ends, the modal ones too
        }
    }

    std::vector<Step> m_steps;
    std::size_t m_index = 0;
    QElapsedTimer m_clock;
    QTimer m_tick;
    QStringList m_failures;
};

bool Exposed(QWidget* window) {
    return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
           window->windowHandle()->isExposed();
}

QString StartWindowState() {
    if (BeginForm == nullptr)
        return QStringLiteral("start window: none");
    return QStringLiteral("start window: visible %1, exposed %2, frame %3")
        .arg(BeginForm->isVisible())
        .arg(Exposed(BeginForm))
        .arg(Rect(Frame(BeginForm)));
}

QRect AvailableFor(QWidget* window) {
    return window->screen()->availableGeometry();
}

// Whether `window`, with the frame it has now, would fit on the screen with its client at `client`: a
// frame told late (XWayland) may show that the place it had did not fit, and then it is moved.
bool FitsWhereItStood(QWidget* window, const QRect& client) {
    const QRect frame = Frame(window);
    const QPoint offset = window->geometry().topLeft() - frame.topLeft();
    return AvailableFor(window).contains(QRect(client.topLeft() - offset, frame.size()));
}

// With RASCHET_DESKTOP_SHOTS naming a folder, the whole screen as the session sees it goes there (to
// look at the windows with their frames).
void Shoot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("RASCHET_DESKTOP_SHOTS");
    if (folder.isEmpty() || window == nullptr)
        return;
    const QString platform = QGuiApplication::platformName();
    window->screen()->grabWindow(0).save(folder + QLatin1Char('/') + platform + QLatin1Char('_') + name +
                                         ".png");
}

// The window an X window manager is told `window` belongs to (its WM_TRANSIENT_FOR), as xprop reads
// it; 0 for none.
WId TransientFor(QWidget* window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("WM_TRANSIENT_FOR")});
    if (!xprop.waitForFinished(5000))
        return 0;
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch match = id.match(QString::fromLatin1(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

void Click(QWidget* window, const char* button) {
    auto* target = window->findChild<QAbstractButton*>(QString::fromLatin1(button));
    if (target != nullptr)
        QMetaObject::invokeMethod(target, &QAbstractButton::click, Qt::QueuedConnection);
}

// The program started with a quote (the file manager's way): the calculation window comes first with
// the quote; closed, it leaves the start window, which says where it stands and is closed.
int RunQuoteSession(const QString& quote) {
    testsupport::ScopedConfigDir config;
    Session session;
    QPointer<TMainForm> calculation;
    session.AddWait(
        QStringLiteral("the calculation window is shown with the quote"),
        [&] {
            calculation = qobject_cast<TMainForm*>(QApplication::activeModalWidget());
            return Exposed(calculation);
        },
        [&] { return static_cast<QWidget*>(calculation.data()); });
    session.Add(QStringLiteral("the calculation window closes"), [&] {
        calculation->close();
        return true;
    });
    session.AddWait(
        QStringLiteral("the start window is shown"),
        [&] { return calculation.isNull() && Exposed(BeginForm); }, [] { return BeginForm.data(); });
    session.Add(QStringLiteral("the start window's place"), [&] {
        Say(QStringLiteral("start window: client %1, frame %2")
                .arg(Rect(BeginForm->geometry()), Rect(Frame(BeginForm))));
        session.Check(AvailableFor(BeginForm).contains(Frame(BeginForm)),
                      QStringLiteral("the start window is off the screen"));
        BeginForm->close();
        return true;
    });
    session.Start();
    const int exitCode = RunProgram({quote});
    if (exitCode != 0)
        session.Fail(QStringLiteral("the program ended with %1").arg(exitCode));
    if (session.Failures().isEmpty())
        Say(QString::fromLatin1(kSessionOk));
    return session.Failures().isEmpty() ? 0 : 1;
}

int RunSession() {
    if (const QString quote = qEnvironmentVariable(kQuoteVariable); !quote.isEmpty())
        return RunQuoteSession(quote);
    testsupport::ScopedConfigDir config;
    Session session;
    QRect startClient;
    QRect calculationClient;
    QRect bookClient;
    QPointer<TMainForm> calculation;
    const bool positionsKnown = QGuiApplication::platformName() != QLatin1String("wayland");

    // Under weston's window manager for X clients, Qt learns the frame late, sometimes not at all, and
    // at times reports one that does not hold the client, so that a window sized before its frame was
    // known may stand a frame's width over the edge: there only the start window is checked (that it
    // stays on the screen and, shown again, stands where it stood); the other windows are checked on X11
    // with openbox and on Wayland.
    const bool xwayland = !qEnvironmentVariableIsEmpty("RASCHET_DESKTOP_XWAYLAND");
    // On Wayland the compositor places the windows and tells no client where: Qt's position is then
    // what it asked for or, once the window is mapped, 0,0. There the frame must fit the screen in size.
    auto onScreen = [&session, xwayland, positionsKnown](QWidget* window, const QString& name) {
        if (xwayland && window != BeginForm)
            return;
        QRect frame = Frame(window);
        if (!frame.contains(window->geometry()))
            frame = window->geometry();
        const QRect available = AvailableFor(window);
        const bool fits = positionsKnown
                              ? available.contains(frame)
                              : frame.width() <= available.width() && frame.height() <= available.height();
        session.Check(fits, name + QStringLiteral(" is off the screen: ") + Rect(frame) +
                                QStringLiteral(" on ") + Rect(available));
    };

    session.AddWait(
        QStringLiteral("the start window is shown"), [] { return Exposed(BeginForm); },
        [] { return BeginForm.data(); });
    session.Add(QStringLiteral("the start window's place"), [&] {
        startClient = BeginForm->geometry();
        Say(QStringLiteral("start window: client %1, frame %2, screen %3")
                .arg(Rect(startClient), Rect(Frame(BeginForm)), Rect(AvailableFor(BeginForm))));
        onScreen(BeginForm, QStringLiteral("the start window"));
        Shoot(BeginForm, QStringLiteral("start"));
        return true;
    });
    for (int round = 1; round <= kRounds; ++round) {
        const QString r = QStringLiteral(" (round %1)").arg(round);
        session.Add(QStringLiteral("расчет") + r, [&] {
            Click(BeginForm, "BuCalc");
            return true;
        });
        session.AddWait(
            QStringLiteral("the calculation window is shown") + r,
            [&] {
                calculation = qobject_cast<TMainForm*>(QApplication::activeModalWidget());
                return Exposed(calculation);
            },
            [&] { return static_cast<QWidget*>(calculation.data()); });
        session.Add(QStringLiteral("the calculation window's place") + r, [&, round] {
            Say(QStringLiteral("calculation window %1: client %2, frame %3")
                    .arg(round)
                    .arg(Rect(calculation->geometry()), Rect(Frame(calculation))));
            onScreen(calculation, QStringLiteral("the calculation window"));
            if (round == 1)
                Shoot(calculation, QStringLiteral("calculation"));
            if (round == 1)
                calculationClient = calculation->geometry();
            else if (positionsKnown && !xwayland && FitsWhereItStood(calculation, calculationClient))
                session.Check(calculation->geometry().topLeft() == calculationClient.topLeft(),
                              QStringLiteral("the calculation window came back at %1, not at %2")
                                  .arg(Rect(calculation->geometry()), Rect(calculationClient)));
            return true;
        });
        // The preview, every round: the window is reused, and comes back on the screen each time.
        session.Add(QStringLiteral("Печать") + r, [&] {
            Click(calculation, "BuPrint");
            return true;
        });
        session.AddWait(
            QStringLiteral("the preview is shown") + r, [] { return Exposed(FPrintForm); },
            [] { return static_cast<QWidget*>(FPrintForm); });
        session.Add(QStringLiteral("the preview stands above the calculation window") + r, [&, round] {
            Say(QStringLiteral("preview %1: frame %2").arg(round).arg(Rect(Frame(FPrintForm))));
            onScreen(FPrintForm, QStringLiteral("the preview"));
            if (round == 1)
                Shoot(FPrintForm, QStringLiteral("preview"));
            session.Check(FPrintForm->windowHandle()->transientParent() == calculation->windowHandle(),
                          QStringLiteral("the preview does not belong to the calculation window"));
            FPrintForm->close();
            return true;
        });
        session.AddWait(
            QStringLiteral("the preview is closed") + r, [] { return !FPrintForm->isVisible(); }, 0);
        if (round == 1) {
            session.Add(QStringLiteral("Очистить"), [&] {
                Click(calculation, "BuClear");
                return true;
            });
            session.AddWait(
                QStringLiteral("the question is shown"), [] { return Exposed(MesForm); },
                [] { return static_cast<QWidget*>(MesForm.data()); });
            session.Add(QStringLiteral("the question stands above the calculation window"), [&] {
                onScreen(MesForm, QStringLiteral("the message window"));
                session.Check(MesForm->windowHandle()->transientParent() == calculation->windowHandle(),
                              QStringLiteral("the message window does not belong to the calculation window"));
                Click(MesForm, "BuCancel");
                return true;
            });
            session.AddWait(
                QStringLiteral("the question is answered"), [] { return MesForm.isNull(); }, 0);
        }
        // The quote book, every round: it stands above the calculation window, the desktop told so,
        // and opens again where it stood (the round before stored its place with the window's values).
        session.Add(QStringLiteral("Журнал") + r, [&] {
            Click(calculation, "BuQuoteBook");
            return true;
        });
        session.AddWait(
            QStringLiteral("the book is shown") + r, [&] { return Exposed(calculation->QuoteBookWindow()); },
            [&] { return static_cast<QWidget*>(calculation->QuoteBookWindow()); });
        session.Add(QStringLiteral("the book's place") + r, [&, round] {
            QWidget* book = calculation->QuoteBookWindow();
            Say(QStringLiteral("book %1: client %2, frame %3")
                    .arg(round)
                    .arg(Rect(book->geometry()), Rect(Frame(book))));
            onScreen(book, QStringLiteral("the book"));
            session.Check(book->windowHandle()->transientParent() == calculation->windowHandle(),
                          QStringLiteral("the book does not belong to the calculation window"));
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                session.Check(TransientFor(book) == calculation->winId(),
                              QStringLiteral("the desktop is not told that the book belongs to the "
                                             "calculation window"));
            if (round == 1) // the user puts it elsewhere, smaller
                book->setGeometry(QRect(book->geometry().topLeft() - QPoint(150, 60), QSize(640, 480)));
            else if (positionsKnown && !xwayland && FitsWhereItStood(book, bookClient))
                session.Check(book->geometry() == bookClient,
                              QStringLiteral("the book came back at %1, not at %2")
                                  .arg(Rect(book->geometry()), Rect(bookClient)));
            return true;
        });
        session.AddWait(
            QStringLiteral("the book stands") + r, [] { return true; },
            [&] { return static_cast<QWidget*>(calculation->QuoteBookWindow()); });
        session.Add(QStringLiteral("the book closes") + r, [&, round] {
            QWidget* book = calculation->QuoteBookWindow();
            if (round == 1) {
                bookClient = book->geometry();
                Say(QStringLiteral("book moved to: client %1").arg(Rect(bookClient)));
            }
            book->close();
            return true;
        });
        session.AddWait(
            QStringLiteral("the book is closed") + r,
            [&] { return calculation->QuoteBookWindow() == nullptr; }, {}, 0);
        session.Add(QStringLiteral("the calculation window closes") + r, [&] {
            calculation->close();
            return true;
        });
        session.AddWait(
            QStringLiteral("the start window is shown again") + r,
            [&] { return calculation.isNull() && Exposed(BeginForm); }, [] { return BeginForm.data(); });
        session.Add(QStringLiteral("the start window's place again") + r, [&, round] {
            Say(QStringLiteral("start window after round %1: client %2, frame %3")
                    .arg(round)
                    .arg(Rect(BeginForm->geometry()), Rect(Frame(BeginForm))));
            if (positionsKnown && FitsWhereItStood(BeginForm, startClient))
                session.Check(BeginForm->geometry().topLeft() == startClient.topLeft(),
                              QStringLiteral("the start window came back at %1, not at %2")
                                  .arg(Rect(BeginForm->geometry()), Rect(startClient)));
            onScreen(BeginForm, QStringLiteral("the start window"));
            return true;
        });
    }
    session.Add(QStringLiteral("the start window closes"), [] {
        BeginForm->close();
        return true;
    });

    session.Start();
    const int exitCode = RunProgram();
    if (exitCode != 0)
        session.Fail(QStringLiteral("the program ended with %1").arg(exitCode));
    if (session.Failures().isEmpty())
        Say(QString::fromLatin1(kSessionOk));
    return session.Failures().isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir machine;
    screen::ForgetTheMachinesDesktop(machine.path());
    const QString home = machine.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    QTemporaryDir data; // the user's data folder, where the desktop's trash is
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    return RunSession();
}
