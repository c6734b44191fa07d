/*
 * Imports and exports the price table as a CSV or xlsx price list. ReadPriceListCsv reads raw
 * bytes through ReadCsvFile, which reads an xlsx sheet or decodes and splits the text with
 * DecodeCsvBytes. It then finds the header with ColumnsOf and matches each data line to a catalog
 * material through the MaterialIndex built on first use. It checks the line's prices with ReadCell
 * and collects problems and notes by line. WithPriceKind can then re-file the prices of an
 * unlabelled price column, PreviewImport compares the result with the current table, and
 * WithImport applies it. PriceListCsv and PriceListXlsx write the table in catalog order under the
 * same header, and PricesOfStoredList and StoredListOf convert to and from the stored list text.
 */
#include "prices/price_list_csv.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "calc/csv.h"
#include "calc/number_format.h"
#include "calc/sheet.h"
#include "prices/price_list.h"
#include "prices/price_rules.h"
#include "xlsx/xlsx.h"

namespace prices {

namespace {

// The header written on export. Column indexes it, and ColPriceS + i picks a price slot's name in
// the import loop.
const char* const kHeader[] = {"НАИМЕНОВАНИЕ", "Размер", "ЦЕНА за м2", "ЦЕНА за лист"};
enum Column { ColName, ColSize, ColPriceS, ColPriceN };

// A name as it is compared: letter case, «ё», quote marks of any kind aside, a hyphen or a dash taken
// for a blank, blanks run together ("Кордилат «Duo-Nil»" is "Кордилат 'duo-nil'").
QString NameKey(const QString& text) {
    // Case folding comes first, so only the lower-case «ё» needs replacing. Dashes become blanks
    // before simplified(), so "Duo-Nil" and "Duo Nil" give one key.
    QString key = text.toCaseFolded();
    key.replace(QChar(0x0451), QChar(0x0435)); // ё
    static const QRegularExpression kQuotes(QStringLiteral("[\"'`«»„“”‘’‚‹›]"));
    static const QRegularExpression kDashes(QStringLiteral("[-‐‑‒–—―]"));
    key.remove(kQuotes);
    key.replace(kDashes, QStringLiteral(" "));
    return key.simplified();
}

// A size as it is compared: «*», «х», «x» and «×» alike, blanks and «мм» aside, ',' or '.' in a
// fraction ("530 × 750 × 1.6 мм" is "530*750*1,6").
QString SizeKey(const QString& text) {
    QString key = text.toCaseFolded();
    static const QRegularExpression kMillimetres(QStringLiteral("мм\\.?|mm\\.?"));
    static const QRegularExpression kTimes(QStringLiteral("[*хx×✕]"));
    key.remove(kMillimetres);
    key.replace(kTimes, QStringLiteral("*"));
    // The '.' of «мм.» is already gone here, so only decimal points turn into ','.
    key.replace(QLatin1Char('.'), QLatin1Char(','));
    static const QRegularExpression kBlanks(QStringLiteral("[\\s\\x{00A0}\\x{202F}]"));
    key.remove(kBlanks);
    return key;
}

// The number of single-character edits that turn `a` into `b`.
int EditDistance(const QString& a, const QString& b) {
    // Keeps one row of the edit table: row[j] is the distance between the first i characters of a
    // and the first j of b, and diagonal holds the previous row's value at j - 1. For "гравокс5"
    // and "гравокс 55" the result is 2.
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] = std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1,
                                                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// material must be a valid position in calc::MaterialCatalog. The name is built from its UTF-8
// bytes.
QString NameOf(std::size_t material) {
    return QString::fromUtf8(calc::MaterialCatalog[material].name.data(),
                             static_cast<qsizetype>(calc::MaterialCatalog[material].name.size()));
}

QString SizeOf(std::size_t material) {
    return QString::fromUtf8(calc::MaterialCatalog[material].sizeText.data(),
                             static_cast<qsizetype>(calc::MaterialCatalog[material].sizeText.size()));
}

// The catalog's materials by name and size, and the sizes each name comes in.
struct MaterialIndex {
    // The key joins NameKey and SizeKey with a newline, which neither key can contain, so a name
    // cannot run into a size. If two catalog rows share a key, the later index wins.
    QHash<QString, std::size_t> byNameAndSize;
    // Holds the catalog's own size texts, not their keys, so they can be listed in messages. A
    // name with several sizes collects them in catalog order.
    QHash<QString, QStringList> sizesByName;

