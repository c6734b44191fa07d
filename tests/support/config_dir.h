#pragma once
// A private configuration directory for one test: XDG_CONFIG_HOME and QSettings' user INI path point
// into a fresh temporary folder for the fixture's life, and back as they were afterwards (unset again
// when they were unset). On Windows, where the user's stored values are in the registry, the user's
// key points at a private key for the same time (HKEY_CURRENT_USER\Software\Brovalin-tests\<name>),
// removed afterwards with the copies set aside beside it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include "support/scoped_env.h"

#ifdef Q_OS_WIN
#include <QCryptographicHash>

#include <windows.h>

#include "storage/form_storage.h"
#endif

namespace testsupport {

inline void PointSettingsAt(const QString& dir) {
    qputenv("XDG_CONFIG_HOME", dir.toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}

#ifdef Q_OS_WIN
// The user's registry key pointed at a private one named after `folder` for the object's life.
class ScopedUserKey {
  public:
    explicit ScopedUserKey(const QString& folder)
        : m_name(QString::fromLatin1(
              QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16))),
          m_old(storage::FormStorage::UserKey()) {
        storage::FormStorage::SetUserKey(QStringLiteral("HKEY_CURRENT_USER\\") + kParent + m_name);
    }
    ~ScopedUserKey() {
        storage::FormStorage::SetUserKey(m_old);
        HKEY parent = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kParent.utf16()), 0,
                            KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
            return;
        // The key and the damaged copies set aside beside it ("<name>.damaged-...").
        std::vector<QString> doomed;
        wchar_t child[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            if (::RegEnumKeyExW(parent, i, child, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            const QString found = QString::fromWCharArray(child, int(length));
            if (found == m_name || found.startsWith(m_name + QLatin1Char('.')))
                doomed.push_back(found);
        }
        for (const QString& name : doomed)
            ::RegDeleteTreeW(parent, reinterpret_cast<const wchar_t*>(name.utf16()));
        ::RegCloseKey(parent);
    }
    ScopedUserKey(const ScopedUserKey&) = delete;
    ScopedUserKey& operator=(const ScopedUserKey&) = delete;

  private:
    inline static const QString kParent = QStringLiteral("Software\\Brovalin-tests\\");
    QString m_name;
    QString m_old;
};
#endif

class ScopedConfigDir {
  public:
    ScopedConfigDir() : m_env(std::in_place, "XDG_CONFIG_HOME", m_dir.path().toUtf8()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    ~ScopedConfigDir() {
        m_env.reset();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScopedConfigDir(const ScopedConfigDir&) = delete;
    ScopedConfigDir& operator=(const ScopedConfigDir&) = delete;

    QString Path() const { return m_dir.path(); }
    // The file the program keeps its stored values in.
    QString IniFile() const { return m_dir.path() + QStringLiteral("/Brovalin.ini"); }
    // Makes the user's documents folder, "Документы" in this folder, and names it in user-dirs.dirs,
    // where the desktop's documents folder is looked up. Its path; empty when it could not be made.
    QString MakeDocumentsFolder() const {
        const QString documents = m_dir.path() + QStringLiteral("/Документы");
        QFile dirs(m_dir.path() + QStringLiteral("/user-dirs.dirs"));
        if (!QDir().mkpath(documents) || !dirs.open(QIODevice::WriteOnly) ||
            dirs.write(("XDG_DOCUMENTS_DIR=\"" + documents + "\"\n").toUtf8()) < 0)
            return {};
        return documents;
    }

  private:
    QTemporaryDir m_dir;
    std::optional<ScopedEnv> m_env;
#ifdef Q_OS_WIN
    ScopedUserKey m_userKey{m_dir.path()};
#endif
};

} // namespace testsupport
