#pragma once
// Stand-ins for the desktop's tools that the program starts (xdg-email, xdg-open): small shell scripts
// in a folder of the test's own, the only folder on PATH while they are in use, each writing the
// arguments it was given, one a line, into a file beside it and ending with the exit code it was made
// with. The session's D-Bus is pointed at nothing, so that no file manager of the machine answers.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "support/scoped_env.h"

namespace testsupport {

class StandInTools {
  public:
    StandInTools()
        : m_path("PATH", m_dir.path().toUtf8()),
          m_bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_dir.path() + "/no-bus").toUtf8()) {}

    // A tool `name` that records its arguments and exits with `exitCode`.
    void Add(const QString& name, int exitCode = 0) {
        const QString script =
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit %2\n")
                .arg(Record(name))
                .arg(exitCode);
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments `name` was started with; nothing when it was not started.
    QStringList Arguments(const QString& name) const {
        QFile file(Record(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

  private:
    QString Record(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".args")); }

    QTemporaryDir m_dir;
    ScopedEnv m_path;
    ScopedEnv m_bus;
};

} // namespace testsupport