    MaterialIndex() {
        for (std::size_t i = 0; i < calc::kMaterialCount; ++i) {
            byNameAndSize.insert(NameKey(NameOf(i)) + QLatin1Char('\n') + SizeKey(SizeOf(i)), i);
            sizesByName[NameKey(NameOf(i))].append(SizeOf(i));
        }
    }
    std::optional<std::size_t> Find(const QString& name, const QString& size) const {
        const auto it = byNameAndSize.constFind(NameKey(name) + QLatin1Char('\n') + SizeKey(size));
        return it == byNameAndSize.cend() ? std::nullopt : std::optional<std::size_t>(*it);
    }
    // The catalog's name nearest to `name` when it is near enough to be a slip («Гравокс 55», «Гравокс5»).
    std::optional<QString> Closest(const QString& name) const {
        const QString key = NameKey(name);
        std::optional<QString> closest;
        // Allows edits up to a quarter of the key's length, at least 1. A 10-character key gives
        // best = 3, so only distances of 2 or less are taken. On a tie the earlier catalog entry
        // stays, because the test is strict.
        int best = std::max<int>(1, static_cast<int>(key.size()) / 4) + 1;
        for (std::size_t i = 0; i < calc::kMaterialCount; ++i) {
            if (const int distance = EditDistance(key, NameKey(NameOf(i))); distance < best) {
                best = distance;
                closest = NameOf(i);
            }
        }
        return closest;
    }
};

const MaterialIndex& Materials() {
    // Built on first use and kept for the rest of the program's run.
    static const MaterialIndex index;
    return index;
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

const char* PriceName(Column column) {
    // Any column other than ColPriceS gets the per-sheet name.
    return column == ColPriceS ? "цена за м2" : "цена за лист";
}

QString Field(const std::vector<std::string>& fields, std::size_t column) {
    // A row shorter than the header reads as empty fields past its end.
    return column < fields.size() ? QString::fromStdString(fields[column]) : QString();
}

// Why a row names no material of the catalog.
QString UnknownMaterial(const QString& name, const QString& size) {
    const QString trimmedName = name.simplified();
    const QString trimmedSize = size.simplified();
    // The messages go from the most certain cause to the least: no name; then a known name with a
    // missing or unknown size, listing the catalog's sizes; then an unknown name, with a hint from
    // Closest when one is near enough.
    if (trimmedName.isEmpty())
        return QStringLiteral("не указан материал");
    const auto sizes = Materials().sizesByName.constFind(NameKey(name));
    if (sizes != Materials().sizesByName.cend()) {
        if (trimmedSize.isEmpty())
            return QStringLiteral("у материала %1 не указан размер (есть: %2)")
                .arg(Quoted(trimmedName), sizes->join(QStringLiteral(", ")));
        return QStringLiteral("у материала %1 нет размера %2 (есть: %3)")
            .arg(Quoted(trimmedName), Quoted(trimmedSize), sizes->join(QStringLiteral(", ")));
    }
    const std::optional<QString> closest = Materials().Closest(trimmedName);
    const QString hint = closest ? QStringLiteral("; возможно, %1?").arg(Quoted(*closest)) : QString();
    if (trimmedSize.isEmpty())
        return QStringLiteral("материала %1 нет в каталоге").arg(Quoted(trimmedName)) + hint;
    return QStringLiteral("материала %1 размером %2 нет в каталоге")
               .arg(Quoted(trimmedName), Quoted(trimmedSize)) +
           hint;
}

// No price gives an empty CSV field rather than 0, unlike the stored list.
std::string Number(const std::optional<double>& value, char decimalSeparator) {
    return value ? calc::FormatGeneral(*value, decimalSeparator) : std::string();
}

} // namespace

namespace {

// Windows-1251 from 0x80 up to 0xBF (0xC0 to 0xFF are А..я in order); 0x98 is unassigned.
constexpr char16_t kWindows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

std::optional<QString> FromUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // hasError is set by any sequence that is not valid UTF-8, so a partly broken file falls
    // through to MostlyUtf8.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether bytes that are not UTF-8 throughout hold more of its sequences of several bytes than bytes
// that break it: Windows-1251 text breaks it at nearly every letter, a UTF-8 file gone wrong in a
// place or two holds its Cyrillic letters whole.
bool MostlyUtf8(const QByteArray& bytes) {
    int whole = 0;
    int broken = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte sets the sequence length. Continuation bytes and bytes from 0xF8 up give 0
        // and count as broken. A Windows-1251 word of five Cyrillic letters gives five bytes from
        // 0xC0 up, each followed by a byte that is not a continuation, so it counts five broken
        // and none whole.
        const int length = b < 0x80             ? 1
                           : (b & 0xE0) == 0xC0 ? 2
                           : (b & 0xF0) == 0xE0 ? 3
                           : (b & 0xF8) == 0xF0 ? 4
                                                : 0;
        // A sequence cut off by the end of the data is broken too. A broken sequence advances by
        // one byte only, so its remaining bytes are judged again.
        bool ok = length > 0 && i + length <= bytes.size();
        for (int k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            ++broken;
            ++i;
            continue;
        }
        if (length > 1)
            ++whole;
        i += length;
    }
    // A tie goes to Windows-1251.
    return whole > broken;
}

} // namespace

const QString kEncodingFault =
    QStringLiteral("в строке есть байты не в кодировке UTF-8, а весь остальной файл "
                   "- в UTF-8: строка не используется (исправьте ее или сохраните "
                   "файл заново)");

// ReadPriceListCsv calls this only when DecodeCsvBytes set faults, so in a file that decoded
// cleanly the same bytes in a field are not taken for a fault.
bool HasEncodingFault(const calc::CsvRow& row) {
    for (const std::string& field : row.fields)
        if (field.find("\xEF\xBF\xBD") != std::string::npos)
            return true;
    return false;
}

QString FromWindows1251(const QByteArray& bytes) {
    QString text;
    // Each byte gives exactly one UTF-16 unit, so this decoding never fails and is the last
    // resort.
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80)
            text += QChar(b);
        else if (b < 0xC0)
            text += QChar(kWindows1251High[b - 0x80]);
        else
            text += QChar(static_cast<char16_t>(0x0410 + (b - 0xC0)));
    }
    return text;
}

