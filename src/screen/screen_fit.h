#pragma once
// Keeping windows on the screen. The windows have fixed designed sizes and places; a small screen, a
// large scale factor or a restored place from a screen that is gone must not leave a close box or a
// control out of reach. A window that fits on the available area of its screen at its place stands
// there untouched; one that fits but not at its place is moved just enough; one larger than the
// available area keeps its content at the designed size and layout, and the content scrolls inside a
// window that fits.
//
// Designed places are frame positions (the outer corner, as QWidget::move() and pos() of a top-level
// window take them); sizes of content are client sizes. A window the program puts back where it stood is
// placed by its client area: window managers keep to client places most reliably, and tell frame sizes
// late, or with their shadows.

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace screen {

struct Placement {
    QRect frame;  // the outer rectangle, frame included
    QSize client; // the client area within it
    bool operator==(const Placement&) const = default;
};

// Where a window stands whose frame would be at `framePos`, with frame margins `margins` around a
// content of `content`, on the available area `available`; a scroll bar takes `scrollBar` pixels of
// the client area wherever the content has to scroll.
Placement FitOnScreen(QPoint framePos, QSize content, const QMargins& margins, const QRect& available,
                      int scrollBar);

// The available area (work area without panels) of the screen a window whose frame is `frame` stands
// on: the screen holding the frame's centre, else the one it overlaps most, else the primary screen.
// Empty when there is no screen at all.
QRect AvailableAreaFor(const QRect& frame);

// The frame margins `window` has, or will have once the window manager frames it: its own when known,
// else those of another window of the program already framed, else none.
QMargins FrameMarginsOf(const QWidget* window);

// Fits a top-level window of fixed size, built with child widgets at fixed places, on its screen as
// above: moves it, and wraps its children once into a scrolling area when it is too large. The designed
// size is the window's size the first time (afterwards its content's). Called from the window's show
// event, before the window is mapped; for a while after that it follows the window manager's framing.
// A window shown again after being hidden stands where it stood (its client area where it was) when its
// screen is the same. With `framePos`, the window is placed there by the program (its frame), and
// checked once framed.
void FitFixedWindow(QWidget* window, std::optional<QPoint> framePos = std::nullopt);
// The same for a resizable window whose content follows its size (the preview), placed by the program
// with its frame at `framePos`: it is made smaller and moved where it does not fit.
void FitResizableWindow(QWidget* window, QPoint framePos);

// The designed client size of a window fitted by FitFixedWindow, however large the window now is.
QSize ContentSize(const QWidget* window);

// Whether the place of a window fitted above has settled since it was last shown, moved or resized:
// the window manager's framing has been followed, and the last look found the window where it was
// fitted to stand; or the window is no longer followed. True for a window that is not fitted. What
// waits for a window's place (the tests) waits for this rather than for a time.
bool PlacementSettled(const QWidget* window);

// Where the frame of `window` stands centred over the frame of `over` (whose place counts even while it
// is hidden), or over the primary screen's available area without `over`; none when neither is known.
// For FitFixedWindow and FitResizableWindow, which keep it on the screen.
std::optional<QPoint> CentredFramePos(const QWidget* window, const QWidget* over);

// Puts the client area of a top-level `window` at `clientPos`, keeping its size. Placing the client
// asks the window manager for no frame arithmetic of its own (which some get wrong by their shadows),
// and needs no frame size, which is not known before the window has been framed.
void PlaceClient(QWidget* window, QPoint clientPos);

// Puts a fixed window back where saveGeometry() found it, from its show event before FitFixedWindow:
// its client area where it stood, checked once the window manager has framed the window
// (restoreGeometry() places the frame by the frame size known at the time, and before a window has been
// framed none is, which moves the window by its frame on every opening). A maximised or full-screen
// placement, or data of another form, goes to restoreGeometry(). False when the data could not be used.
bool RestorePlacement(QWidget* window, const QByteArray& saved);

// Puts a resizable window back where saveGeometry() found it, from its show event: its size, and its
// client area where it stood, fitted on the screen as FitResizableWindow does and checked once the
// window manager has framed it. A window placed by its frame there instead (restoreGeometry() followed
// by a fit at frameGeometry()) would move by its frame on every opening, since no frame is known before
// a window has been framed. A maximised or full-screen placement, or data of another form, goes to
// restoreGeometry(). False when the data could not be used.
bool RestoreResizablePlacement(QWidget* window, const QByteArray& saved);

// Keeps Qt's own dialogs that the program opens (the print dialog and a printer's properties, file
// choosers, message boxes) on the screen for the rest of the run: a dialog shown, or grown while shown,
// where it does not fit is moved onto the available area of its screen, and made smaller where its
// layout allows. The program's own windows are fitted as they are shown and left to that. Once per
// application; later calls do nothing.
void KeepDialogsOnScreen();

// Makes `window` belong to the window `openedFrom` stands in (its transient parent): the desktop keeps
// it above that window and shows it with it, without `openedFrom` owning it. A null `openedFrom`
// leaves it alone.
void StandAbove(QWidget* window, QWidget* openedFrom);

} // namespace screen
