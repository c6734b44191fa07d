#pragma once
// Finding the system's programs that tests start (servers, X tools): on PATH, or in the system's
// folders, which a test run's PATH may leave out (/usr/sbin, /sbin).

#include <QStandardPaths>
#include <QString>

namespace testsupport {

// The program's path; empty when it is not installed.
inline QString FindProgram(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

} // namespace testsupport