CsvBytes DecodeCsvBytes(const QByteArray& bytes) {
    CsvBytes result;
    // The refusals come first, because neither decoder below reads such files.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        result.refusal = QStringLiteral("файл в кодировке UTF-16: сохраните его в таблице как CSV "
                                        "(UTF-8 или Windows-1251)");
        return result;
    }
    // A NUL byte marks a binary file. UTF-16 text without a byte order mark also stops here,
    // because its ASCII characters carry NUL bytes.
    if (bytes.contains('\0')) {
        result.refusal = QStringLiteral("не текстовый файл: читаются таблицы CSV и книги Excel (.xlsx)");
        return result;
    }
    // Strict UTF-8 is tried first, then the majority test, then Windows-1251, which takes any
    // bytes. Only the middle case sets faults.
    if (std::optional<QString> utf8 = FromUtf8(bytes)) {
        result.text = *utf8;
        result.encoding = QStringLiteral("UTF-8");
    } else if (MostlyUtf8(bytes)) {
        // A UTF-8 file with a few bytes gone wrong: read as UTF-8, the faults marked where they stand,
        // so that the lines holding them are named for what they are.
        result.text = QString::fromUtf8(bytes);
        result.encoding = QStringLiteral("UTF-8");
        result.faults = true;
    } else {
        result.text = FromWindows1251(bytes);
        result.encoding = QStringLiteral("Windows-1251");
    }
    return result;
}

std::optional<Cell> ReadCell(const QString& text) {
    // Returns an empty Cell for blank text, nullopt for text that is not a number, and otherwise a
    // Cell with the value. «1 234,50 р.» loses its currency, matches with integer "1 234" and
    // fraction "50", and becomes "1234.50".
    QString cell = text.trimmed();
    if (cell.isEmpty())
        return Cell{};
    // The currency after the number, as shops write it: «1234,50 руб.», «1 234,50 р.», «1234,5р»,
    // «₽».
    static const QRegularExpression kCurrency(
        QStringLiteral(
            "(?<=[0-9.,])[\\s\\x{00A0}\\x{202F}]*(руб\\.?|рублей|р\\.?|₽|rub\\.?|rur\\.?)$"),
        QRegularExpression::CaseInsensitiveOption);
    cell.remove(kCurrency);
    // Points between groups of three digits before a decimal comma («1.234,50»), or commas before a
    // decimal point («1,234.50»): the groups' separators go.
    static const QRegularExpression kPointGroups(QStringLiteral("^[+-]?[0-9]{1,3}(\\.[0-9]{3})+,[0-9]*$"));
    static const QRegularExpression kCommaGroups(QStringLiteral("^[+-]?[0-9]{1,3}(,[0-9]{3})+\\.[0-9]*$"));
    // Without a decimal mark after the groups, neither pattern matches, so «1.234» and «1,234»
    // both read 1.234.
    if (kPointGroups.match(cell).hasMatch())
        cell.remove(QLatin1Char('.'));
    else if (kCommaGroups.match(cell).hasMatch())
        cell.remove(QLatin1Char(','));
    static const QRegularExpression kNumber(
        QStringLiteral("^([+-]?)"
                       "([0-9]{1,3}(?:[ \\x{00A0}\\x{202F}][0-9]{3})+|[0-9]*)"
                       "(?:[.,]([0-9]*))?"
                       "(?:[eE]([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch match = kNumber.match(cell);
    // A sign alone or a bare '.' has no digits and is not a number. ".5" passes with an empty
    // integer part.
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    QString normal = match.captured(1) + match.captured(2);
    normal.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}]")));
    // An empty or sign-only integer part gets a 0, so ".5" becomes "0.5" and "-.5" becomes "-0.5".
    if (normal.isEmpty() || normal == QLatin1String("-") || normal == QLatin1String("+"))
        normal += QLatin1Char('0');
    if (!match.captured(3).isEmpty())
        normal += QLatin1Char('.') + match.captured(3);
    if (!match.captured(4).isEmpty())
        normal += QLatin1Char('e') + match.captured(4);
    if (const std::optional<double> value = calc::ParseNumber(normal.toStdString(), '.'))
        return Cell{true, value};
    // A number out of the range of doubles: too large a price, or as good as 0.
    if (match.captured(4).startsWith(QLatin1Char('-')))
        return Cell{true, 0.0};
    return Cell{true, match.captured(1) == QLatin1String("-") ? -HUGE_VAL : HUGE_VAL};
}

