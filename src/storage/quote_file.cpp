#include "storage/quote_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>

#include "calc/number_format.h"
#include "storage/file_write.h"
#include "storage/folder_lock.h"
#include "storage/ini_text.h"
#include "storage/system_error.h"

namespace storage {

namespace {

const QString kHeaderSection = QStringLiteral("Quote");
const QString kEndSection = QStringLiteral("End");
const QString kWorksSection = QStringLiteral("Works");
// The header's keys, in the order they are written; every one must be there.
const char* const kHeaderKeys[] = {
    "FormatVersion", "Number", "Date",      "Customer",    "Phone",           "Car",
    "Plate",         "Note",   "TotalCost", "TotalWeight", "DecimalSeparator"};
// The keys format 2 adds to the header.
const char* const kWorksTotalKeys[] = {"TotalWorks", "TotalDiscount", "TotalToPay"};

// The record of the highest number given per year, kept in the book's folder.
const QString kNumberRecord = QStringLiteral(".raschet-numbers");
const QByteArray kNumberSection = "Numbers";
// The program's own record holds a line per year; anything this large is no record of ours.
constexpr qint64 kMaxNumberRecordSize = 64 * 1024;

// Temporary files older than this in the book's folder were left by a program killed while saving.
constexpr std::chrono::seconds kLeftTemporaryAge{60};

// Most file systems take 255 bytes for a name; a quote's name stays well inside that in UTF-8, with
// room for " (2)" and the suffix.
constexpr qsizetype kMaxNameBytes = 180;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

StorageError QuoteDamaged(const QString& fileName, const QString& why) {
    return StorageError(StorageFault::Damaged, "Расчет " + Utf8(fileName) + " поврежден (" + Utf8(why) + ")");
}

StorageError CannotWrite(const QString& fileName, const QString& why) {
    return StorageError(StorageFault::Inaccessible,
                        "Не удается записать файл " + Utf8(fileName) + ": " + Utf8(why));
}

// A count of digits, from 1 to kMaxQuoteCount; nothing otherwise (a count too long for any integer
// is out of range, never wrapped around).
std::optional<qint64> CountOf(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || count < 1 || count > kMaxQuoteCount)
        return std::nullopt;
    return count;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A number "YYYY-NNN" at the start of `text` (and all of it when `whole`); nothing when there is none
// or its count is out of range. Read without a regular expression: the folder's names are read at
// every save, ten thousand of them in a busy workshop's year.
std::optional<QuoteNumber> LeadingNumber(QStringView text, bool whole) {
    if (text.size() < 8 || text[4] != u'-')
        return std::nullopt;
    for (qsizetype i = 0; i < 4; ++i)
        if (!IsAsciiDigit(text[i]))
            return std::nullopt;
    qsizetype end = 5;
    while (end < text.size() && IsAsciiDigit(text[end]))
        ++end;
    if (end - 5 < 3 || (whole && end != text.size()))
        return std::nullopt;
    const std::optional<qint64> count = CountOf(text.sliced(5, end - 5));
    if (!count)
        return std::nullopt;
    return QuoteNumber{text.first(4).toInt(), *count};
}

void EnsureFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw StorageError(StorageFault::Inaccessible,
                           "Не удается создать папку расчетов " + Utf8(QDir::toNativeSeparators(folder)));
}

// The record of numbers as read: the highest count per year, or why it cannot be trusted.
struct NumberRecord {
    std::map<int, qint64> counts;
    QString damage;
};

NumberRecord ReadNumberRecord(const QString& recordName) {
    NumberRecord record;
    const QFileInfo info(recordName);
    if (!info.exists() && !info.isSymLink())
        return record;
    if (info.isSymLink() || !info.isFile()) {
        record.damage = QStringLiteral("не обычный файл");
        return record;
    }
    if (info.size() > kMaxNumberRecordSize) {
        record.damage = QStringLiteral("слишком большой");
        return record;
    }
    QFile file(recordName);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(StorageFault::Inaccessible, "Нет доступа к файлу номеров " + Utf8(recordName) +
                                                           ": " + Utf8(FileErrorText(file)));
    const QByteArray bytes = file.read(kMaxNumberRecordSize + 1);
    bool inSection = false;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inSection = line == '[' + kNumberSection + ']';
            if (!inSection) {
                record.damage = QStringLiteral("лишняя строка «%1»").arg(QString::fromUtf8(line));
                return record;
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QByteArray year = line.left(equals).trimmed();
        const QByteArray count = line.mid(equals + 1).trimmed();
        static const QRegularExpression yearPattern(QStringLiteral("^[0-9]{4}$"));
        static const QRegularExpression countPattern(QStringLiteral("^[0-9]+$"));
        const QString text = QString::fromUtf8(line);
        if (!inSection || equals < 0 || !yearPattern.match(QString::fromLatin1(year)).hasMatch()) {
            record.damage = QStringLiteral("лишняя строка «%1»").arg(text);
            return record;
        }
        if (!countPattern.match(QString::fromLatin1(count)).hasMatch()) {
            record.damage = QStringLiteral("счет не число: «%1»").arg(text);
            return record;
        }
        const qint64 value = count.size() <= 18 ? count.toLongLong() : -1;
        if (value < 0 || value > kMaxQuoteCount) {
            record.damage = QStringLiteral("счет вне диапазона: «%1»").arg(text);
            return record;
        }
        if (!record.counts.emplace(year.toInt(), value).second) {
            record.damage = QStringLiteral("год %1 записан дважды").arg(QString::fromLatin1(year));
            return record;
        }
    }
    return record;
}

// Moves a damaged record aside as "<record>.damaged-YYYYMMDD-HHMMSS" ("-2", ... when taken); its new
// name. The link itself when the record is a link.
QString SetRecordAside(const QString& recordName, const QString& damage) {
    const QString base = recordName + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile record(recordName);
    if (!record.rename(target))
        throw StorageError(StorageFault::Inaccessible,
                           "Файл номеров " + Utf8(recordName) + " поврежден (" + Utf8(damage) +
                               ") и не переносится в сторону: " + Utf8(FileErrorText(record)));
    return target;
}

// The highest count of `year` among the names in `folder`; the temporary files there in `temporary`.
// One pass over the folder's names: ten thousand of them in a busy workshop's year.
qint64 HighestCountInNames(const QString& folder, int year, QStringList* temporary = nullptr) {
    qint64 highest = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (const std::optional<QuoteNumber> number = LeadingNumber(name, false);
            number && number->year == year)
            highest = std::max(highest, number->count);
        else if (temporary != nullptr && IsTemporaryFileName(name))
            *temporary << it.filePath();
    }
    return highest;
}

