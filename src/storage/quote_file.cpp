#include "storage/quote_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace storage {

namespace {

const QString kHeaderSection = QStringLiteral("Quote");
// The record of the highest number given per year, kept in the book's folder.
const QString kNumberRecord = QStringLiteral(".raschet-numbers");
const QString kNumberSection = QStringLiteral("Numbers");

std::string Utf8(const QString& text) {
    return text.toStdString();
}

StorageError CannotWrite(const QString& fileName, const QString& why) {
    return StorageError(StorageFault::Inaccessible,
                        "Не удается записать файл " + Utf8(fileName) + ": " + Utf8(why));
}

// Writes `bytes` aside and renames them over `fileName`.
void SaveBytes(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw CannotWrite(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw CannotWrite(fileName, file.errorString());
}

// The INI text Qt writes for the keys and texts set by `fill`.
template <class Fill> QByteArray IniText(Fill&& fill) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw StorageError(StorageFault::Inaccessible,
                           "Не удается создать временную папку: " + Utf8(scratch.errorString()));
    const QString path = scratch.filePath(QStringLiteral("quote.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        fill(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw CannotWrite(path, QStringLiteral("ошибка записи"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotWrite(path, file.errorString());
    return file.readAll();
}

// "YYYY-NNN" at the start of a text: the year and the number, or 0.
std::pair<int, int> NumberIn(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{3,})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {0, 0};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

} // namespace

Quote ReadQuote(const QString& fileName) {
    const FormStorage storage(fileName);
    Quote quote;
    quote.values = storage.Restore();
    const QMap<QString, QString> header = storage.Section(kHeaderSection);
    if (header.isEmpty()) {
        if (quote.values.empty())
            throw StorageError(StorageFault::Damaged,
                               "Файл " + Utf8(fileName) +
                                   " не является расчетом: в нем нет сохраненных значений");
        return quote; // a settings file
    }
    QuoteHeader& h = quote.header;
    h.present = true;
    bool versionRead = false;
    h.formatVersion = header.value(QStringLiteral("FormatVersion")).trimmed().toInt(&versionRead);
    if (!versionRead || h.formatVersion < 1)
        throw StorageError(StorageFault::Damaged,
                           "Файл расчета " + Utf8(fileName) + " поврежден (нет версии формата)");
    if (h.formatVersion > kQuoteFormatVersion)
        throw StorageError(StorageFault::NewerFormat,
                           "Расчет " + Utf8(fileName) + " сохранен более новой версией программы (формат " +
                               std::to_string(h.formatVersion) + "); эта версия читает расчеты формата " +
                               std::to_string(kQuoteFormatVersion));
    h.number = header.value(QStringLiteral("Number"));
    h.date = QDate::fromString(header.value(QStringLiteral("Date")), Qt::ISODate);
    h.customer = header.value(QStringLiteral("Customer"));
    h.phone = header.value(QStringLiteral("Phone"));
    h.car = header.value(QStringLiteral("Car"));
    h.plate = header.value(QStringLiteral("Plate"));
    h.note = header.value(QStringLiteral("Note"));
    h.totalCost = header.value(QStringLiteral("TotalCost"));
    h.totalWeight = header.value(QStringLiteral("TotalWeight"));
    const QString separator = header.value(QStringLiteral("DecimalSeparator"));
    h.decimalSeparator = separator == QLatin1String(",") ? ',' : '.';
    return quote;
}

void WriteQuote(const QString& fileName, const Quote& quote) {
    const QuoteHeader& h = quote.header;
    const QByteArray text = IniText([&](QSettings& ini) {
        for (const auto& [key, text] : quote.values)
            ini.setValue(QString::fromStdString(key), QString::fromStdString(text));
        ini.beginGroup(kHeaderSection);
        ini.setValue(QStringLiteral("FormatVersion"), kQuoteFormatVersion);
        ini.setValue(QStringLiteral("Number"), h.number);
        ini.setValue(QStringLiteral("Date"), h.date.toString(Qt::ISODate));
        ini.setValue(QStringLiteral("Customer"), h.customer);
        ini.setValue(QStringLiteral("Phone"), h.phone);
        ini.setValue(QStringLiteral("Car"), h.car);
        ini.setValue(QStringLiteral("Plate"), h.plate);
        ini.setValue(QStringLiteral("Note"), h.note);
        ini.setValue(QStringLiteral("TotalCost"), h.totalCost);
        ini.setValue(QStringLiteral("TotalWeight"), h.totalWeight);
        ini.setValue(QStringLiteral("DecimalSeparator"), QString(QLatin1Char(h.decimalSeparator)));
        ini.endGroup();
    });
    SaveBytes(fileName, text);
}

QString QuoteBookFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Расчёты");
}

QStringList QuoteFiles(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*") + QLatin1String(kQuoteSuffix)},
                                             QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QString TakeNextQuoteNumber(const QString& folder, const QDate& date) {
    if (!QDir().mkpath(folder))
        throw CannotWrite(folder, QStringLiteral("папку не удается создать"));
    const QString recordName = QDir(folder).filePath(kNumberRecord);
    const QString year = QString::number(date.year());

    // The record is read with the settings file's checks; one that cannot be read is not trusted, and
    // the file names alone decide.
    QMap<QString, QString> record;
    try {
        record = FormStorage(recordName).Section(kNumberSection);
    } catch (const StorageError&) {
    }
    int highest = record.value(year).toInt();
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const auto [y, n] = NumberIn(name);
        if (y == date.year())
            highest = std::max(highest, n);
    }
    const int next = highest + 1;
    record.insert(year, QString::number(next)); // other years' records are kept
    SaveBytes(recordName, IniText([&](QSettings& ini) {
                  ini.beginGroup(kNumberSection);
                  for (auto it = record.cbegin(); it != record.cend(); ++it)
                      ini.setValue(it.key(), it.value());
                  ini.endGroup();
              }));
    return QStringLiteral("%1-%2").arg(year).arg(next, 3, 10, QLatin1Char('0'));
}

QString QuoteFileName(const QString& number, const QString& customer, const QString& car) {
    QString base = number;
    if (!customer.trimmed().isEmpty())
        base += QLatin1Char(' ') + customer.trimmed();
    if (!car.trimmed().isEmpty())
        base += QStringLiteral(" - ") + car.trimmed();
    QString safe;
    for (const QChar c : base) {
        if (c.isSpace())
            safe += QChar(u' ');
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c))
            safe += QChar(u'_');
        else
            safe += c;
    }
    safe = safe.simplified();
    // Most file systems take 255 bytes for a name; stay well inside that in UTF-8.
    while (safe.toUtf8().size() > 180)
        safe.chop(1);
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    if (safe.isEmpty())
        safe = QStringLiteral("расчет");
    return safe + QLatin1String(kQuoteSuffix);
}

} // namespace storage
