/*
 * Turns the shop's list of works into settings texts, CSV and .xlsx, and reads it back from the
 * settings and from a supplier's or the user's CSV. Reading settings checks every key and number
 * and, on the first fault, returns an empty list with the reason. Importing reads the file through
 * ReadCsvFile and finds the header among the opening non-empty lines. It then checks each later
 * row into a usable line or a problem. Merged applies the usable lines, and both WithImport and
 * LinesBeyondTheLimit go through it so they keep the same matching and limit rules.
 */
#include "prices/work_list.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "calc/csv.h"
#include "calc/number_format.h"
#include "calc/works.h"
#include "xlsx/xlsx.h"

namespace prices {

namespace {

// The export's header, in column order; Column indexes into it.
const char* const kHeader[] = {"Работа", "Ед.", "Цена"};
enum Column { ColName, ColUnit, ColPrice };

// The key by which works are the same one: "  Работа  Мастера " and "работа мастера" give the same
// key. Import uses it for duplicates and Merged for matching.
QString Key(const QString& name) {
    return name.simplified().toCaseFolded();
}

// A row shorter than the column reads as an empty cell there, not as an error.
QString Field(const std::vector<std::string>& fields, std::size_t column) {
    return column < fields.size() ? QString::fromStdString(fields[column]) : QString();
}

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

} // namespace

ShopWorks StarterShopWorks() {
    return {{QStringLiteral("Шумоизоляция дверей"), QStringLiteral("шт."), std::nullopt},
            {QStringLiteral("Шумоизоляция пола"), QStringLiteral("м²"), std::nullopt},
            {QStringLiteral("Шумоизоляция крыши"), QStringLiteral("м²"), std::nullopt},
            {QStringLiteral("Работа мастера"), QStringLiteral("ч"), std::nullopt}};
}

QMap<QString, QString> ShopWorksTexts(const ShopWorks& works) {
    QMap<QString, QString> texts;
    // Works are numbered from 1 in list order. An unpriced work stores an empty Price text, which
    // ReadShopWorksTexts reads back as no price.
    texts.insert(QStringLiteral("Count"), QString::number(works.size()));
    int n = 0;
    for (const ShopWork& work : works) {
        const QString i = QString::number(++n);
        texts.insert(QStringLiteral("Name") + i, work.name);
        texts.insert(QStringLiteral("Unit") + i, work.unit);
        texts.insert(QStringLiteral("Price") + i,
                     work.price ? QString::fromStdString(calc::FormatGeneral(*work.price)) : QString());
    }
    return texts;
}

StoredShopWorks ReadShopWorksTexts(const QMap<QString, QString>& texts) {
    // An empty section means nothing was stored yet, so the starter list is returned. A section
    // that has some keys but no Count is damage.
    if (texts.isEmpty())
        return {StarterShopWorks(), {}};
    StoredShopWorks stored;
    // Clears the works already read, so a damaged section never yields a partial list.
    const auto damage = [&stored](const QString& why) {
        stored.works.clear();
        stored.damage = why;
        return stored;
    };
    const auto count = texts.constFind(QStringLiteral("Count"));
    if (count == texts.cend())
        return damage(QStringLiteral("нет ключа Count"));
    bool read = false;
    const int n = count->trimmed().toInt(&read);
    // "abc", "-1" or a count above kMaxShopWorks is damage. A count of 0 is an empty list without
    // damage.
    if (!read || n < 0 || n > kMaxShopWorks)
        return damage(QStringLiteral("неверное число работ %1").arg(Quoted(*count)));
    // Each work from 1 to n must have all three keys; keys numbered beyond n are not read.
    for (int i = 1; i <= n; ++i) {
        QString value[3];
        const char* keys[] = {"Name", "Unit", "Price"};
        for (int k = 0; k < 3; ++k) {
            const QString key = QString::fromLatin1(keys[k]) + QString::number(i);
            const auto it = texts.constFind(key);
            if (it == texts.cend())
                return damage(QStringLiteral("нет ключа %1").arg(key));
            value[k] = *it;
        }
        ShopWork work{value[0], value[1], std::nullopt};
        // An empty price text is no price; any other must parse as a number and be an acceptable
        // work price.
        if (!value[2].isEmpty()) {
            const std::optional<double> price = calc::ParseNumber(value[2].toStdString());
            if (!price || !calc::IsAcceptableWorkPrice(*price))
                return damage(QStringLiteral("неверная цена работы %1: %2").arg(i).arg(Quoted(value[2])));
            work.price = *price;
        }
        stored.works.push_back(std::move(work));
    }
    return stored;
}

std::string ShopWorksCsv(const ShopWorks& works, char decimalSeparator, bool byteOrderMark) {
    const char separator = CsvSeparatorFor(decimalSeparator);
    // The UTF-8 byte order mark.
    std::string csv = byteOrderMark ? "\xEF\xBB\xBF" : "";
    // With the decimal comma this is ';', so prices such as "1,5" need no quotes.
    csv += calc::CsvRecord({kHeader[ColName], kHeader[ColUnit], kHeader[ColPrice]}, separator);
    for (const ShopWork& work : works)
        csv +=
            calc::CsvRecord({work.name.toStdString(), work.unit.toStdString(),
                             work.price ? calc::FormatGeneral(*work.price, decimalSeparator) : std::string()},
                            separator);
    return csv;
}

namespace {

// The columns a header row of a list of works names: the first of each kind is taken.
struct WorkColumns {
    std::optional<std::size_t> name, unit, price;
    std::vector<QString> ignored;
    bool Usable() const { return name && price; }
};

WorkColumns WorkColumnsOf(const std::vector<std::string>& fields) {
    static const QRegularExpression kPrice(QStringLiteral("^(цена|цены|стоимость)(\\s|$)"));
    static const QRegularExpression kUnit(QStringLiteral("^(ед|единица|единицы)(\\s|$)"));
    static const QRegularExpression kName(
        QStringLiteral("^(работа|работы|наименование|услуга|услуги|название|вид работ)(\\s|$)"));
    WorkColumns columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QString header = QString::fromStdString(fields[i]).simplified();
        if (header.isEmpty())
            continue;
        const QString key = ColumnKey(header);
        // Price is tested first, then unit, then name, so "Цена работы" is a price column even
        // though it contains a work word. The patterns are anchored at the start of the key.
        std::optional<std::size_t>* slot = kPrice.match(key).hasMatch()  ? &columns.price
                                           : kUnit.match(key).hasMatch() ? &columns.unit
                                           : kName.match(key).hasMatch() ? &columns.name
                                                                         : nullptr;
        // Only the first column of each kind is taken. A later one of the same kind, or one
        // matching no kind, is reported as ignored.
        if (slot != nullptr && !*slot)
            *slot = i;
        else
            columns.ignored.push_back(header);
    }
    return columns;
}

bool AllEmpty(const calc::CsvRow& row) {
    for (const std::string& field : row.fields)
        if (!QString::fromStdString(field).trimmed().isEmpty())
            return false;
    return true;
}

QString FieldAt(const std::vector<std::string>& fields, const std::optional<std::size_t>& column) {
    return column ? Field(fields, *column) : QString();
}

} // namespace

