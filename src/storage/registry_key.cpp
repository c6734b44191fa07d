/*
 * Checks and sets aside the registry key under HKEY_CURRENT_USER that holds the stored values.
 * CheckKey opens the key read-only and hands it to CheckValues. CheckValues walks every value,
 * then recurses into each subkey, carrying one running byte total across the whole tree so that
 * the size limit applies to the key as a whole. SetKeyAside creates a new sibling key with a
 * timestamped name, copies the tree into it, and deletes the original only after that. Every
 * failure becomes a StorageError: Damaged for bad content, Inaccessible for a failed system call,
 * with the system's own wording attached.
 */
#include "storage/registry_key.h"

#include <QDateTime>
#include <QStringView>

#include <windows.h>

#include <string>
#include <vector>

#include "storage/form_storage.h"

namespace storage::registry {

namespace {

// Every accepted key name must start with this prefix, compared case-insensitively; the rest of
// the name is the subkey opened under HKEY_CURRENT_USER.
constexpr QLatin1String kUserRoot("HKEY_CURRENT_USER\\");
// The program writes its values at the key and one level below it ([MainForm]).
constexpr int kMaxDepth = 8;

// A key handle closed when it goes.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (m_handle != nullptr)
            ::RegCloseKey(m_handle);
    }
    // Copying is deleted so that each handle is held, and closed, by exactly one Key.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Hands the handle's address to the registry calls that open or create a key; a handle already
    // held is overwritten without being closed, so SetKeyAside closes and clears it before reusing
    // the Key.
    HKEY* Out() { return &m_handle; }
    HKEY Get() const { return m_handle; }

  private:
    HKEY m_handle = nullptr;
};

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Strips the root prefix. A name outside HKEY_CURRENT_USER, or the bare root itself, is refused as
// Inaccessible, so nothing above the user's own keys is ever opened, copied or deleted. Example:
// "hkey_current_user\Software\X" gives "Software\X", while "HKEY_CURRENT_USER\" alone throws.
QString SubkeyOf(const QString& key) {
    if (!key.startsWith(kUserRoot, Qt::CaseInsensitive) || key.size() == kUserRoot.size())
        throw StorageError(StorageFault::Inaccessible,
                           "Раздел реестра " + Utf8(key) + " не принадлежит пользователю");
    return key.mid(kUserRoot.size());
}

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

StorageError Damaged(const QString& key, const QString& why) {
    return StorageError(StorageFault::Damaged,
                        "Раздел реестра " + Utf8(key) + " поврежден (" + Utf8(why) + ")");
}

// Asks the system for the wording of `error` in a buffer that the system allocates; when no
// wording is found, the bare code is used instead. `what` names the step that failed.
StorageError Inaccessible(const QString& key, const char* what, LONG error) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString reason =
        text != nullptr ? QString::fromWCharArray(text).trimmed() : QStringLiteral("ошибка %1").arg(error);
    ::LocalFree(text);
    return StorageError(StorageFault::Inaccessible, "Нет доступа к разделу реестра " + Utf8(key) + " (" +
                                                        what + ": " + Utf8(reason) + ")");
}

// Whether `units` is UTF-16 text: every surrogate in a pair, and no NUL unless `nulAllowed`.
bool IsText(const char16_t* units, std::size_t count, bool nulAllowed) {
    // Example: the units 0xD83D 0xDE00 pass as one pair, and `i` skips the low half. A lone
    // 0xDE00, or a 0xD83D as the last unit, fails.
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit == 0 && !nulAllowed)
            return false;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == count || !QChar::isLowSurrogate(units[i + 1]))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return false;
        }
    }
    return true;
}

