#pragma once
// What raschet-sheet does differently on Linux and on Windows: how its standard streams take bytes,
// which Qt platform draws its PDF without a window, and where the user's own stored values are.

#include <QString>

namespace tools {

// Standard output takes the bytes as they are written, and a failed write is reported as an error:
// on Linux a reader that went away makes writing fail instead of ending the program (SIGPIPE); on
// Windows the streams are binary (no CR is put before each LF of the CSV's CR LF lines or into a PDF)
// and a console shows the UTF-8 messages as they are.
void PrepareStandardStreams();

// Sets the Qt platform for a run without windows, unless one is chosen already: offscreen on Linux,
// where there may be no display; on Windows the platform's own, which needs no display and is where the
// system's fonts are found. Called before the application object is made.
void ChooseWindowlessPlatform();

// Where the user's own stored values are kept, as the help names it.
QString UserStateLocation();

} // namespace tools
