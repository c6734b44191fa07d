#include "tools/sheet_platform.h"

#include <QtGlobal>

#include <csignal>

namespace tools {

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
}

void ChooseWindowlessPlatform() {
    // The PDF writer takes its fonts from the GUI application; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString UserStateLocation() {
    return QStringLiteral("$XDG_CONFIG_HOME/Brovalin.ini, обычно ~/.config/Brovalin.ini");
}

} // namespace tools
