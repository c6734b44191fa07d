/*
 * Prepares the process for Qt's headless platform. UseVirtualScreen writes a one-screen JSON
 * description and points QT_QPA_PLATFORM at it. ForgetTheMachinesDesktop clears the scale, style,
 * locale and printer variables the host desktop would otherwise pass in. Both only change the
 * environment, so Qt sees them only when its application object is made afterwards.
 */
#include "screen/virtual_screen.h"

#include <QFile>
#include <QtGlobal>

#include <clocale>

namespace screen {

bool UseVirtualScreen(const QString& folder, QSize size, bool windowFrames) {
    const QString path = folder + QStringLiteral("/screen.json");
    QFile file(path);
    // Truncate makes the new description replace any earlier screen.json completely.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray description =
        QStringLiteral(R"({"windowFrameMargins": %1, "screens": [{"name": "Virtual", "x": 0, "y": 0,)"
                       R"( "width": %2, "height": %3, "logicalDpi": 96}]})")
            .arg(windowFrames ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(size.width())
            .arg(size.height())
            .toUtf8();
    // A short write or a failed flush returns before QT_QPA_PLATFORM is set, so the platform stays
    // as it was.
    if (file.write(description) != description.size() || !file.flush())
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}

void ForgetTheMachinesDesktop(const QString& folder) {
    for (const char* name :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DEVICE_PIXEL_RATIO",
          "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME",
          "QT_QPA_SYSTEM_ICON_THEME", "QT_WIDGETS_RTL"})
        qunsetenv(name);
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                             "LC_MESSAGES", "LC_PAPER", "LC_MEASUREMENT", "LANGUAGE"})
        qunsetenv(name);
    qputenv("LANG", "C.UTF-8");
    // qputenv reaches only Qt and the child processes; setlocale also switches this process's C
    // library to C.UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    qputenv("CUPS_SERVER", QFile::encodeName(folder + QStringLiteral("/no-print-server")));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

} // namespace screen