struct GivenNumber {
    QString number;
    QString notice;
};

// The next number of `date`'s year, recorded; the folder's lock is held by the caller, so temporary
// files found on the way are no other save's (unless very young: a seat whose lock was taken over).
GivenNumber GiveNextNumber(const QString& folder, const QDate& date) {
    const QString recordName = QDir(folder).filePath(kNumberRecord);
    NumberRecord record = ReadNumberRecord(recordName);
    QString keptAs;
    if (!record.damage.isEmpty()) {
        keptAs = SetRecordAside(recordName, record.damage);
        record.counts.clear();
    }
    const int year = date.year();
    // The record alone decides, so that a save never lists a folder of thousands of quotes (on a share,
    // a round trip for each); the names decide only for a year it has not counted yet (the first save
    // of a year, a book without a record, one set aside as damaged), and temporary files left by saves
    // cut short are removed on that pass.
    qint64 highest = 0;
    if (const auto counted = record.counts.find(year); counted != record.counts.end()) {
        highest = counted->second;
    } else {
        QStringList temporary;
        highest = HighestCountInNames(folder, year, &temporary);
        for (const QString& file : temporary)
            RemoveWhenLeft(file, kLeftTemporaryAge);
    }
    if (highest >= kMaxQuoteCount)
        throw StorageError(StorageFault::Damaged,
                           "Номера расчетов " + std::to_string(year) + " года в папке " +
                               Utf8(QDir::toNativeSeparators(folder)) + " исчерпаны: последний номер " +
                               Utf8(QuoteNumberText({year, highest})));
    const QuoteNumber next{year, highest + 1};
    record.counts[year] = next.count; // other years' records are kept

    // Every count with all its digits ("2026=000049"), so that the record keeps its size from one
    // number to the next: a share's client that keeps a file's size for a moment after another seat
    // replaced it (FUSE keeps it for a second) would read a longer record cut at the old size.
    IniSection numbers{QString::fromLatin1(kNumberSection), {}};
    for (const auto& [y, count] : record.counts)
        if (count > 0)
            numbers.entries.emplace_back(QString::number(y),
                                         QStringLiteral("%1").arg(count, 6, 10, QLatin1Char('0')));
    ReplaceFile(recordName, IniText({numbers}));

    GivenNumber given{QuoteNumberText(next), {}};
    if (!keptAs.isEmpty())
        given.notice =
            QStringLiteral("Файл номеров %1 был поврежден (%2); он сохранен под именем %3. Номер %4 "
                           "выдан по именам файлов в папке: номер удаленного расчета мог повториться.")
                .arg(recordName, record.damage, keptAs, given.number);
    return given;
}

