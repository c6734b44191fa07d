#pragma once
// The registry key that keeps the user's stored values on Windows (HKEY_CURRENT_USER\Software\Brovalin,
// QSettings' native format), held to the settings file's rules: it is checked value by value before
// Qt reads anything from it, and a damaged key is moved aside, never written over.
//
// Qt writes every stored value as a text: REG_SZ, or REG_BINARY holding UTF-16 when the text has a
// NUL in it (the window's placement). A key is damaged when a value is anything else (a number, a
// list, bytes that are no UTF-16 text, a REG_SZ cut by a NUL), when a text holds a serialized object
// ("@Variant(", which Qt would turn back into an object), when its values hold more than
// kMaxSettingsFileSize bytes, or when its subkeys nest deeper than the program ever writes them.

#include <QString>

namespace storage::registry {

// A key's full name, "HKEY_CURRENT_USER\Software\Brovalin"; only keys under HKEY_CURRENT_USER are
// taken. Throws StorageError: Damaged as above, Inaccessible when the key is there but cannot be
// read. A missing key holds nothing yet and passes. Tells whether the key is there.
bool CheckKey(const QString& key);

// Copies the key with everything under it to "<key>.damaged-YYYYMMDD-HHMMSS" ("-2", "-3", ... when
// that name is taken, so earlier copies are kept), deletes it, and returns the copy's full name.
// Throws StorageError (Inaccessible) when it cannot be copied or deleted; a copy that was made is then
// removed again, so the key stays as it was.
QString SetKeyAside(const QString& key);

} // namespace storage::registry
