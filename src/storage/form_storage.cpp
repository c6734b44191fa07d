#include "storage/form_storage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace storage {

namespace {
constexpr const char* kPlacementKey = "MainForm/Placement";

// A value Qt would turn back into an object of any registered type while reading the file.
constexpr const char* kSerializedObjectMark = "@Variant(";

std::string Utf8(const QString& text) {
    return text.toStdString();
}

StorageError Damaged(const QString& file, const char* why) {
    return StorageError(StorageFault::Damaged, "Файл настроек " + Utf8(file) + " поврежден (" + why + ")");
}

StorageError Inaccessible(const QString& file, const char* what) {
    return StorageError(StorageFault::Inaccessible,
                        "Нет доступа к файлу настроек " + Utf8(file) + " (" + what + ")");
}

bool IsUtf8Text(const QByteArray& bytes) {
    if (bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Whether Qt's INI reader takes the bytes without a format error. Qt keeps each file it parsed cached
// under its name and reports a format error only at the first parse in a process, so the verdict is
// taken from a private copy of the bytes that nothing has parsed before.
bool IniSyntaxOk(const QByteArray& bytes) {
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return true; // no verdict to be had: the file's own reading still reports what it finds
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    for (const QString& key : settings.allKeys())
        settings.value(key); // every section is parsed, and its lines checked, on first use
    return settings.status() != QSettings::FormatError;
}

// A stored value as text. An unquoted comma in a hand-written INI file makes a list of the value: it
// is taken whole.
QString TextOf(const QVariant& value) {
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                    : value.toString();
}

// Whether the process that wrote a lock file is gone. A lock from another machine is taken as live.
bool LockOwnerGone(qint64 pid, const QString& host) {
    if (host != QSysInfo::machineHostName())
        return false;
#ifdef Q_OS_UNIX
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
#else
    return false; // Qt's own stale-lock rules apply
#endif
}
} // namespace

FormStorage::FormStorage() {
#ifdef Q_OS_WIN
    m_native = true;
    m_fileName = QStringLiteral("HKEY_CURRENT_USER\\Software\\Brovalin");
#else
    // Where QSettings keeps the organisation "Brovalin" of the user scope; named here so that the file
    // can be checked before Qt reads it.
    m_fileName = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Brovalin.ini");
#endif
}

FormStorage::FormStorage(const QString& iniFile) : m_fileName(iniFile) {}

FormStorage::~FormStorage() = default;

void FormStorage::CheckFile() const {
    if (m_native)
        return;
    const QFileInfo info(m_fileName);
    if (!info.exists())
        return; // nothing stored yet
    if (!info.isFile())
        throw StorageError(StorageFault::Inaccessible,
                           "Файл настроек " + Utf8(m_fileName) + " не является обычным файлом");
    if (info.size() > kMaxSettingsFileSize)
        throw Damaged(m_fileName, "больше 1 МБ");
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Inaccessible(m_fileName, "чтение");
    const QByteArray bytes = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Inaccessible(m_fileName, "чтение");
    if (bytes.size() > kMaxSettingsFileSize)
        throw Damaged(m_fileName, "больше 1 МБ");
    if (!IsUtf8Text(bytes))
        throw Damaged(m_fileName, "не текстовый файл");
    if (bytes.contains(kSerializedObjectMark))
        throw Damaged(m_fileName, "содержит сериализованные объекты");
    if (!IniSyntaxOk(bytes))
        throw Damaged(m_fileName, "ошибка формата");
}

QSettings& FormStorage::Settings() const {
    if (!m_settings) {
        m_settings = m_native ? std::make_unique<QSettings>(m_fileName, QSettings::NativeFormat)
                              : std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
    }
    switch (m_settings->status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        throw Inaccessible(m_fileName, "чтение");
    case QSettings::FormatError:
        throw Damaged(m_fileName, "ошибка формата");
    }
    return *m_settings;
}

StoredValues FormStorage::Restore() const {
    CheckFile();
    QSettings& settings = Settings();
    StoredValues values;
    for (const QString& key : settings.childKeys()) // the top level: [General]
        values[key.toStdString()] = TextOf(settings.value(key)).toStdString();
    return values;
}

QByteArray FormStorage::Placement() const {
    CheckFile();
    return Settings().value(QString::fromLatin1(kPlacementKey)).toByteArray();
}

QMap<QString, QString> FormStorage::Section(const QString& section) const {
    CheckFile();
    QSettings& settings = Settings();
    QMap<QString, QString> texts;
    settings.beginGroup(section);
    for (const QString& key : settings.childKeys())
        texts.insert(key, TextOf(settings.value(key)));
    settings.endGroup();
    return texts;
}

void FormStorage::Sync() {
    if (!m_native)
        RemoveStaleLock(m_fileName);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Inaccessible(m_fileName, "запись");
}

void FormStorage::Store(const StoredValues& values) {
    CheckFile();
    QSettings& settings = Settings();
    for (const auto& [key, text] : values)
        settings.setValue(QString::fromStdString(key), QString::fromStdString(text));
    Sync();
}

void FormStorage::StorePlacement(const QByteArray& geometry) {
    CheckFile();
    Settings().setValue(QString::fromLatin1(kPlacementKey), geometry);
    Sync();
}

QString FormStorage::SetDamagedFileAside() {
    m_settings.reset();
    const QString base = m_fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(m_fileName);
    if (!file.rename(target)) // never replaces an existing file
        throw StorageError(StorageFault::Inaccessible, "Не удается переименовать файл настроек " +
                                                           Utf8(m_fileName) + " в " + Utf8(target) + ": " +
                                                           Utf8(file.errorString()));
    return target;
}

OpenedState OpenStoredState(FormStorage& storage) {
    OpenedState state;
    try {
        state.values = storage.Restore();
        state.placement = storage.Placement();
        return state;
    } catch (const StorageError& error) {
        const QString what = QString::fromStdString(error.what());
        if (error.Fault() == StorageFault::Damaged) {
            try {
                const QString kept = storage.SetDamagedFileAside();
                state.problem =
                    QStringLiteral("%1.\nОн сохранен под именем %2.\nОкно открыто без сохраненных "
                                   "значений; при закрытии будет записан новый файл настроек.")
                        .arg(what, kept);
                return state;
            } catch (const StorageError& moveError) {
                state.problem = what + QStringLiteral(".\n") + QString::fromStdString(moveError.what()) +
                                QLatin1Char('.');
            }
        } else {
            state.problem = what + QLatin1Char('.');
        }
    }
    state.storeAllowed = false;
    state.problem +=
        QStringLiteral("\nСохраненные значения не загружены. Файл не будет перезаписан: введенные "
                       "сейчас данные при закрытии окна не сохранятся.");
    return state;
}

bool RemoveStaleLock(const QString& settingsFile) {
    const QString lockName = settingsFile + QStringLiteral(".lock");
    const QFileInfo info(lockName);
    if (!info.exists() && !info.isSymLink())
        return false;
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (qAbs(age) < 1000)
        return false; // may be a lock being taken this very moment
    qint64 pid = 0;
    QString host;
    QString application;
    if (QLockFile(lockName).getLockInfo(&pid, &host, &application) && !LockOwnerGone(pid, host))
        return false;
    return QFile::remove(lockName);
}

} // namespace storage
