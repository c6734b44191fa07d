#pragma once
// Qt's headless platform ("offscreen") on one virtual screen of a chosen size at 96 dots per inch, for
// the screenshots program and the tests: the windows are laid out and drawn as on a desktop's screen.

#include <QSize>
#include <QString>

namespace screen {

// Points Qt's platform at one virtual screen of `size`; with `windowFrames`, top-level windows get frames
// of a few pixels, as under a window manager, so that frame and client places differ. The screen's
// description is written into `folder`. Call before the application object is made. False, with the
// platform left as it was, when the description cannot be written.
bool UseVirtualScreen(const QString& folder, QSize size, bool windowFrames);

} // namespace screen
