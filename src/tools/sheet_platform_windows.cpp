#include "tools/sheet_platform.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tools {

void PrepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
}

void ChooseWindowlessPlatform() {
    // Qt's own choice, the windows platform: it shows nothing unless asked to.
}

QString UserStateLocation() {
    return QStringLiteral("реестр, HKEY_CURRENT_USER\\Software\\Brovalin");
}

} // namespace tools
