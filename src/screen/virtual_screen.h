#pragma once
// Qt's headless platform ("offscreen") on one virtual screen of a chosen size at 96 dots per inch, for
// the screenshots program and the tests: the windows are laid out and drawn as on a desktop's screen,
// the same on every machine.

#include <QSize>
#include <QString>

namespace screen {

// Points Qt's platform at one virtual screen of `size`; with `windowFrames`, top-level windows get frames
// of a few pixels, as under a window manager, so that frame and client places differ. The screen's
// description is written into `folder`. Call before the application object is made. False, with the
// platform left as it was, when the description cannot be written.
bool UseVirtualScreen(const QString& folder, QSize size, bool windowFrames);

// Keeps the machine's own desktop out of the process (and the programs it starts): Qt's variables for
// scale, font DPI, style and platform theme are removed; the locale is C.UTF-8, numbers with a point
// (whoever needs another sets it); the print system is pointed at a server that does not exist, in
// `folder`, so the machine's printers are not seen (whoever prints starts a server of its own). Call
// before the application object is made.
void ForgetTheMachinesDesktop(const QString& folder);

} // namespace screen