QString StemOf(const QString& fileName) {
    return fileName.chopped(qsizetype(qstrlen(kQuoteSuffix)));
}

// Whether a quote's file named `current` fits the name `wanted`: the same, or its "(2)" form.
bool NameFits(const QString& current, const QString& wanted) {
    if (current == wanted)
        return true;
    const QString stem = StemOf(wanted);
    if (!current.startsWith(stem + QStringLiteral(" (")) || !current.endsWith(QLatin1String(kQuoteSuffix)))
        return false;
    static const QRegularExpression counter(QStringLiteral("^ \\(([0-9]+)\\)$"));
    return counter.match(StemOf(current).sliced(stem.size())).hasMatch();
}

// Creates the quote's file in `folder` under `name` or the first of "name (2)", "name (3)", ... that
// nothing has; its path.
QString CreateUnderFreeName(const QString& folder, const QString& name, const QByteArray& text) {
    const QDir dir(folder);
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate = dir.filePath(
            n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(StemOf(name)).arg(n).arg(kQuoteSuffix));
        if (CreateNewFile(candidate, text))
            return candidate;
    }
    throw CannotWrite(dir.filePath(name), QStringLiteral("это имя и его варианты «(2)»…«(1000)» заняты"));
}

Quote AsSaved(const Quote& quote) {
    Quote saved = quote;
    saved.header.present = true;
    saved.header.formatVersion = FormatVersionOf(quote.works);
    if (saved.header.formatVersion < 2) {
        saved.header.totalWorks.clear();
        saved.header.totalDiscount.clear();
        saved.header.totalToPay.clear();
    }
    return saved;
}

QString NumberText(double value) {
    return QString::fromStdString(calc::FormatGeneral(value));
}

std::optional<double> NumberOf(const QString& text) {
    return calc::ParseNumber(text.toStdString());
}

// Throws StorageError (Inaccessible) for works the reader would take for damage (ReadWorks): more
// lines than a quote holds, a quantity, a price or a discount out of range as it reads back. A quote
// that would open as damaged is never written.
void CheckWorks(const calc::QuoteWorks& works) {
    const auto refuse = [](const QString& why) {
        return StorageError(StorageFault::Inaccessible,
                            QStringLiteral("Расчет не записан: %1").arg(why).toStdString());
    };
    const auto readBack = [](double value) { return NumberOf(NumberText(value)).value_or(-1); };
    if (works.lines.size() > static_cast<std::size_t>(kMaxQuoteWorkLines))
        throw refuse(QStringLiteral("в нем %1 работ, а больше %2 в расчете не бывает")
                         .arg(works.lines.size())
                         .arg(kMaxQuoteWorkLines));
    for (const calc::WorkLine& line : works.lines) {
        const QString name = QString::fromStdString(line.name);
        if (!calc::IsAcceptableQuantity(readBack(line.quantity)))
            throw refuse(QStringLiteral("количество работы «%1» %2 - не количество")
                             .arg(name, NumberText(line.quantity)));
        if (!calc::IsAcceptableWorkPrice(readBack(line.price)))
            throw refuse(QStringLiteral("цена работы «%1» %2 - не цена").arg(name, NumberText(line.price)));
    }
    if (!calc::IsAcceptableDiscount(readBack(works.discount.percent)))
        throw refuse(QStringLiteral("скидка %1% - не скидка").arg(NumberText(works.discount.percent)));
}

