/*
 * Takes the four version numbers from the fixed part of a Windows file's VERSIONINFO resource
 * through the system's version functions.
 */
#include "version/file_version.h"

#include <QDir>

#include <windows.h>

#include <vector>

namespace shell {

// The fixed file version of the VERSIONINFO resource, as the system's version functions give it.
std::optional<FileVersionNumbers> ReadVersionRecord(const QString& fullName) {
    const std::wstring path = QDir::toNativeSeparators(fullName).toStdWString();
    DWORD ignored = 0;
    // A size of 0 means the file cannot be read or has no version resource.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> info(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        return std::nullopt;
    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The query path "\\" names the root block, which is the VS_FIXEDFILEINFO structure.
    if (!::VerQueryValueW(info.data(), L"\\", &fixed, &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* record = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (record->dwSignature != VS_FFI_SIGNATURE)
        return std::nullopt;
    // Each DWORD holds two numbers, high word first: a dwFileVersionMS of 0x00020005 gives major 2
    // and minor 5.
    return FileVersionNumbers{HIWORD(record->dwFileVersionMS), LOWORD(record->dwFileVersionMS),
                              HIWORD(record->dwFileVersionLS), LOWORD(record->dwFileVersionLS)};
}

} // namespace shell
