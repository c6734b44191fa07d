/*
 * Reads the version record from its ELF section. The section must hold at least a whole
 * VersionRecord whose magic matches kVersionMagic, and the four numbers are converted from the
 * file's byte order, in which the section stores them.
 */
#include "version/file_version.h"

#include <QtEndian>

#include <cstring>

#include "version/elf_section.h"
#include "version/version_record.h"

namespace shell {

std::optional<FileVersionNumbers> ReadVersionRecord(const QString& fullName) {
    const std::optional<ElfSection> section = ReadElfSection(fullName, kVersionSection);
    if (!section || section->data.size() < qsizetype(sizeof(VersionRecord)))
        return std::nullopt;
    // Copied out rather than cast, since the section's bytes need not be aligned for the record.
    VersionRecord record;
    std::memcpy(&record, section->data.constData(), sizeof record);
    if (std::memcmp(record.magic, kVersionMagic, sizeof record.magic) != 0)
        return std::nullopt;
    const auto value = [&](quint16 v) {
        return section->bigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
    };
    return FileVersionNumbers{value(record.major), value(record.minor), value(record.release),
                              value(record.build)};
}

} // namespace shell