// The works of a quote's [Works] section; anything the program does not write there is damage.
calc::QuoteWorks ReadWorks(const QString& fileName, const IniGroup& section) {
    WorksRead read = ReadWorksTexts(section);
    if (!read.damage.isEmpty())
        throw QuoteDamaged(fileName,
                           read.keyMissing ? QStringLiteral("в разделе работ ") + read.damage : read.damage);
    return std::move(read.works);
}

// Whether a line of `bytes` ends with a "\r" alone (the program writes "\n"; an editor may write
// "\r\n", which reads the same).
bool HasBareCarriageReturn(QByteArrayView bytes) {
    for (qsizetype i = bytes.indexOf('\r'); i >= 0; i = bytes.indexOf('\r', i + 1))
        if (i + 1 == bytes.size() || bytes[i + 1] != '\n')
            return true;
    return false;
}

// The number of UTF-8 bytes of `text`.
qsizetype Utf8Size(QStringView text) {
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            size += 1;
        else if (c < 0x800)
            size += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            size += 4, ++i;
        else
            size += 3;
    }
    return size;
}

// Saves `saved` (its text `text`) over the quote's file `file` under the folder's lock, which the
// caller holds: in place while the name fits the details, else under the new name, the old file
// removed. The path written.
QString SaveOver(const QString& file, const Quote& saved, const QByteArray& text) {
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    const QString wanted = QuoteFileName(saved.header.number, saved.header.customer, saved.header.car);
    if (NameFits(info.fileName(), wanted)) {
        ReplaceFile(file, text);
        return file;
    }
    const QString moved = CreateUnderFreeName(folder, wanted, text);
    if (!QFile::remove(file) && (QFileInfo::exists(file) || QFileInfo(file).isSymLink())) {
        QFile::remove(moved);
        throw CannotWrite(
            file, QStringLiteral("старый файл расчета не удается удалить, чтобы дать ему новое имя %1")
                      .arg(QFileInfo(moved).fileName()));
    }
    return moved;
}

// QuoteIdentity() of whatever `file` holds now; nothing when it cannot be read.
std::optional<QByteArray> IdentityOfFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return std::nullopt;
    return hash.result();
}

// Where the quote read from `file` as `identity` is now.
struct Located {
    bool same = false;   // its file (`file`) is still the one read
    QString file;        // the quote's file now; empty when none carries its number
    QByteArray identity; // of `file`
    QDateTime changedAt; // the time of `file`

    QuoteConflict Conflict(const QString& number) const {
        return file.isEmpty() ? QuoteConflict(QuoteCollision::Deleted, number, {}, {}, {})
                              : QuoteConflict(QuoteCollision::Changed, number, file, identity, changedAt);
    }
};

// Finds the quote `number` read from `file` as `identity`: the file itself while it is there; when it
// is gone, the files of its folder whose names start with the number and whose headers carry it (the
// same content, moved, first; else the latest written).
Located LocateQuote(const QString& file, const QString& number, const QByteArray& identity) {
    Located found;
    const QFileInfo info(file);
    if (info.exists()) {
        found.file = info.filePath();
        found.identity = IdentityOfFile(file).value_or(QByteArray());
        found.changedAt = info.lastModified();
        found.same = !identity.isEmpty() && found.identity == identity;
        return found;
    }
    const std::optional<QuoteNumber> wanted = ParseQuoteNumber(number);
    if (!wanted)
        return found;
    QDirIterator it(info.absolutePath(), {QStringLiteral("*") + QLatin1String(kQuoteSuffix)},
                    QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (LeadingNumber(it.fileName(), false) != wanted)
            continue;
        QByteArray candidate;
        try {
            if (ReadQuote(it.filePath(), &candidate).header.number != number)
                continue;
        } catch (const StorageError&) {
            continue; // damaged or unreadable: no quote of ours
        }
        const QDateTime at = it.fileInfo().lastModified();
        const bool same = !identity.isEmpty() && candidate == identity;
        if (same || found.file.isEmpty() || (!found.same && at > found.changedAt))
            found = {same, it.filePath(), candidate, at};
        if (same)
            break;
    }
    return found;
}

} // namespace

int FormatVersionOf(const calc::QuoteWorks& works) {
    return works.Empty() ? kMaterialsQuoteFormatVersion : kQuoteFormatVersion;
}