PriceTable PricesOfStoredList(std::string_view storedList) {
    // Values sit in pairs by row, PriceS at 2*row and PriceN at 2*row+1. A 0 or missing value
    // means no price, and a row with a PriceN drops its PriceS. "0:12;5:0;" gives row 0 only
    // PriceN 12 and row 1 only PriceS 5. Rows past the end of the text get no prices.
    const std::vector<double> values = ReadStoredPriceList(storedList);
    auto value = [&values](std::size_t i) -> std::optional<double> {
        if (i >= values.size() || values[i] == 0)
            return std::nullopt;
        return values[i];
    };
    PriceTable prices;
    for (std::size_t row = 0; row < prices.size(); ++row) {
        prices[row].PriceN = value(2 * row + 1);
        if (!prices[row].PriceN)
            prices[row].PriceS = value(2 * row);
    }
    return prices;
}

std::string StoredListOf(const PriceTable& prices, char decimalSeparator) {
    std::string list;
    // Writes one entry per table row in table order. Both prices are written when both are set.
    for (const MaterialPrices& material : prices) {
        calc::SheetRow row;
        row.PriceS = material.PriceS;
        row.PriceN = material.PriceN;
        list += PriceListEntry(row, decimalSeparator);
    }
    return list;
}

char CsvSeparatorFor(char decimalSeparator) {
    // The field separator must differ from the decimal mark, so that a number's decimal mark is
    // not read as a field break.
    return decimalSeparator == ',' ? ';' : ',';
}

std::string PriceListCsv(const PriceTable& prices, char decimalSeparator, bool byteOrderMark) {
    const char separator = CsvSeparatorFor(decimalSeparator);
    std::string csv = byteOrderMark ? "\xEF\xBB\xBF" : "";
    csv += calc::CsvRecord({kHeader[ColName], kHeader[ColSize], kHeader[ColPriceS], kHeader[ColPriceN]},
                           separator);
    // Row i of prices is written under MaterialCatalog[i]'s name and size, so prices must be
    // indexed like the catalog.
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const calc::MaterialRecord& material = calc::MaterialCatalog[i];
        csv += calc::CsvRecord({std::string(material.name), std::string(material.sizeText),
                                Number(prices[i].PriceS, decimalSeparator),
                                Number(prices[i].PriceN, decimalSeparator)},
                               separator);
    }
    return csv;
}

QByteArray PriceListXlsx(const PriceTable& prices) {
    std::vector<std::vector<xlsx::Value>> rows{
        {QString::fromUtf8(kHeader[ColName]), QString::fromUtf8(kHeader[ColSize]),
         QString::fromUtf8(kHeader[ColPriceS]), QString::fromUtf8(kHeader[ColPriceN])}};
    const auto number = [](const std::optional<double>& value) -> xlsx::Value {
        // A missing price becomes an empty xlsx value, which leaves the cell empty rather than
        // writing 0.
        return value ? xlsx::Value(*value) : xlsx::Value();
    };
    for (std::size_t i = 0; i < prices.size(); ++i)
        rows.push_back({NameOf(i), SizeOf(i), number(prices[i].PriceS), number(prices[i].PriceN)});
    // The list gives one width per header column.
    return xlsx::Workbook(QStringLiteral("Прайс-лист"), rows, {32, 16, 14, 14});
}

