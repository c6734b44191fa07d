/*
 * Reads, changes and sets aside the workshop's lists file in a quote book's folder. ReadChecked is
 * the single reader: it refuses anything but a regular file within the size limit, then runs the
 * ini damage checks before parsing. ChangeShopLists and SetDamagedShopListsAside both take the
 * folder's QuoteFolderLock before reading, so the read and the write or rename that follows see
 * the same file. A change is written whole, through ReplaceFile, from the texts that TextOf
 * rebuilds.
 */
#include "storage/shop_lists_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "storage/file_write.h"
#include "storage/folder_lock.h"
#include "storage/form_storage.h"
#include "storage/system_error.h"

namespace storage {

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString Named(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

StorageError Damaged(const QString& fileName, const char* why) {
    return StorageError(StorageFault::Damaged,
                        "Файл цен и работ мастерской " + Utf8(Named(fileName)) + " поврежден (" + why + ")");
}

StorageError Inaccessible(const QString& fileName, const QString& why) {
    return StorageError(StorageFault::Inaccessible, "Нет доступа к файлу цен и работ мастерской " +
                                                        Utf8(Named(fileName)) + " (" + Utf8(why) + ")");
}

// The file's texts after the settings file's checks; nothing when there is no file.
std::optional<ShopTexts> ReadChecked(const QString& fileName) {
    const QFileInfo info(fileName);
    // A dangling symlink reports that it does not exist, yet it is still a symlink, so it is not
    // taken for a missing file and is refused below.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (!info.isFile() || info.isSymLink())
        throw Inaccessible(fileName, QStringLiteral("не является обычным файлом"));
    // The size is checked before the file is opened, so an oversized file is never read.
    if (info.size() > kMaxSettingsFileSize)
        throw Damaged(fileName, "больше 1 МБ");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(fileName))
            return std::nullopt; // set aside by another seat meanwhile
        throw Inaccessible(fileName, FileErrorText(file));
    }
    const QByteArray bytes = ReadAtMost(file, kMaxSettingsFileSize);
    if (file.error() != QFileDevice::NoError)
        throw Inaccessible(fileName, FileErrorText(file));
    if (const char* damage = IniFileDamage(bytes))
        throw Damaged(fileName, damage);
    return IniTexts(bytes);
}

// std::map keeps the groups sorted, so the groups after "[General]" come in name order. Groups
// with no keys are left out. Example: {"": {a=1}, "ShopWorks": {b=2}} gives [General] and then
// [ShopWorks].
QByteArray TextOf(const ShopTexts& texts) {
    std::vector<IniSection> sections;
    // The top level first, as "[General]", then the other groups by name.
    if (const auto top = texts.find(QString()); top != texts.end() && !top->second.empty())
        sections.push_back({QStringLiteral("General"), {top->second.begin(), top->second.end()}});
    for (const auto& [name, keys] : texts)
        if (!name.isEmpty() && !keys.empty())
            sections.push_back({name, {keys.begin(), keys.end()}});
    return IniText(sections);
}

} // namespace

QString ShopListsFileName(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kShopListsFileName));
}

std::optional<ShopTexts> ReadShopLists(const QString& folder) {
    return ReadChecked(ShopListsFileName(folder));
}

void ChangeShopLists(const QString& folder, const std::function<ShopTexts()>& seed,
                     const std::function<void(ShopTexts&)>& change) {
    const QString fileName = ShopListsFileName(folder);
    // The lock is held through the read, the change and the write. An exception from seed or
    // change is thrown before ReplaceFile, so nothing is written.
    const QuoteFolderLock lock(folder);
    std::optional<ShopTexts> texts = ReadChecked(fileName);
    if (!texts)
        texts = seed ? seed() : ShopTexts{};
    change(*texts);
    ReplaceFile(fileName, TextOf(*texts));
}

std::optional<QString> SetDamagedShopListsAside(const QString& folder) {
    const QString fileName = ShopListsFileName(folder);
    const QuoteFolderLock lock(folder);
    try {
        // The file is re-read under the lock. Only a Damaged fault goes on to the rename: a
        // missing or now sound file returns nothing, and any other fault propagates.
        if (!ReadChecked(fileName))
            return std::nullopt;
        return std::nullopt; // sound again: another seat wrote it meanwhile
    } catch (const StorageError& error) {
        if (error.Fault() != StorageFault::Damaged)
            throw;
    }
    const QString base = fileName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // Example: when the timestamped name exists, "-2" is tried, then "-3"; a dangling symlink
    // counts as taken.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(fileName);
    // QFile::rename fails rather than overwrite an existing target.
    if (!file.rename(target))
        throw StorageError(StorageFault::Inaccessible,
                           "Не удается переименовать файл " + Utf8(Named(fileName)) + " в " +
                               Utf8(Named(target)) + ": " + Utf8(FileErrorText(file)));
    return target;
}

} // namespace storage