QByteArray QuoteIdentity(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::optional<QuoteNumber> ParseQuoteNumber(const QString& text) {
    return LeadingNumber(text, true);
}

QString QuoteNumberText(const QuoteNumber& number) {
    return QStringLiteral("%1-%2")
        .arg(number.year, 4, 10, QLatin1Char('0'))
        .arg(number.count, 3, 10, QLatin1Char('0'));
}

std::set<QString> RepeatedNumbers(const QStringList& numbers) {
    std::map<QuoteNumber, QStringList> spellings;
    for (const QString& text : numbers)
        if (const std::optional<QuoteNumber> number = ParseQuoteNumber(text))
            spellings[*number] << text;
    std::set<QString> repeated;
    for (const auto& [number, texts] : spellings)
        if (texts.size() > 1)
            repeated.insert(texts.cbegin(), texts.cend());
    return repeated;
}

Quote ReadQuote(const QString& fileName, QByteArray* identity) {
    // A quote's file is called a quote in the messages; any other (a copy of the settings file opened
    // as a quote) a settings file, until its header shows it is a quote.
    const StoredFileKind kind = fileName.endsWith(QLatin1String(kQuoteSuffix), Qt::CaseInsensitive)
                                    ? StoredFileKind::Quote
                                    : StoredFileKind::Settings;
    if (!QFileInfo(fileName).exists())
        throw StorageError(StorageFault::Missing, (kind == StoredFileKind::Quote ? "Расчет " : "Файл ") +
                                                      Utf8(fileName) + " не найден");
    // Read once: checked as the settings file is, its texts taken from the same bytes.
    const QByteArray bytes = FormStorage(fileName, kind).CheckedBytes();
    if (identity != nullptr)
        *identity = QuoteIdentity(bytes);
    return QuoteOfBytes(fileName, bytes);
}

Quote QuoteOfBytes(const QString& fileName, const QByteArray& bytes) {
    IniValues read = ReadIniValues(bytes);
    std::map<QString, IniGroup>& groups = read.groups;
    Quote quote;
    quote.values = std::move(read.topLevel);
    const IniGroup& header = groups[kHeaderSection];
    if (header.empty()) {
        // The older layout writes the header last: a file cut right after its "[Quote]" line has the
        // values and a header without a key, which is no settings file but a damaged quote.
        if (HasIniSection(bytes, kHeaderSection.toLatin1()))
            throw QuoteDamaged(fileName, QStringLiteral("нет заголовка расчета: раздел [Quote] пуст"));
        if (quote.values.empty())
            throw StorageError(
                StorageFault::Damaged,
                "Файл " + Utf8(fileName) +
                    " не является расчетом: в нем нет ни заголовка расчета, ни сохраненных значений");
        return quote; // a settings file
    }
    QuoteHeader& h = quote.header;
    h.present = true;
    const auto value = [&header](const char* key) {
        const auto it = header.find(QString::fromLatin1(key));
        return it == header.end() ? QString() : it->second;
    };

    const QString version = value("FormatVersion").trimmed();
    bool versionRead = false;
    h.formatVersion = version.toInt(&versionRead);
    if (version.isEmpty())
        throw QuoteDamaged(fileName, QStringLiteral("нет версии формата"));
    if (!versionRead || h.formatVersion < 1)
        throw QuoteDamaged(fileName, QStringLiteral("неверная версия формата «%1»").arg(version));
    if (h.formatVersion > kQuoteFormatVersion)
        throw StorageError(StorageFault::NewerFormat,
                           "Расчет " + Utf8(fileName) + " создан более новой версией программы (формат " +
                               std::to_string(h.formatVersion) + "); эта версия читает расчеты форматов " +
                               std::to_string(kMaterialsQuoteFormatVersion) + "–" +
                               std::to_string(kQuoteFormatVersion));

    // Written header first, the file ends with its end section; the older layout has none. The program
    // writes "\n" line ends and nothing after the end: a file with lines ended by a bare "\r" or with
    // text after its end was changed by something else, and is called so rather than cut short.
    static const QByteArray kEndLine = "\n[" + kEndSection.toLatin1() + ']';
    if (FirstIniSection(bytes) == kHeaderSection.toLatin1() &&
        !QByteArrayView(bytes).trimmed().endsWith(kEndLine)) {
        if (HasBareCarriageReturn(bytes))
            throw QuoteDamaged(fileName,
                               QStringLiteral("файл изменен вне программы: строки разделены символом CR"));
        if (HasIniSection(bytes, kEndSection.toLatin1()))
            throw QuoteDamaged(
                fileName,
                QStringLiteral("файл изменен вне программы: после [%1] есть текст").arg(kEndSection));
        throw QuoteDamaged(fileName, QStringLiteral("файл обрезан: нет его конца"));
    }
    for (const char* key : kHeaderKeys)
        if (header.count(QString::fromLatin1(key)) == 0)
            throw QuoteDamaged(fileName,
                               QStringLiteral("в заголовке нет ключа %1").arg(QString::fromLatin1(key)));

    h.number = value("Number");
    if (!ParseQuoteNumber(h.number))
        throw QuoteDamaged(fileName, QStringLiteral("неверный номер «%1»").arg(h.number));
    h.date = QDate::fromString(value("Date"), Qt::ISODate);
    if (!h.date.isValid() && !value("Date").isEmpty()) // a quote may have no date
        throw QuoteDamaged(fileName, QStringLiteral("неверная дата «%1»").arg(value("Date")));
    const QString separator = value("DecimalSeparator");
    if (separator != QLatin1String(".") && separator != QLatin1String(","))
        throw QuoteDamaged(fileName, QStringLiteral("неверный десятичный разделитель «%1»").arg(separator));
    h.decimalSeparator = separator.at(0).toLatin1();
    h.customer = value("Customer");
    h.phone = value("Phone");
    h.car = value("Car");
    h.plate = value("Plate");
    h.note = value("Note");
    h.totalCost = value("TotalCost");
    h.totalWeight = value("TotalWeight");
    if (h.formatVersion >= 2) {
        for (const char* key : kWorksTotalKeys)
            if (header.count(QString::fromLatin1(key)) == 0)
                throw QuoteDamaged(fileName,
                                   QStringLiteral("в заголовке нет ключа %1").arg(QString::fromLatin1(key)));
        h.totalWorks = value("TotalWorks");
        h.totalDiscount = value("TotalDiscount");
        h.totalToPay = value("TotalToPay");
    }
    const auto works = groups.find(kWorksSection);
    if (h.formatVersion < 2 && works != groups.end() && !works->second.empty())
        throw QuoteDamaged(fileName, QStringLiteral("работы в расчете формата %1").arg(h.formatVersion));
    if (h.formatVersion >= 2) {
        if (works == groups.end() || works->second.empty())
            throw QuoteDamaged(fileName, QStringLiteral("нет раздела работ"));
        quote.works = ReadWorks(fileName, works->second);
    }
    return quote;
}

QByteArray QuoteText(const Quote& quote) {
    const QuoteHeader& h = quote.header;
    IniSection header{kHeaderSection,
                      {{QStringLiteral("FormatVersion"), QString::number(kQuoteFormatVersion)},
                       {QStringLiteral("Number"), h.number},
                       {QStringLiteral("Date"), h.date.toString(Qt::ISODate)},
                       {QStringLiteral("Customer"), h.customer},
                       {QStringLiteral("Phone"), h.phone},
                       {QStringLiteral("Car"), h.car},
                       {QStringLiteral("Plate"), h.plate},
                       {QStringLiteral("Note"), h.note},
                       {QStringLiteral("TotalCost"), h.totalCost},
                       {QStringLiteral("TotalWeight"), h.totalWeight},
                       {QStringLiteral("DecimalSeparator"), QString(QLatin1Char(h.decimalSeparator))}}};
    const int version = FormatVersionOf(quote.works);
    header.entries.front().second = QString::number(version);
    if (version >= 2) {
        const auto separator = header.entries.end() - 1; // DecimalSeparator stays last
        header.entries.insert(separator, {{QStringLiteral("TotalWorks"), h.totalWorks},
                                          {QStringLiteral("TotalDiscount"), h.totalDiscount},
                                          {QStringLiteral("TotalToPay"), h.totalToPay}});
    }
    IniSection values{QStringLiteral("General"), {}};
    for (const auto& [key, text] : quote.values)
        values.entries.emplace_back(QString::fromStdString(key), QString::fromStdString(text));
    if (version < 2)
        return IniText({header, values, IniSection{kEndSection, {}}});
    return IniText(
        {header, values, IniSection{kWorksSection, WorksTexts(quote.works)}, IniSection{kEndSection, {}}});
}

void WriteQuote(const QString& fileName, const Quote& quote) {
    ReplaceFile(fileName, QuoteText(AsSaved(quote)));
}

SavedQuote SaveNewQuote(const QString& folder, const Quote& quote, const QDate& date) {
    {
        // A quote too large to be read back is refused before a number is given for it: the text with
        // the longest number there is is as long as any it can have.
        Quote longest = AsSaved(quote);
        longest.header.number = QuoteNumberText({9999, kMaxQuoteCount});
        longest.header.date = date;
        QuoteText(longest);
    }
    EnsureFolder(folder);
    const QuoteFolderLock lock(folder);
    const GivenNumber given = GiveNextNumber(folder, date);
    Quote saved = AsSaved(quote);
    saved.header.number = given.number;
    saved.header.date = date;
    const QString name = QuoteFileName(saved.header.number, saved.header.customer, saved.header.car);
    const QByteArray text = QuoteText(saved);
    const QString file = CreateUnderFreeName(folder, name, text);
    return {file, saved.header, given.notice, QuoteIdentity(text)};
}

QString SaveQuoteAgain(const QString& file, const Quote& quote) {
    const QString folder = QFileInfo(file).absolutePath();
    EnsureFolder(folder); // removed meanwhile: the quote is saved again all the same
    const QuoteFolderLock lock(folder);
    const Quote saved = AsSaved(quote);
    return SaveOver(file, saved, QuoteText(saved));
}

SavedQuote SaveQuoteAgain(const QString& file, const Quote& quote, const QByteArray& readIdentity) {
    const QString folder = QFileInfo(file).absolutePath();
    const QString& number = quote.header.number;
    if (!QFileInfo(folder).isDir()) // removed with every quote in it
        throw QuoteConflict(QuoteCollision::Deleted, number, {}, {}, {});
    const QuoteFolderLock lock(folder);
    const Located found = LocateQuote(file, number, readIdentity);
    if (!found.same)
        throw found.Conflict(number);
    const Quote saved = AsSaved(quote);
    const QByteArray text = QuoteText(saved);
    return {SaveOver(found.file, saved, text), saved.header, {}, QuoteIdentity(text)};
}

std::optional<QuoteConflict> CheckQuoteFile(const QString& file, const QString& number,
                                            const QByteArray& identity) {
    const Located found = LocateQuote(file, number, identity);
    if (found.same)
        return std::nullopt;
    return found.Conflict(number);
}

namespace {

QString WhatHappenedText(QuoteCollision collision, const QDateTime& changedAt) {
    if (collision == QuoteCollision::Deleted)
        return QStringLiteral("удален на другом рабочем месте");
    const QDateTime at = changedAt.toLocalTime();
    QString when = QStringLiteral("в ") + at.toString(QStringLiteral("HH:mm"));
    if (at.date() != QDate::currentDate())
        when = at.toString(QStringLiteral("dd.MM.yyyy ")) + when;
    return QStringLiteral("изменен на другом рабочем месте %1").arg(when);
}

} // namespace

QuoteConflict::QuoteConflict(QuoteCollision collision, const QString& number, const QString& file,
                             const QByteArray& identity, const QDateTime& changedAt)
    : StorageError(
          StorageFault::Conflict,
          Utf8(QStringLiteral("Расчет № %1 %2").arg(number, WhatHappenedText(collision, changedAt)))),
      m_collision(collision), m_number(number), m_file(file), m_identity(identity), m_changedAt(changedAt) {}

QString QuoteConflict::WhatHappened() const {
    return WhatHappenedText(m_collision, m_changedAt);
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
    EnsureFolder(folder);
    const QuoteFolderLock lock(folder);
    return GiveNextNumber(folder, date).number;
}

QString QuoteFileName(const QString& number, const QString& customer, const QString& car) {
    QString base = number;
    if (!customer.trimmed().isEmpty())
        base += QLatin1Char(' ') + customer.trimmed();
    if (!car.trimmed().isEmpty())
        base += QStringLiteral(" - ") + car.trimmed();
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString safe;
    safe.reserve(base.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        const QChar c = base.at(i);
        if (c.isHighSurrogate() && i + 1 < base.size() && base.at(i + 1).isLowSurrogate()) {
            safe += c;
            safe += base.at(++i);
        } else if (c.isSpace()) {
            safe += QChar(u' ');
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate() || refused.contains(c)) {
            safe += QChar(u'_');
        } else {
            safe += c;
        }
    }
    safe = safe.simplified();
    // Cut after the last whole character (a letter with its accents, an emoji with its modifiers) that
    // still fits.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, safe);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next != -1; next = characters.toNextBoundary()) {
        bytes += Utf8Size(QStringView(safe).sliced(end, next - end));
        if (bytes > kMaxNameBytes)
            break;
        end = next;
    }
    safe.truncate(end);
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    if (safe.isEmpty())
        safe = QStringLiteral("расчет");
    return safe + QLatin1String(kQuoteSuffix);
}