CsvFile ReadCsvFile(const QByteArray& bytes, const QString& notWhat, int sheet) {
    CsvFile file;
    // The size limit is checked before any parsing, for xlsx and text alike. notWhat names, in the
    // refusal, what the file was expected to be.
    if (bytes.size() > kMaxPriceListSize) {
        file.refusal = QStringLiteral("файл больше 1 МБ: это не %1").arg(notWhat);
        return file;
    }
    if (xlsx::IsZip(bytes)) {
        // A spreadsheet's own file: its sheet's rows, under their own numbers, as the records.
        const xlsx::Sheet read = xlsx::ReadSheet(bytes, sheet);
        // An xlsx refusal comes back together with whatever rows were read. ReadPriceListCsv
        // checks the refusal first and stops.
        file.refusal = read.refusal;
        file.sheets = read.sheets;
        file.sheet = read.sheet;
        file.encoding = QStringLiteral("xlsx");
        for (const xlsx::Row& row : read.rows) {
            // Each record keeps the sheet's own row number, so problems name the lines the
            // spreadsheet shows.
            calc::CsvRow record{row.number, {}};
            for (const QString& cell : row.cells)
                record.fields.push_back(cell.toStdString());
            file.csv.rows.push_back(std::move(record));
        }
        return file;
    }
    const CsvBytes decoded = DecodeCsvBytes(bytes);
    if (!decoded.refusal.isEmpty()) {
        file.refusal = decoded.refusal;
        return file;
    }
    file.encoding = decoded.encoding;
    file.faults = decoded.faults;
    // The CSV reader always gets UTF-8 text, whatever the file's encoding was, and the separator
    // is guessed from the whole text.
    const std::string utf8Text = decoded.text.toStdString();
    file.separator = calc::DetectCsvSeparator(utf8Text);
    file.csv = calc::ReadCsv(utf8Text, file.separator);
    return file;
}

namespace {

// What a column of the file holds, as its header names it.
enum class Role { Name, Size, PriceS, PriceN, Price, Other };

// A header as it is compared: letter case, «ё», «²» and punctuation aside, blanks run together.
QString HeaderKey(const QString& text) {
    QString key = text.toCaseFolded();
    key.replace(QChar(0x0451), QChar(0x0435)); // ё
    key.replace(QChar(0x00B2), QLatin1Char('2'));
    static const QRegularExpression kPunctuation(QStringLiteral("[\\p{P}\\p{S}]"));
    // Punctuation and symbols become blanks, so "Цена, руб./м²" becomes "цена руб м2" and matches
    // the word tests for «цена» and «м2».
    key.replace(kPunctuation, QStringLiteral(" "));
    return key.simplified();
}

Role RoleOf(const QString& header) {
    const QString key = HeaderKey(header);
    if (key.isEmpty())
        return Role::Other;
    static const QRegularExpression kPrice(QStringLiteral("(^|\\s)(цена|цены|стоимость)(\\s|$)"));
    static const QRegularExpression kPerM2(
        QStringLiteral("(^|\\s)(м2|м 2|кв м|квм|кв метр|квадратный метр)(\\s|$)"));
    static const QRegularExpression kPerSheet(
        QStringLiteral("(^|\\s)(лист|листа|листов|шт|штуку|штука)(\\s|$)"));
    // Price words are tested first and may stand anywhere, so "Материал цена" is a price column.
    // Size and name words must open the header. Inside a price header, per-m2 words win over
    // per-sheet ones, so "Цена за м2 листа" is PriceS.
    if (kPrice.match(key).hasMatch()) {
        if (kPerM2.match(key).hasMatch())
            return Role::PriceS;
        if (kPerSheet.match(key).hasMatch())
            return Role::PriceN;
        return Role::Price;
    }
    static const QRegularExpression kSize(QStringLiteral("^(размер|размеры|формат)(\\s|$)"));
    if (kSize.match(key).hasMatch())
        return Role::Size;
    static const QRegularExpression kName(
        QStringLiteral("^(наименование|материал|товар|название|номенклатура)(\\s|$)"));
    if (kName.match(key).hasMatch())
        return Role::Name;
    return Role::Other;
}

// The columns a header row names; the first column of each kind is taken, the others are ignored.
struct Columns {
    std::optional<std::size_t> name, size, priceS, priceN;
    std::optional<std::size_t> price; // one price column that says neither per m2 nor per sheet
    QString priceHeader;              // its header as the file gives it
    std::vector<QString> ignored;     // the other columns' headers
    // A header row counts only with a name, a size and at least one price column of any kind.
    bool Usable() const { return name && size && (priceS || priceN || price); }
};

Columns ColumnsOf(const std::vector<std::string>& fields) {
    Columns columns;
    std::vector<std::size_t> prices; // unknown price columns, in order
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A blank header is neither taken nor listed among the ignored ones.
        const QString header = QString::fromStdString(fields[i]).simplified();
        if (header.isEmpty())
            continue;
        std::optional<std::size_t>* slot = nullptr;
        switch (RoleOf(header)) {
        case Role::Name:
            slot = &columns.name;
            break;
        case Role::Size:
            slot = &columns.size;
            break;
        case Role::PriceS:
            slot = &columns.priceS;
            break;
        case Role::PriceN:
            slot = &columns.priceN;
            break;
        case Role::Price:
            slot = &columns.price;
            break;
        case Role::Other:
            break;
        }
        // A column whose role is already filled goes to ignored, as does a column with role Other.
        if (slot != nullptr && !*slot) {
            *slot = i;
            if (slot == &columns.price)
                columns.priceHeader = header;
        } else {
            columns.ignored.push_back(header);
        }
    }
    // A price column of unknown kind beside one that says its kind is a column of the user's own.
    if (columns.price && (columns.priceS || columns.priceN)) {
        // The unlabelled price header goes to the front of ignored, ahead of the headers met in
        // file order.
        columns.ignored.insert(columns.ignored.begin(), columns.priceHeader);
        columns.price.reset();
        columns.priceHeader.clear();
    }
    return columns;
}

