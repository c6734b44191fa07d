// main() of every test program: GUI tests run headless, the same on every machine, and nothing touches
// the user's own settings, documents or printers.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "screen/virtual_screen.h"
#include "support/config_dir.h"

namespace {

// Qt's headless platform on one virtual screen of RASCHET_TEST_SCREEN ("WIDTHxHEIGHT", or
// "WIDTHxHEIGHT@SCALE" for a scale factor; a desktop's 1920x1200 unless set), with window frames of a
// few pixels, so that placement is tested with frame offsets. Another platform, or one given options
// already, is left as it is.
void UseTestScreen(const QString& configDir) {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    int width = 1920;
    int height = 1200;
    const QList<QByteArray> screenAndScale = qgetenv("RASCHET_TEST_SCREEN").split('@');
    if (screenAndScale.size() == 2 && screenAndScale[1].toDouble() > 0)
        qputenv("QT_SCALE_FACTOR", screenAndScale[1]);
    const QList<QByteArray> size = screenAndScale[0].split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    screen::UseVirtualScreen(configDir, QSize(width, height), true);
}

} // namespace

int main(int argc, char** argv) {
    // The desktop the tests are run from (its display, scale, style, locale and printers) changes
    // nothing: the tests run headless, on the program's own desktop. (On Windows the tests take the
    // platform's own: Qt's headless one finds no fonts there.)
    QTemporaryDir machine;
    screen::ForgetTheMachinesDesktop(machine.path());
#ifndef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The user's home, with the documents and the trash in it, is a temporary one.
    const QString home = machine.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    QTemporaryDir screenConfig;
    UseTestScreen(screenConfig.path());
    // A process-wide fallback; tests that store settings take their own ScopedConfigDir.
    testsupport::ScopedConfigDir fallbackConfig;
    // The user's data folder, where the desktop's trash is: never the user's own. Without one (no
    // ~/.local/share) Qt puts a trash's files/ and info/ into the working directory.
    QTemporaryDir fallbackData;
    qputenv("XDG_DATA_HOME", fallbackData.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
