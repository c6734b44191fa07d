#pragma once
// The saved inputs of the calculation window, kept per user under the name Software\Brovalin: on
// Linux the INI file Brovalin.ini in the user's configuration directory ($XDG_CONFIG_HOME), on Windows
// the registry key itself.
//
// Values are stored as texts under the control property names ("EdFloorL.Text", "ChSeal.Checked",
// "StStorePrice.Caption", ...) at the top level; the window's placement under [MainForm].
//
// Stored values that could not be read are never written over. A file that cannot be read as the
// program's settings (a format error, not text, larger than kMaxSettingsFileSize, or holding a
// serialized object "@Variant(") is damaged: reading it fails, storing into it is refused, and the
// window moves it aside (SetDamagedFileAside) before it starts afresh. A file that exists but cannot be
// opened is inaccessible: reading and storing both fail and nothing touches it. The file is checked
// before Qt parses it, so a damaged file is never deserialized.

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace storage {

// Property name -> stored text, the values at the file's top level (which names the window keeps is
// the window model's table, model/stored_properties.h). A property that was never stored is absent.
using StoredValues = std::map<std::string, std::string>;

// The program's own file is about 2 KB; anything over this is no settings file of ours. Nothing the
// program writes in this format (the settings, a quote, the shop's lists) may be larger: a file the
// reader would refuse is never written (TooLargeToStore).
inline constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;

// Why stored values could not be read or written.
enum class StorageFault {
    Damaged,      // the file is there but is not the program's settings: it may be moved aside
    Inaccessible, // the file (or its folder) cannot be opened: it must be left as it is
    NewerFormat,  // written by a newer version of the program in a format this one does not know
    Missing,      // there is no such file (a quote deleted meanwhile)
    Busy,         // another copy of the program holds its lock longer than the program waits
    Conflict,     // a quote changed or deleted by another copy since this one read it (QuoteConflict)
};

// What a stored file is to the user, for the messages: the settings file or a quote.
enum class StoredFileKind { Settings, Quote };

class StorageError : public std::runtime_error {
  public:
    StorageError(StorageFault fault, const std::string& message)
        : std::runtime_error(message), m_fault(fault) {}
    StorageFault Fault() const { return m_fault; }

  private:
    StorageFault m_fault;
};

// The error for a text of `size` bytes that is not written because its reader would refuse it (larger
// than kMaxSettingsFileSize): Inaccessible, as for a file that cannot be written; the message names
// `fileName` when given and says why.
StorageError TooLargeToStore(qint64 size, const QString& fileName = QString());

class FormStorage {
  public:
    // Over the current user's own stored state.
    FormStorage();
    // Over an INI file of the same format (the headless command, tests), or a quote file.
    explicit FormStorage(const QString& iniFile, StoredFileKind kind = StoredFileKind::Settings);
#ifdef Q_OS_WIN
    // Over a registry key of the current user ("HKEY_CURRENT_USER\Software\..."), as the user's own.
    struct RegistryKey {
        QString name;
    };
    explicit FormStorage(const RegistryKey& key);

    // The key of the user's own stored values, HKEY_CURRENT_USER\Software\Brovalin, unless the
    // process pointed it elsewhere: the tests point it at a key of their own, as they point
    // XDG_CONFIG_HOME at a folder of their own on Linux. An empty key is the user's own again.
    static QString UserKey();
    static void SetUserKey(const QString& key);
#endif
    ~FormStorage();
    FormStorage(const FormStorage&) = delete;
    FormStorage& operator=(const FormStorage&) = delete;

    // Throws StorageError when the stored values cannot be read. Never changes the file.
    StoredValues Restore() const;
    QByteArray Placement() const;
    // The texts of one [section] other than the stored properties' (a quote's header), by key.
    QMap<QString, QString> Section(const QString& section) const;

    // Throw StorageError when the values could not be written, and without writing anything when the
    // file there is damaged or inaccessible, when its lock stays taken (Busy) for kLockWait, or when
    // the file would become larger than kMaxSettingsFileSize (TooLargeToStore).
    void Store(const StoredValues& values);
    void StorePlacement(const QByteArray& geometry);
    // Replaces the keys of one [section] other than the stored properties' with `texts`.
    void StoreSection(const QString& section, const QMap<QString, QString>& texts);

    // Moves a damaged file aside as "<file>.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3", ... when that
    // name is taken, so earlier copies are kept) and returns the name it now has. Throws StorageError
    // (Inaccessible) when it cannot be moved.
    QString SetDamagedFileAside();

    // The file's name, or the registry key's full name.
    QString FileName() const {
        return m_fileName;
    }
    bool InRegistry() const {
        return m_native;
    }

    // The file's bytes after every check above: throws StorageError when the file there cannot be read
    // as the program's settings; empty when there is no file.
    QByteArray CheckedBytes() const;
    // Checks the store as CheckedBytes does; false when nothing is stored yet (no file, no key), so
    // that reading makes nothing: QSettings creates a missing registry key as soon as it opens it.
    bool CheckedAndThere() const;

  private:
    QSettings& Settings() const;
    // Sets values through `fill` and writes them out.
    void Write(const std::function<void(QSettings&)>& fill);

    QString m_fileName;
    StoredFileKind m_kind = StoredFileKind::Settings;
    bool m_native = false; // the registry: no file to check
    mutable std::unique_ptr<QSettings> m_settings;
};

// Why `bytes` cannot be a stored file of the program's INI format (the settings file, a quote, the
// shop's lists): "больше 1 МБ", "не текстовый файл", "содержит сериализованные объекты", "ошибка
// формата"; nullptr for a file that may be read. Checked before Qt parses anything.
const char* IniFileDamage(const QByteArray& bytes);

// What the calculation window found when it opened: the values and placement to restore, whether
// closing may store (false when the stored file could not be opened and must be left alone), and, when
// something went wrong, the message for the user (empty otherwise). A damaged file has been moved
// aside; the message says where it was kept.
struct OpenedState {
    StoredValues values;
    QByteArray placement;
    bool storeAllowed = true;
    QString problem;
};
OpenedState OpenStoredState(FormStorage& storage);

} // namespace storage
