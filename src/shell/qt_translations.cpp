/*
 * Loads Qt's own qtbase translation for the given locale from Qt's translations folder, falling
 * back to Russian (Russia), and installs it on the application; returns the translator, or null
 * when neither file loads or installing fails.
 */
#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace shell {

QTranslator* InstallQtTranslations(const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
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
