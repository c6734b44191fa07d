#pragma once
// The four numbers of the version record that the build writes into the program file, read back from
// the file: on Linux a section of the ELF file (version_record.cpp.in, file_version_elf.cpp), on
// Windows the fixed part of the file's VERSIONINFO resource (version_record.rc.in,
// file_version_windows.cpp). ReadFileVersion is what the programs call; ReadVersionRecord is the part
// that differs.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace shell {

struct FileVersionNumbers {
    quint16 major = 0;
    quint16 minor = 0;
    quint16 release = 0;
    quint16 build = 0;
};

// The record of the program file at the full path `fullName`; nullopt when the file cannot be read,
// is no program file of the platform, or carries no record.
std::optional<FileVersionNumbers> ReadVersionRecord(const QString& fullName);

} // namespace shell

// Reads the four numbers of the version record of the program file `module` (on Linux the ELF section
// ".raschet_version", on Windows the fixed file version of the VERSIONINFO resource). True when read;
// false, with the numbers untouched, for a missing or unreadable file, a file without a record, or a
// full file name longer than 255 characters.
bool ReadFileVersion(const QString& module, quint16& major, quint16& minor, quint16& release, quint16& build);