std::vector<std::pair<QString, QString>> WorksTexts(const calc::QuoteWorks& works) {
    CheckWorks(works);
    std::vector<std::pair<QString, QString>> texts;
    texts.emplace_back(QStringLiteral("Count"), QString::number(works.lines.size()));
    int n = 0;
    for (const calc::WorkLine& line : works.lines) {
        const QString i = QString::number(++n);
        texts.emplace_back(QStringLiteral("Name") + i, QString::fromStdString(line.name));
        texts.emplace_back(QStringLiteral("Unit") + i, QString::fromStdString(line.unit));
        texts.emplace_back(QStringLiteral("Quantity") + i, NumberText(line.quantity));
        texts.emplace_back(QStringLiteral("Price") + i, NumberText(line.price));
    }
    texts.emplace_back(QStringLiteral("DiscountPercent"), NumberText(works.discount.percent));
    texts.emplace_back(QStringLiteral("DiscountBase"),
                       QString::fromLatin1(calc::DiscountBaseName(works.discount.base)));
    return texts;
}

WorksRead ReadWorksTexts(const IniGroup& section) {
    WorksRead read;
    const auto damage = [&read](const QString& why, bool keyMissing = false) {
        read.works = {};
        read.damage = why;
        read.keyMissing = keyMissing;
        return read;
    };
    std::optional<QString> missing;
    const auto value = [&](const QString& key) -> QString {
        const auto it = section.find(key);
        if (it == section.end() && !missing)
            missing = key;
        return it == section.end() ? QString() : it->second;
    };
    const auto noKey = [&] { return damage(QStringLiteral("нет ключа %1").arg(*missing), true); };
    const QString countText = value(QStringLiteral("Count"));
    if (missing)
        return noKey();
    bool countRead = false;
    const int count = countText.trimmed().toInt(&countRead);
    if (!countRead || count < 0 || count > kMaxQuoteWorkLines)
        return damage(QStringLiteral("неверное число работ «%1»").arg(countText));
    read.works.lines.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        const QString i = QString::number(n);
        calc::WorkLine line;
        line.name = value(QStringLiteral("Name") + i).toStdString();
        line.unit = value(QStringLiteral("Unit") + i).toStdString();
        const QString quantity = value(QStringLiteral("Quantity") + i);
        const QString price = value(QStringLiteral("Price") + i);
        if (missing)
            return noKey();
        const std::optional<double> q = NumberOf(quantity.trimmed());
        if (!q || !calc::IsAcceptableQuantity(*q))
            return damage(QStringLiteral("неверное количество работы %1 «%2»").arg(i, quantity));
        const std::optional<double> p = NumberOf(price.trimmed());
        if (!p || !calc::IsAcceptableWorkPrice(*p))
            return damage(QStringLiteral("неверная цена работы %1 «%2»").arg(i, price));
        line.quantity = *q;
        line.price = *p;
        read.works.lines.push_back(std::move(line));
    }
    const QString percent = value(QStringLiteral("DiscountPercent"));
    const QString base = value(QStringLiteral("DiscountBase"));
    if (missing)
        return noKey();
    const std::optional<double> d = NumberOf(percent.trimmed());
    if (!d || !calc::IsAcceptableDiscount(*d))
        return damage(QStringLiteral("неверная скидка «%1»").arg(percent));
    const std::optional<calc::DiscountBase> found = calc::DiscountBaseNamed(base.trimmed().toStdString());
    if (!found)
        return damage(QStringLiteral("неверная база скидки «%1»").arg(base));
    read.works.discount = {*d, *found};
    return read;
}

} // namespace storage
