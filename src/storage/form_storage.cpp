/*
 * Reads and writes stored values through QSettings, either as an INI file (settings or a quote)
 * or, on Windows, as a registry key. Before Qt parses a file, CheckedBytes reads it raw and
 * refuses one that is too large, not UTF-8 text, carries serialized objects or is badly formed, so
 * Qt never reads such a file. Write runs in a fixed order: it checks the present bytes, tries the
 * change on a temporary copy to learn the resulting size, waits for the settings lock, and only
 * then lets the shared QSettings write. OpenStoredState loads values and placement at start; it
 * sets a damaged file aside, or blocks later stores when nothing could be loaded.
 */
#include "storage/form_storage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "storage/file_write.h"
#include "storage/folder_lock.h"
#include "storage/ini_text.h"
#include "storage/system_error.h"
#ifdef Q_OS_WIN
#include "storage/registry_key.h"
#endif

namespace storage {

namespace {
// The slash puts the geometry in the MainForm group, so Restore, which reads only top-level keys,
// never returns it as a value.
constexpr const char* kPlacementKey = "MainForm/Placement";

std::string Utf8(const QString& text) {
    return text.toStdString();
}

StorageError Damaged(StoredFileKind kind, const QString& file, const char* why) {
    return StorageError(StorageFault::Damaged,
                        (kind == StoredFileKind::Quote ? "Расчет " : "Файл настроек ") + Utf8(file) +
                            " поврежден (" + why + ")");
}

StorageError Inaccessible(StoredFileKind kind, const QString& file, const QString& what) {
    return StorageError(
        StorageFault::Inaccessible,
        (kind == StoredFileKind::Quote ? "Нет доступа к файлу расчета " : "Нет доступа к файлу настроек ") +
            Utf8(file) + " (" + Utf8(what) + ")");
}

// A stored value as text. An unquoted comma in a hand-written INI file makes a list of the value: it
// is taken whole.
QString TextOf(const QVariant& value) {
    // Example: a hand-written line a=1,2 comes back from QSettings as the list 1 and 2, and is
    // joined back into the text 1,2.
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                    : value.toString();
}

// What stays of the stored values once `fill` is applied, tried on a copy in a folder of its own: the
// file's size after the change (QSettings alone knows what it writes), or for the registry the bytes
// its reader counts, names and texts in UTF-16 (a little more, never less). Throws StorageError
// (Inaccessible) when the copy cannot be made.
qint64 SizeAfter(QSettings* store, const QByteArray& bytes, const std::function<void(QSettings&)>& fill) {
    // The folder and the copy in it are removed when dir goes out of scope, on return or on a
    // throw.
    const QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("settings.ini"));
    const auto cannot = [](const QString& why) {
        return StorageError(StorageFault::Inaccessible,
                            "Не удается проверить размер сохраняемых значений: " + Utf8(why));
    };
    if (!dir.isValid())
        throw cannot(dir.errorString());
    {
        // The file is closed at the end of this block, so its bytes are written before QSettings
        // opens the copy.
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw cannot(FileErrorText(file));
    }
    qint64 registryBytes = 0;
    {
        // For the registry the bytes are empty, so the copy starts empty and is filled from the
        // store's keys; for a file it already holds the file's bytes.
        QSettings settings(copy, QSettings::IniFormat);
        if (store != nullptr)
            for (const QString& key : store->allKeys())
                settings.setValue(key, store->value(key));
        fill(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw cannot(QStringLiteral("временный файл не записан"));
        if (store != nullptr)
            for (const QString& key : settings.allKeys()) {
                const QVariant value = settings.value(key);
                const qint64 units = value.typeId() == QMetaType::QByteArray
                                         ? value.toByteArray().size() + 13 // "@ByteArray(...)" and NUL
                                         : TextOf(value).size() + 1;
                // Only the last path segment counts as the value's name. Example: key
                // MainForm/Placement with a 50-byte array gives 18 - 8 - 1 = 9 name characters
                // plus 63 units, so (9 + 63) * 2 = 144 bytes.
                registryBytes += (key.size() - key.lastIndexOf(QLatin1Char('/')) - 1 + units) * 2;
            }
    }
    return store != nullptr ? registryBytes : QFileInfo(copy).size();
}
} // namespace

#ifdef Q_OS_WIN
namespace {
// An empty override means the default key below.
QString& UserKeyOverride() {
    static QString key;
    return key;
}
} // namespace

QString FormStorage::UserKey() {
    const QString& key = UserKeyOverride();
    return key.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER\\Software\\Brovalin") : key;
}

void FormStorage::SetUserKey(const QString& key) {
    UserKeyOverride() = key;
}

FormStorage::FormStorage() : FormStorage(RegistryKey{UserKey()}) {}

FormStorage::FormStorage(const RegistryKey& key) : m_fileName(key.name), m_native(true) {}
#else
FormStorage::FormStorage() {
    // Where QSettings keeps the organisation "Brovalin" of the user scope; named here so that the file
    // can be checked before Qt reads it.
    m_fileName = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Brovalin.ini");
}
#endif

FormStorage::FormStorage(const QString& iniFile, StoredFileKind kind) : m_fileName(iniFile), m_kind(kind) {}

FormStorage::~FormStorage() = default;

// Returns the file's raw bytes once they pass every check, or nothing for the registry or a file
// not there yet; throws Inaccessible or Damaged otherwise.
QByteArray FormStorage::CheckedBytes() const {
    if (m_native) {
#ifdef Q_OS_WIN
        registry::CheckKey(m_fileName);
#endif
        return {};
    }
    const QFileInfo info(m_fileName);
    if (!info.exists())
        return {}; // nothing stored yet
    if (!info.isFile())
        throw StorageError(StorageFault::Inaccessible,
                           (m_kind == StoredFileKind::Quote ? "Файл расчета " : "Файл настроек ") +
                               Utf8(m_fileName) + " не является обычным файлом");
    // Checked before opening so that a huge file is never read. ReadAtMost then returns up to one
    // byte over the limit, so a file that grew after this check still fails in IniFileDamage.
    if (info.size() > kMaxSettingsFileSize)
        throw Damaged(m_kind, m_fileName, "больше 1 МБ");
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Inaccessible(m_kind, m_fileName, QStringLiteral("чтение: ") + FileErrorText(file));
    const QByteArray bytes = ReadAtMost(file, kMaxSettingsFileSize);
    if (file.error() != QFileDevice::NoError)
        throw Inaccessible(m_kind, m_fileName, QStringLiteral("чтение: ") + FileErrorText(file));
    if (const char* damage = IniFileDamage(bytes))
        throw Damaged(m_kind, m_fileName, damage);
    return bytes;
}

// Returns the first reason the bytes are refused, or nullptr when they may be given to QSettings.
const char* IniFileDamage(const QByteArray& bytes) {
    if (bytes.size() > kMaxSettingsFileSize)
        return "больше 1 МБ";
    if (bytes.contains('\0'))
        return "не текстовый файл";
    // Checked without decoding when it is sound; the decoder's own verdict otherwise (it lets a
    // sequence cut short at the very end pass, which the check does not).
    if (!QByteArrayView(bytes).isValidUtf8()) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        if (decoder.hasError())
            return "не текстовый файл";
    }
    // Values Qt would turn back into objects of any registered type while reading the file.
    for (qsizetype at = bytes.indexOf('@'); at >= 0; at = bytes.indexOf('@', at + 1))
        for (const char* mark : kSerializedObjectMarks)
            if (QByteArrayView(bytes).sliced(at).startsWith(mark))
                return "содержит сериализованные объекты";
    // Reached only after the encoding and object checks, so the syntax check only ever sees UTF-8
    // text free of serialized values.
    if (!IniSyntaxOk(bytes))
        return "ошибка формата";
    return nullptr;
}

