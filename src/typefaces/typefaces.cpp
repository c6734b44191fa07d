#include "typefaces/typefaces.h"

#include <QFontDatabase>

namespace typefaces {

namespace {
struct Substitute {
    const char* family;
    const char* substitute;
};
// The families the program was designed with, and what stands in for them.
constexpr Substitute kSubstitutes[] = {
    {"MS Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
};
} // namespace

QString InstalledFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family))
        return family;
    for (const Substitute& s : kSubstitutes)
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.substitute);
    return family;
}

QFont WindowFont(int pixelSize, bool bold) {
    // Looked up once for the run: the database asks fontconfig again on every look-up of a family that
    // is not installed, and a window takes some forty fonts.
    static const QString family = InstalledFamily(QString::fromLatin1(kWindowFamily));
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace typefaces
