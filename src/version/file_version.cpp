#include "version/file_version.h"

#include <QFileInfo>

namespace {

// The Windows limit of a module's full name, which the version record has always been read under.
constexpr int kMaxModulePath = 255;

} // namespace

bool ReadFileVersion(const QString& module, quint16& major, quint16& minor, quint16& release,
                     quint16& build) {
    const QString fullName = QFileInfo(module).absoluteFilePath();
    if (module.isEmpty() || fullName.size() > kMaxModulePath)
        return false;
    const std::optional<shell::FileVersionNumbers> version = shell::ReadVersionRecord(fullName);
    if (!version)
        return false;
    major = version->major;
    minor = version->minor;
    release = version->release;
    build = version->build;
    return true;
}