// Checks the values of one key and the keys under it; `total` counts the bytes of names and values.
void CheckValues(HKEY handle, const QString& name, int depth, qint64& total) {
    DWORD subkeys = 0;
    DWORD maxSubkeyName = 0;
    DWORD values = 0;
    DWORD maxValueName = 0;
    DWORD maxData = 0;
    // The query reports the longest value name and the largest data in this key, so the buffers
    // below are sized once. Name lengths come in characters without the terminating NUL, hence the
    // +1.
    LONG result = ::RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, &maxSubkeyName, nullptr,
                                     &values, &maxValueName, &maxData, nullptr, nullptr);
    if (result != ERROR_SUCCESS)
        throw Inaccessible(name, "чтение", result);
    if (maxData > kMaxSettingsFileSize)
        throw Damaged(name, QStringLiteral("больше 1 МБ"));

    // A value that has grown past these sizes since the query comes back as ERROR_MORE_DATA below,
    // and is taken as changing while being read.
    std::vector<wchar_t> valueName(maxValueName + 1);
    std::vector<unsigned char> data(maxData + 2);
    for (DWORD i = 0; i < values; ++i) {
        // Both lengths are reset on every pass, because RegEnumValueW overwrites them with what it
        // returned.
        DWORD nameLength = DWORD(valueName.size());
        DWORD type = 0;
        DWORD size = DWORD(data.size());
        result =
            ::RegEnumValueW(handle, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break; // another program took values away meanwhile: what is left is checked
        if (result == ERROR_MORE_DATA)
            throw Damaged(name, QStringLiteral("значения меняются во время чтения"));
        if (result != ERROR_SUCCESS)
            throw Inaccessible(name, "чтение", result);
        const QString value = QString::fromWCharArray(valueName.data(), int(nameLength));
        // Names count two bytes per character and data counts its byte size. Example: a value
        // named "pos" holding 40 bytes adds 46.
        total += qint64(nameLength) * 2 + size;
        if (total > kMaxSettingsFileSize)
            throw Damaged(name, QStringLiteral("больше 1 МБ"));

        const auto notText = [&] { return Damaged(name, QStringLiteral("значение %1 не текст").arg(value)); };
        // Only the types Qt writes text as are accepted; a number, a multi-string or any other
        // type makes the key damaged.
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_BINARY)
            throw notText();
        // UTF-16 is made of whole two-byte units, so an odd size cannot be text.
        if (size % 2 != 0)
            throw notText();
        const auto* units = reinterpret_cast<const char16_t*>(data.data());
        std::size_t count = size / 2;
        if (type != REG_BINARY && count > 0 && units[count - 1] == 0)
            --count; // a string's own terminating NUL
        // A text with a NUL in it is kept as REG_BINARY; in a string Qt would read only up to it.
        if (!IsText(units, count, type == REG_BINARY))
            throw notText();
        // The serialized-object marker is refused in a value of any accepted type, REG_BINARY
        // included.
        if (QStringView(units, qsizetype(count)).contains(u"@Variant("))
            throw Damaged(name, QStringLiteral("значение %1 содержит сериализованный объект").arg(value));
    }

    if (subkeys == 0)
        return;
    if (depth >= kMaxDepth)
        throw Damaged(name, QStringLiteral("слишком много вложенных разделов"));
    std::vector<wchar_t> subkeyName(maxSubkeyName + 1);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD length = DWORD(subkeyName.size());
        result = ::RegEnumKeyExW(handle, i, subkeyName.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            throw Inaccessible(name, "чтение", result);
        const QString child = QString::fromWCharArray(subkeyName.data(), int(length));
        // Each subkey's handle lives only for its own check and is closed at the end of the pass,
        // so at most one handle per nesting level is open at a time.
        Key sub;
        result = ::RegOpenKeyExW(handle, subkeyName.data(), 0, KEY_READ, sub.Out());
        if (result != ERROR_SUCCESS)
            throw Inaccessible(name + QLatin1Char('\\') + child, "чтение", result);
        // The same `total` is passed down, so the size limit covers the whole tree; the full path
        // is carried for messages.
        CheckValues(sub.Get(), name + QLatin1Char('\\') + child, depth + 1, total);
    }
}

} // namespace

// Returns false only when the key does not exist; any other failure to open is Inaccessible. A key
// that opens is checked in full before true is returned.
bool CheckKey(const QString& key) {
    const std::wstring subkey = Wide(SubkeyOf(key));
    Key handle;
    const LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, handle.Out());
    if (result == ERROR_FILE_NOT_FOUND)
        return false; // nothing stored yet
    if (result != ERROR_SUCCESS)
        throw Inaccessible(key, "чтение", result);
    qint64 total = 0;
    CheckValues(handle.Get(), key, 0, total);
    return true;
}

QString SetKeyAside(const QString& key) {
    const QString subkey = SubkeyOf(key);
    Key source;
    // The key is opened first, so a missing or unreadable key throws before any copy is created.
    LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(subkey).c_str(), 0, KEY_READ, source.Out());
    if (result != ERROR_SUCCESS)
        throw Inaccessible(key, "чтение", result);

    // Local time is used. Example: "Software\X" becomes "Software\X.damaged-YYYYMMDD-HHMMSS".
    const QString base = subkey + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    Key copy;
    // RegCreateKeyExW opens an existing key instead of failing, so `disposition` is what tells a
    // new key from an earlier copy of the same name. The loop stops only at a name that did not
    // exist, trying "-2", "-3" and so on in turn.
    for (int n = 2;; ++n) {
        DWORD disposition = 0;
        result =
            ::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(target).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, copy.Out(), &disposition);
        if (result != ERROR_SUCCESS)
            throw Inaccessible(QString(kUserRoot) + target, "создание", result);
        if (disposition == REG_CREATED_NEW_KEY)
            break;
        ::RegCloseKey(copy.Get()); // an earlier copy: kept, the next name is tried
        *copy.Out() = nullptr;
        target = base + QLatin1Char('-') + QString::number(n);
    }
    // Copies the source key's values and subkeys into the new, empty key.
    result = ::RegCopyTreeW(source.Get(), nullptr, copy.Get());
    if (result != ERROR_SUCCESS) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(target).c_str());
        throw Inaccessible(key, "копирование", result);
    }
    // The copy is whole from here on: it stays even when the key cannot be deleted (or only in part).
    result = ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(subkey).c_str());
    // The message joins the reason the deletion failed with the copy's full name, so the copy can
    // be found.
    if (result != ERROR_SUCCESS)
        throw StorageError(StorageFault::Inaccessible, Utf8(Inaccessible(key, "удаление", result).what()) +
                                                           "; копия сохранена под именем " +
                                                           Utf8(QString(kUserRoot) + target));
    // The root prefix is restored, so the name has the same form as the one passed in.
    return QString(kUserRoot) + target;
}

} // namespace storage::registry