// The QSettings is made on first use and then kept. Its status is checked on every call, so after
// a failed read each later call throws again.
QSettings& FormStorage::Settings() const {
    if (!m_settings) {
        m_settings = m_native ? std::make_unique<QSettings>(m_fileName, QSettings::NativeFormat)
                              : std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
    }
    switch (m_settings->status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        throw Inaccessible(m_kind, m_fileName, "чтение");
    case QSettings::FormatError:
        throw Damaged(m_kind, m_fileName, "ошибка формата");
    }
    return *m_settings;
}

// For a file, the raw checks run first and throw on damage; the answer is then whether the file
// exists, so an absent file reads as nothing stored.
bool FormStorage::CheckedAndThere() const {
    if (m_native) {
#ifdef Q_OS_WIN
        return registry::CheckKey(m_fileName);
#else
        return true;
#endif
    }
    CheckedBytes();
    return QFileInfo::exists(m_fileName);
}

// Only keys of the top level are taken, so any group such as MainForm or a Section is left out.
StoredValues FormStorage::Restore() const {
    if (!CheckedAndThere())
        return {};
    QSettings& settings = Settings();
    StoredValues values;
    for (const QString& key : settings.childKeys()) // the top level: [General]
        values[key.toStdString()] = TextOf(settings.value(key)).toStdString();
    return values;
}

QByteArray FormStorage::Placement() const {
    if (!CheckedAndThere())
        return {};
    return Settings().value(QString::fromLatin1(kPlacementKey)).toByteArray();
}

QMap<QString, QString> FormStorage::Section(const QString& section) const {
    if (!CheckedAndThere())
        return {};
    QSettings& settings = Settings();
    QMap<QString, QString> texts;
    settings.beginGroup(section);
    for (const QString& key : settings.childKeys())
        texts.insert(key, TextOf(settings.value(key)));
    settings.endGroup();
    return texts;
}

