#include "widgets/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace shell {

namespace {
constexpr const char* kBuiltInFolder = ":/qt-translations";
} // namespace

QTranslator* InstallQtTranslations(const QLocale& locale) {
    // Translations built into the program (the Windows program carries Qt's, as a static Qt has none
    // installed beside it), else the ones Qt installed with itself.
    const QString folder = QDir(QString::fromLatin1(kBuiltInFolder)).exists()
                               ? QString::fromLatin1(kBuiltInFolder)
                               : QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase");
    const QString prefix = QStringLiteral("_");
    if (!translator->load(locale, name, prefix, folder) &&
        !translator->load(QLocale(QLocale::Russian, QLocale::Russia), name, prefix, folder))
        return nullptr;
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release(); // owned by the application
}

} // namespace shell