QString FieldAt(const std::vector<std::string>& fields, const std::optional<std::size_t>& column) {
    return column ? Field(fields, *column) : QString();
}

bool AllEmpty(const calc::CsvRow& row) {
    // Fields of whitespace only count as empty, and a row with no fields is empty too.
    for (const std::string& field : row.fields)
        if (!QString::fromStdString(field).trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

QString ColumnKey(const QString& header) {
    // Gives callers the same header comparison key that role detection uses.
    return HeaderKey(header);
}

QString PriceKindText(PriceKind kind) {
    return kind == PriceKind::PerM2 ? QStringLiteral("за м2") : QStringLiteral("за лист");
}

PriceListImport WithPriceKind(PriceListImport import, PriceKind kind) {
    // Until a kind is given, the column's prices are held as per m2.
    if (import.askedPriceColumn.isEmpty() || import.pricePer.value_or(PriceKind::PerM2) == kind) {
        if (!import.askedPriceColumn.isEmpty())
            import.pricePer = kind;
        return import;
    }
    // The column's prices were filed under the other kind. Only one price slot is filled per line,
    // so the swap moves each price to the chosen kind: with pricePer unset and kind PerSheet, each
    // PriceS becomes the line's PriceN.
    for (PriceListLine& line : import.lines)
        std::swap(line.prices.PriceS, line.prices.PriceN);
    import.pricePer = kind;
    return import;
}

PriceListImport ReadPriceListCsv(const QByteArray& bytes, std::optional<PriceKind> pricePer, int sheet) {
    PriceListImport result;
    CsvFile file = ReadCsvFile(bytes, QStringLiteral("прайс-лист"), sheet);
    result.refusal = file.refusal;
    result.sheets = file.sheets;
    result.sheet = file.sheet;
    if (!result.refusal.isEmpty())
        return result;
    result.encoding = file.encoding;
    result.separator = file.separator;
    const calc::CsvText csv = std::move(file.csv);

    // The header: the first of the opening lines that names the columns of a name, a size and a price.
    std::size_t first = 0;
    std::optional<Columns> columns;
    // At most kHeaderSearchLines non-empty lines are examined. When a header is found, the break
    // leaves first at its index.
    for (int looked = 0; first < csv.rows.size() && looked < kHeaderSearchLines; ++first) {
        if (AllEmpty(csv.rows[first]))
            continue;
        ++looked;
        if (Columns found = ColumnsOf(csv.rows[first].fields); found.Usable()) {
            columns = std::move(found);
            break;
        }
    }
    // A file of empty lines only gets the same refusal as a file from which nothing was read, not
    // the missing-header one.
    if (!columns && std::all_of(csv.rows.begin(), csv.rows.end(), AllEmpty)) {
        result.refusal = QStringLiteral("в файле нет ни одной строки с материалом и ценами");
        return result;
    }
    if (!columns) {
        result.refusal = QStringLiteral(
            "не найдена строка заголовка: нужны столбцы наименования («Наименование», «Материал» или "
            "«Товар»), размера («Размер») и цены («Цена за м2», «Цена за лист» или «Цена»)");
        return result;
    }
    // The header's field count bounds the data lines: later lines may be shorter, but not longer.
    const std::size_t headerFields = csv.rows[first].fields.size();
    result.ignoredColumns = columns->ignored;
    result.askedPriceColumn = columns->priceHeader;
    // pricePer is kept only when there is an unlabelled price column, since a kind is asked only
    // for such a column.
    result.pricePer = columns->price ? pricePer : std::nullopt;
    // The one price column of unknown kind is read as the kind given, per m2 until one is.
    const bool perSheet = columns->price && pricePer == PriceKind::PerSheet;
    // Slot 0 fills PriceS and slot 1 fills PriceN. An unlabelled column takes slot 0, or slot 1
    // when the kind is PerSheet. The other slot then stays empty, because ColumnsOf drops the
    // unlabelled column whenever a labelled one exists.
    const std::optional<std::size_t> priceColumns[] = {columns->price && !perSheet ? columns->price
                                                                                   : columns->priceS,
                                                       perSheet ? columns->price : columns->priceN};
    // This is false only when the file has both a per-m2 and a per-sheet column.
    const bool onePriceColumn = !priceColumns[0] || !priceColumns[1];

    // Maps each material to the line that first named it, so that repeats can be reported.
    std::map<std::size_t, int> lineOf; // the line that named each material
    for (std::size_t r = first + 1; r < csv.rows.size(); ++r) {
        const calc::CsvRow& row = csv.rows[r];
        if (AllEmpty(row))
            continue; // a line a spreadsheet keeps for its empty cells
        const QString name = FieldAt(row.fields, columns->name);
        const QString size = FieldAt(row.fields, columns->size);
        const QString priceTexts[] = {FieldAt(row.fields, priceColumns[0]),
                                      FieldAt(row.fields, priceColumns[1])};
        const std::optional<Cell> cells[] = {ReadCell(priceTexts[0]), ReadCell(priceTexts[1])};
        const std::optional<std::size_t> material = Materials().Find(name, size);

        // The checks below run in order. The first one that fails reports the line and skips it:
        // encoding fault, unknown material, repeat, too many fields, then prices.
        auto problem = [&](const QString& text) { result.problems.push_back({row.line, text}); };
        if (file.faults && HasEncodingFault(row)) {
            problem(kEncodingFault);
            continue;
        }
        if (!material) {
            problem(UnknownMaterial(name, size));
            continue;
        }
        // A material named again: neither line is taken for the other (the first may be wrong too).
        if (const auto earlier = lineOf.find(*material); earlier != lineOf.end()) {
            problem(QStringLiteral("%1 уже указан в строке %2")
                        .arg(MaterialTitle(*material))
                        .arg(earlier->second));
            continue;
        }
        // The material is recorded before the field and price checks, so a later line naming it is
        // a repeat even when this line is then rejected.
        lineOf.emplace(*material, row.line);
        // Fields past the header's belong to no column; with ',' as the separator, a field too many is
        // likely a decimal comma that parted a price unquoted.
        const std::size_t fieldsAllowed = headerFields;
        // With ',' as the separator, any extra field rejects the line. With other separators only
        // non-blank extra fields do, just below.
        if (result.separator == ',' && row.fields.size() > fieldsAllowed) {
            problem(MaterialTitle(*material) +
                    QStringLiteral(": полей %1 вместо %2 (число с запятой без кавычек?)")
                        .arg(row.fields.size())
                        .arg(fieldsAllowed));
            continue;
        }
        QStringList extra;
        for (std::size_t i = fieldsAllowed; i < row.fields.size(); ++i)
            if (const QString field = Field(row.fields, i).trimmed(); !field.isEmpty())
                extra << Quoted(field);
        if (!extra.isEmpty()) {
            problem(MaterialTitle(*material) + QStringLiteral(": лишние поля ") +
                    extra.join(QStringLiteral(", ")));
            continue;
        }
        QStringList priceProblems;
        for (int i = 0; i < 2; ++i) {
            if (!priceColumns[i])
                continue;
            // The unlabelled column, while no kind has been chosen, is called just «цена» in
            // messages. Otherwise the slot's kind names the column.
            const QString what = columns->price && priceColumns[i] == columns->price && !pricePer
                                     ? QStringLiteral("цена")
                                     : QString::fromUtf8(PriceName(static_cast<Column>(ColPriceS + i)));
            // A blank cell is no problem, because ReadCell gives an empty Cell for it. -HUGE_VAL
            // is reported as below zero, since that test comes before the size test.
            if (!cells[i])
                priceProblems
                    << QStringLiteral("%1 %2 - не число").arg(what, Quoted(priceTexts[i].trimmed()));
            else if (cells[i]->value && *cells[i]->value < 0)
                priceProblems
                    << QStringLiteral("%1 %2 меньше нуля").arg(what, Quoted(priceTexts[i].trimmed()));
            else if (cells[i]->value && !IsAcceptablePrice(*cells[i]->value))
                priceProblems << QStringLiteral("%1 %2 слишком велика (до запятой не больше %3 цифр)")
                                     .arg(what, Quoted(priceTexts[i].trimmed()))
                                     .arg(kPriceIntegerDigits);
        }
        if (!priceProblems.isEmpty()) {
            problem(MaterialTitle(*material) + QStringLiteral(": ") +
                    priceProblems.join(QStringLiteral("; ")));
            continue;
        }
        // 0 is no price, as in the grid and the stored list.
        auto price = [](const std::optional<Cell>& cell) -> std::optional<double> {
            // A 0 price and a blank cell both give no price.
            return cell && cell->value && *cell->value != 0 ? cell->value : std::nullopt;
        };
        MaterialPrices prices{price(cells[0]), price(cells[1])};
        // With both kinds of column and both prices set, the per-sheet price is kept and the line
        // is still imported. A note, not a problem, records the dropped price.
        if (prices.PriceS && prices.PriceN && !onePriceColumn) {
            prices.PriceS.reset();
            result.notes.push_back(
                {row.line,
                 MaterialTitle(*material) + QStringLiteral(": даны обе цены; как в таблице, материал "
                                                           "оценен за лист, цена за м2 не используется")});
        }
        result.lines.push_back({row.line, *material, prices});
    }
    if (csv.unclosedQuoteLine)
        result.problems.push_back({*csv.unclosedQuoteLine,
                                   QStringLiteral("кавычка не закрыта до конца файла: эта и следующие строки "
                                                  "не прочитаны")});
    // This refusal applies only when nothing was imported and nothing was reported. A file of bad
    // lines returns its problems instead.
    if (result.lines.empty() && result.problems.empty())
        result.refusal = QStringLiteral("в файле нет ни одной строки с материалом и ценами");
    return result;
}

QString LineText(const PriceListNote& note) {
    return QStringLiteral("строка %1: %2").arg(note.line).arg(note.text);
}

PriceListPreview PreviewImport(const PriceTable& current, const PriceListImport& import) {
    PriceListPreview preview;
    for (const PriceListLine& line : import.lines) {
        // A line whose prices equal the current ones counts as unchanged and is not listed.
        if (current[line.material] == line.prices)
            ++preview.unchanged;
        else
            preview.changes.push_back({line.material, current[line.material], line.prices});
    }
    // Changes are sorted by catalog index, not by file order.
    std::sort(preview.changes.begin(), preview.changes.end(),
              [](const PriceChange& a, const PriceChange& b) { return a.material < b.material; });
    // For an import from ReadPriceListCsv, each material appears in lines at most once, because
    // repeats are rejected, so this counts the materials the file left out.
    preview.notInFile = static_cast<int>(calc::kMaterialCount - import.lines.size());
    return preview;
}

PriceTable WithImport(PriceTable prices, const PriceListImport& import) {
    // Only the materials the file names change. Their prices are replaced whole, so a line with no
    // price clears that material's prices.
    for (const PriceListLine& line : import.lines)
        prices[line.material] = line.prices;
    return prices;
}

QString MaterialTitle(std::size_t material) {
    return NameOf(material) + QStringLiteral(", ") + SizeOf(material);
}

QString PricesText(const MaterialPrices& prices, char decimalSeparator) {
    auto number = [decimalSeparator](double value) {
        return QString::fromStdString(calc::FormatGeneral(value, decimalSeparator));
    };
    QStringList parts;
    // Both prices are listed when both are set, and a material with neither reads «нет цены».
    if (prices.PriceS)
        parts << QStringLiteral("%1 за м2").arg(number(*prices.PriceS));
    if (prices.PriceN)
        parts << QStringLiteral("%1 за лист").arg(number(*prices.PriceN));
    return parts.isEmpty() ? QStringLiteral("нет цены") : parts.join(QStringLiteral(", "));
}

QString ChangeText(const PriceChange& change, char decimalSeparator) {
    return QStringLiteral("%1: %2 → %3")
        .arg(MaterialTitle(change.material), PricesText(change.before, decimalSeparator),
             PricesText(change.after, decimalSeparator));
}

} // namespace prices