QByteArray ShopWorksXlsx(const ShopWorks& works) {
    std::vector<std::vector<xlsx::Value>> rows{{QString::fromUtf8(kHeader[ColName]),
                                                QString::fromUtf8(kHeader[ColUnit]),
                                                QString::fromUtf8(kHeader[ColPrice])}};
    for (const ShopWork& work : works)
        rows.push_back({work.name, work.unit, work.price ? xlsx::Value(*work.price) : xlsx::Value()});
    return xlsx::Workbook(QStringLiteral("Работы"), rows, {40, 8, 12});
}

ShopWorksImport ReadShopWorksCsv(const QByteArray& bytes) {
    ShopWorksImport result;
    CsvFile file = ReadCsvFile(bytes, QStringLiteral("список работ"));
    result.refusal = file.refusal;
    if (!result.refusal.isEmpty())
        return result;
    result.encoding = file.encoding;
    result.separator = file.separator;
    const calc::CsvText csv = std::move(file.csv);

    // The header: the first of the opening lines that names the columns of a work and a price.
    std::size_t first = 0;
    std::optional<WorkColumns> columns;
    // `looked` counts only non-empty rows, so blank lines before a supplier's own lines do not use
    // up the kHeaderSearchLines tries. On a break, `first` is the header's index.
    for (int looked = 0; first < csv.rows.size() && looked < kHeaderSearchLines; ++first) {
        if (AllEmpty(csv.rows[first]))
            continue;
        ++looked;
        if (WorkColumns found = WorkColumnsOf(csv.rows[first].fields); found.Usable()) {
            columns = std::move(found);
            break;
        }
    }
    if (!columns) {
        // An all-empty file is told apart from one whose header is not found.
        result.refusal = std::all_of(csv.rows.begin(), csv.rows.end(), AllEmpty)
                             ? QStringLiteral("в файле нет ни одной строки с работой")
                             : QStringLiteral("не найдена строка заголовка: нужны столбцы работы («Работа» "
                                              "или «Наименование») и цены («Цена»), по желанию - единицы "
                                              "(«Ед.»)");
        return result;
    }
    result.ignoredColumns = columns->ignored;
    // The header's width is the most fields a row may have before the extra-field check applies.
    const std::size_t fieldsAllowed = csv.rows[first].fields.size();

    std::map<QString, int> lineOf; // the line that named each work
    for (std::size_t r = first + 1; r < csv.rows.size(); ++r) {
        const calc::CsvRow& row = csv.rows[r];
        if (AllEmpty(row))
            continue;
        const auto problem = [&](const QString& why) { result.problems.push_back({row.line, why}); };
        if (file.faults && HasEncodingFault(row)) {
            problem(kEncodingFault);
            continue;
        }
        const QString name = FieldAt(row.fields, columns->name).simplified();
        const QString unit = FieldAt(row.fields, columns->unit).simplified();
        const QString priceText = FieldAt(row.fields, columns->price).trimmed();
        const std::optional<Cell> cell = ReadCell(priceText);
        if (name.isEmpty()) {
            problem(QStringLiteral("не указана работа"));
            continue;
        }
        if (const auto earlier = lineOf.find(Key(name)); earlier != lineOf.end()) {
            problem(
                QStringLiteral("работа %1 уже указана в строке %2").arg(Quoted(name)).arg(earlier->second));
            continue;
        }
        // A name is recorded before the field and price checks. A later line with the same name is
        // therefore reported against this line whether or not this one is used.
        lineOf.emplace(Key(name), row.line);
        // With ',' as the separator, any extra field is refused; "Покраска,шт,1,5" gives 4 fields
        // instead of 3. With ';', a row whose extra fields are all blank, such as trailing
        // separators, is kept.
        if (row.fields.size() > fieldsAllowed) {
            QStringList extra;
            for (std::size_t i = fieldsAllowed; i < row.fields.size(); ++i)
                if (const QString field = Field(row.fields, i).trimmed(); !field.isEmpty())
                    extra << Quoted(field);
            if (result.separator == ',' || !extra.isEmpty()) {
                problem(result.separator == ','
                            ? QStringLiteral("%1: полей %2 вместо %3 (число с запятой без кавычек?)")
                                  .arg(Quoted(name))
                                  .arg(row.fields.size())
                                  .arg(fieldsAllowed)
                            : QStringLiteral("%1: лишние поля %2")
                                  .arg(Quoted(name), extra.join(QStringLiteral(", "))));
                continue;
            }
        }
        // ReadCell gives nothing for text that is no number. An empty cell is a number-less Cell
        // with no value and is accepted as a work without a price.
        if (!cell) {
            problem(QStringLiteral("%1: цена %2 - не число").arg(Quoted(name), Quoted(priceText)));
            continue;
        }
        if (cell->value && !calc::IsAcceptableWorkPrice(*cell->value)) {
            problem(QStringLiteral("%1: цена %2 - не цена (от 0 до миллиарда)")
                        .arg(Quoted(name), Quoted(priceText)));
            continue;
        }
        // Only usable lines count towards the limit; a line past it is named as a problem.
        if (result.lines.size() >= static_cast<std::size_t>(kMaxShopWorks)) {
            problem(QStringLiteral("%1: в списке не больше %2 работ").arg(Quoted(name)).arg(kMaxShopWorks));
            continue;
        }
        result.lines.emplace_back(row.line, ShopWork{name, unit, cell->value});
    }
    // Rows from the unclosed quote onwards were never read, so this problem is added after those
    // of the rows that were.
    if (csv.unclosedQuoteLine)
        result.problems.push_back({*csv.unclosedQuoteLine,
                                   QStringLiteral("кавычка не закрыта до конца файла: эта и следующие строки "
                                                  "не прочитаны")});
    // A header followed by nothing but empty rows leaves neither lines nor problems, and the whole
    // file is refused.
    if (result.lines.empty() && result.problems.empty())
        result.refusal = QStringLiteral("в файле нет ни одной строки с работой");
    return result;
}

