#include "artwork/artwork.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitArtworkResource() {
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    Q_UNUSED(done);
}

namespace shell {

QString ArtworkPath(const char* fileName) {
    InitArtworkResource();
    return QStringLiteral(":/artwork/") + QString::fromLatin1(fileName);
}

QByteArray ArtworkBytes(const char* fileName) {
    QFile file(ArtworkPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QPixmap ArtworkPixmap(const char* fileName) {
    return QPixmap(ArtworkPath(fileName));
}

namespace {

QHash<QString, QIcon>* g_icons = nullptr;

void ForgetIcons() {
    delete g_icons;
    g_icons = nullptr;
}

// Each icon is made once for the run, while an application object exists: a new QIcon has new pictures,
// and the style and the window system keep what they draw of an icon in caches keyed by its pictures, so
// every window opened would add copies of its own.
QIcon IconOf(std::initializer_list<const char*> fileNames) {
    QString key;
    for (const char* name : fileNames)
        key += QLatin1String(name) + u'|';
    if (g_icons != nullptr) {
        if (const auto known = g_icons->constFind(key); known != g_icons->cend())
            return *known;
    }
    QIcon icon;
    for (const char* name : fileNames)
        icon.addFile(ArtworkPath(name));
    if (QCoreApplication::instance() != nullptr) {
        if (g_icons == nullptr) {
            g_icons = new QHash<QString, QIcon>;
            qAddPostRoutine(ForgetIcons); // the pictures go before the application object
        }
        g_icons->insert(key, icon);
    }
    return icon;
}

} // namespace

QIcon CalculatorIcon() {
    return IconOf({"calculator32.png", "calculator16.png"});
}
QIcon HelpBookIcon() {
    return IconOf({"help_book32.png", "help_book16.png"});
}
QIcon ContinueButtonIcon() {
    return IconOf({"tick16.png"});
}
QIcon RetryButtonIcon() {
    return IconOf({"retry16.png"});
}
QIcon CancelButtonIcon() {
    return IconOf({"cancel16.png"});
}
QIcon HelpButtonIcon() {
    return IconOf({"question16.png"});
}
QIcon ClearButtonIcon() {
    return IconOf({"broom16.png"});
}
QIcon PrintButtonIcon() {
    return IconOf({"printer16.png"});
}

} // namespace shell
