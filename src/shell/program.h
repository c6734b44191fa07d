#pragma once
// The program's run, as main() starts it: the application's title, icon and font, then the windows of
// the whole run in their order, and the event loop until the start window is closed.

#include <QStringList>

// Needs the QApplication made; returns the exit code, always 0. An exception that escapes start-up is
// shown in the exception box first. A file named in `arguments` (the command line without the program;
// the file manager names the quote the user opened) is shown at once as a quote in the calculation
// window, the start window hidden behind it.
int RunProgram(const QStringList& arguments = {});
