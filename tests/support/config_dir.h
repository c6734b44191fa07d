#pragma once
// A private configuration directory for one test: XDG_CONFIG_HOME and QSettings' user INI path point
// into a fresh temporary folder for the fixture's life, and back as they were afterwards (unset again
// when they were unset).

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>

#include "support/scoped_env.h"

namespace testsupport {

inline void PointSettingsAt(const QString& dir) {
    qputenv("XDG_CONFIG_HOME", dir.toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}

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

  private:
    QTemporaryDir m_dir;
    std::optional<ScopedEnv> m_env;
};

} // namespace testsupport
