#include "screen/virtual_screen.h"

#include <QFile>
#include <QtGlobal>

namespace screen {

bool UseVirtualScreen(const QString& folder, QSize size, bool windowFrames) {
    const QString path = folder + QStringLiteral("/screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray description =
        QStringLiteral(R"({"windowFrameMargins": %1, "screens": [{"name": "Virtual", "x": 0, "y": 0,)"
                       R"( "width": %2, "height": %3, "logicalDpi": 96}]})")
            .arg(windowFrames ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(size.width())
            .arg(size.height())
            .toUtf8();
    if (file.write(description) != description.size() || !file.flush())
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}

} // namespace screen
