#pragma once
// Qt's own texts (the print dialog and its page setup, the edit fields' context menus, the standard
// buttons) in the user's language: the translations Qt installs with itself (qtbase_*.qm, found through
// QLibraryInfo), or those built into the program (":/qt-translations", the Windows program's). The
// program's own texts are Russian and are not translated.

#include <QLocale>

class QTranslator;

namespace shell {

// Loads and installs Qt's translation for `locale`, or the Russian one when Qt has none for it (a
// plain "C" locale). The translator belongs to the application. Null when no translation is installed.
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());

} // namespace shell
