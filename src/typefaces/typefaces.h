#pragma once
// The program's typefaces, all of them: the windows were laid out for "MS Sans Serif" at pixel heights,
// the printed page and the preview for "Times New Roman" and "Arial" at their sizes. Where a family
// is not installed (on Linux none of them is), its metric-compatible Liberation family stands in, so
// texts keep the room the layouts give them whatever the screen's DPI.

#include <QFont>
#include <QString>

namespace typefaces {

inline constexpr const char* kWindowFamily = "MS Sans Serif";

// The family itself when it is installed, else the one that stands in for it; a family without a
// substitute is given back as it is.
QString InstalledFamily(const QString& family);

// The windows' font at a character height in pixels. Its family is looked up at the first call, which
// needs the application object.
QFont WindowFont(int pixelSize, bool bold = false);

} // namespace typefaces