// The message names the file when there is one and is also used without a name.
StorageError TooLargeToStore(qint64 size, const QString& fileName) {
    const QString why = QStringLiteral("занял бы %1 байт, а программа читает файлы не больше 1 МБ (%2 байт). "
                                       "Сократите длинные тексты или списки")
                            .arg(size)
                            .arg(kMaxSettingsFileSize);
    return StorageError(StorageFault::Inaccessible,
                        (fileName.isEmpty() ? QStringLiteral("Не записано: файл ") + why
                                            : QStringLiteral("Файл %1 не записан: он ").arg(fileName) + why)
                            .toStdString());
}

void FormStorage::Write(const std::function<void(QSettings&)>& fill) {
    // Throws on a damaged file, so Write never writes over one the reader would refuse; its bytes
    // also seed the trial copy.
    const QByteArray bytes = CheckedBytes();
    // A file the reader would refuse is set aside at the next start, every value in it lost.
    if (const qint64 size = SizeAfter(m_native ? &Settings() : nullptr, bytes, fill);
        size > kMaxSettingsFileSize)
        throw TooLargeToStore(size, m_fileName);
    // QSettings waits for its lock without a bound, and one holding changes writes them when it is
    // destroyed: the lock is made free before anything is set, or the user is told and nothing waits.
    if (!m_native)
        WaitForSettingsLock(m_fileName);
    // Taken only after the lock wait, so a QSettings holding changes is not made while another
    // copy writes.
    QSettings& settings = Settings();
    fill(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Inaccessible(m_kind, m_fileName, "запись");
}

void FormStorage::Store(const StoredValues& values) {
    Write([&values](QSettings& settings) {
        for (const auto& [key, text] : values)
            settings.setValue(QString::fromStdString(key), QString::fromStdString(text));
    });
}

void FormStorage::StorePlacement(const QByteArray& geometry) {
    Write([&geometry](QSettings& settings) {
        settings.setValue(QString::fromLatin1(kPlacementKey), geometry);
    });
}

void FormStorage::StoreSection(const QString& section, const QMap<QString, QString>& texts) {
    Write([&](QSettings& settings) {
        // The group is cleared first, so keys missing from `texts` disappear instead of keeping
        // their old values.
        settings.remove(section);
        settings.beginGroup(section);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.endGroup();
    });
}

QString FormStorage::SetDamagedFileAside() {
    // The cached QSettings is dropped, so the next Settings() opens a new one on the new file
    // rather than reusing the one read from the moved file.
    m_settings.reset();
#ifdef Q_OS_WIN
    if (m_native)
        return registry::SetKeyAside(m_fileName);
#endif
    const QString base = m_fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // Example: when base is taken, base-2 is tried, then base-3 and so on. A dangling link counts
    // as taken too.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(m_fileName);
    if (!file.rename(target)) // never replaces an existing file
        throw StorageError(StorageFault::Inaccessible, "Не удается переименовать файл настроек " +
                                                           Utf8(m_fileName) + " в " + Utf8(target) + ": " +
                                                           Utf8(FileErrorText(file)));
    return target;
}

// On a Damaged fault the file is set aside and the state returned with no values and a notice. Any
// other fault, or a failure to set the file aside, falls through to turn storing off.
OpenedState OpenStoredState(FormStorage& storage) {
    OpenedState state;
    try {
        state.values = storage.Restore();
        state.placement = storage.Placement();
        return state;
    } catch (const StorageError& error) {
        const QString what = QString::fromStdString(error.what());
        if (error.Fault() == StorageFault::Damaged) {
            // A failed move is reported after the original fault, then handled like any other
            // unreadable file below.
            try {
                const QString kept = storage.SetDamagedFileAside();
                state.problem =
                    QStringLiteral("%1.\nОн сохранен под именем %2.\nОкно открыто без сохраненных "
                                   "значений; при закрытии будет записан новый %3.")
                        .arg(what, kept,
                             storage.InRegistry() ? QStringLiteral("раздел реестра")
                                                  : QStringLiteral("файл настроек"));
                return state;
            } catch (const StorageError& moveError) {
                state.problem = what + QStringLiteral(".\n") + QString::fromStdString(moveError.what()) +
                                QLatin1Char('.');
            }
        } else {
            state.problem = what + QLatin1Char('.');
        }
    }
    // Nothing was loaded, so writing at close would replace values the user still has on disk;
    // storing is turned off instead.
    state.storeAllowed = false;
    state.problem +=
        QStringLiteral("\nСохраненные значения не загружены. Файл не будет перезаписан: введенные "
                       "сейчас данные при закрытии окна не сохранятся.");
    return state;
}

} // namespace storage
