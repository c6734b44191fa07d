#pragma once
// Runs a piece of a test as an ordinary user. Tests run as root here and in CI, and root reads and
// renames whatever file permissions say: the checks of "permission denied" paths run in a child
// process that has dropped to the user nobody. Run by an ordinary user, the body runs in-process.

#include <QFile>
#include <QString>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

inline constexpr uid_t kNobody = 65534;

// The body's result, 0 meaning success; -1 when the child could not be started or dropped no rights.
inline int RunAsOrdinaryUser(const std::function<int()>& body) {
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(body() & 0x7f);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Lets the ordinary user of RunAsOrdinaryUser reach `path` (a test's temporary folder, which is made
// for its owner only): read and search for everybody, writing for the owner only.
inline bool OpenFolderForReading(const QString& path) {
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
}

} // namespace testsupport