namespace {
// The list after the import, and the lines whose new works did not fit.
ShopWorks Merged(ShopWorks works, const ShopWorksImport& import, std::vector<PriceListNote>* left) {
    // Each line is matched by Key against the list as it stands, including works added by earlier
    // lines.
    for (const auto& [line, work] : import.lines) {
        const QString key = Key(work.name);
        auto it = std::find_if(works.begin(), works.end(),
                               [&key](const ShopWork& w) { return Key(w.name) == key; });
        if (it != works.end()) {
            it->unit = work.unit;
            it->price = work.price;
        } else if (works.size() < static_cast<std::size_t>(kMaxShopWorks)) {
            works.push_back(work);
        } else if (left != nullptr) {
            left->push_back({line, QStringLiteral("%1: новая работа не помещается, в списке уже %2 работ "
                                                  "(больше не бывает)")
                                       .arg(Quoted(work.name))
                                       .arg(kMaxShopWorks)});
        }
    }
    return works;
}
} // namespace

// With no `left`, works that do not fit are dropped without a word.
ShopWorks WithImport(ShopWorks works, const ShopWorksImport& import) {
    return Merged(std::move(works), import, nullptr);
}

std::vector<PriceListNote> LinesBeyondTheLimit(const ShopWorks& works, const ShopWorksImport& import) {
    std::vector<PriceListNote> left;
    // Runs the same merge on a copy of `works` and keeps only the lines left out.
    Merged(works, import, &left);
    return left;
}

} // namespace prices
