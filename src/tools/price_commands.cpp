/*
 * Runs the price export and import commands. Both build a FormStorage and a ShopLists for the
 * current quote book folder, and read the shop's prices through ReadShopPrices. Export writes the
 * table as CSV to a file or to standard output. Import reads and parses the file and picks a sheet
 * if one was asked for. It refuses on any unresolved problem, then previews the changes against
 * the stored prices, and only then applies them through ChangePrices and reports what changed.
 * Each path returns one of the kExit codes.
 */
#include "tools/price_commands.h"

#include <QFileInfo>

#include <optional>

#include "model/price_list_file.h"
#include "model/shop_lists.h"
#include "prices/decimal_separator.h"
#include "prices/price_list_csv.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"
#include "tools/command_output.h"

namespace tools {

namespace {

// For export, this file name stands for standard output.
const char* const kStandardOutputName = "-";

// The shop's prices as stored (with the book, or in the user's own stored values); nothing when they
// cannot be read (said, with `consequence`).
std::optional<prices::PriceTable> ReadShopPrices(const model::ShopLists& lists, const QString& consequence) {
    try {
        return lists.Prices();
    } catch (const storage::StorageError& e) {
        Say(QString::fromUtf8(e.what()) + consequence);
        return std::nullopt;
    }
}

// canonicalFilePath is empty for a file that does not exist, so a new target never counts as the
// same file; relative paths and symlinks resolve to one name.
bool SameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

int ExportPrices(const QString& file) {
    storage::FormStorage storage;
    const model::ShopLists lists(storage::QuoteBookFolder(), storage);
    const std::optional<prices::PriceTable> stored = ReadShopPrices(lists, QString());
    if (!stored)
        return kExitUsage;
    const char decimalSeparator = prices::UserDecimalSeparator();
    const prices::PriceTable& table = *stored;
    if (file == QLatin1String(kStandardOutputName))
        return WriteStandardOutput(
                   QByteArray::fromStdString(prices::PriceListCsv(table, decimalSeparator, false)))
                   ? kExitDone
                   : kExitOutput;
    // Checked before anything is written, so the program's settings file and the shop lists file
    // are never replaced by CSV.
    if (SameFile(file, storage.FileName()) || SameFile(file, lists.FileName()))
        return UsageError(
            QStringLiteral("'%1' - файл настроек программы: прайс-лист в него не записывается").arg(file));
    QString error;
    if (!model::WritePriceListFile(file, table, decimalSeparator, &error)) {
        Say(error);
        return kExitUsage;
    }
    return kExitDone;
}

int ImportPrices(const QString& file, bool skipBadLines, std::optional<prices::PriceKind> pricePer,
                 const QString& sheet) {
    // Puts the file name in front of each message about its content.
    const auto say = [&file](const QString& message) { Say(QStringLiteral("%1: %2").arg(file, message)); };
    const QString unchanged = QStringLiteral("; цены не изменены");

    QString error;
    const std::optional<QByteArray> bytes = model::ReadPriceListFile(file, &error);
    if (!bytes) {
        Say(error + unchanged);
        return kExitUsage;
    }
    // The first parse, with no sheet index, also fills `sheets`, so the --sheet choice below can
    // be checked against the workbook's own names; a CSV leaves it empty.
    prices::PriceListImport import = prices::ReadPriceListCsv(*bytes, pricePer);
    if (!import.refusal.isEmpty()) {
        say(import.refusal + unchanged);
        return kExitPriceList;
    }
    if (!sheet.isEmpty()) {
        if (import.sheets.isEmpty())
            return UsageError(
                QStringLiteral("--sheet бывает только для книги Excel (.xlsx), а '%1' - CSV").arg(file));
        bool isNumber = false;
        const int number = sheet.toInt(&isNumber);
        // An exact sheet name wins over a number: a sheet named "2" is taken by name. Otherwise a
        // number from 1 to the sheet count picks by position. Example: "3" in a workbook of four
        // sheets gives index 2.
        const qsizetype index = import.sheets.contains(sheet) ? import.sheets.indexOf(sheet)
                                : isNumber && number >= 1 && number <= import.sheets.size() ? number - 1
                                                                                            : -1;
        if (index < 0)
            return UsageError(QStringLiteral("в книге '%1' нет листа «%2» (листы: %3)")
                                  .arg(file, sheet,
                                       QStringLiteral("«") + import.sheets.join(QStringLiteral("», «")) +
                                           QStringLiteral("»")));
        import = prices::ReadPriceListCsv(*bytes, pricePer, static_cast<int>(index));
        if (!import.refusal.isEmpty()) {
            say(import.refusal + unchanged);
            return kExitPriceList;
        }
    }
    // Refuses when the import could not tell whether a price column is per m2 or per sheet, and
    // --price-per did not settle it.
    if (import.PriceKindAsked()) {
        say(QStringLiteral("в столбце «%1» не сказано, цена за м2 или за лист: укажите --price-per m2 "
                           "или --price-per sheet")
                .arg(import.askedPriceColumn) +
            unchanged);
        return kExitPriceList;
    }
    for (const prices::PriceListNote& problem : import.problems)
        say(prices::LineText(problem));
    // Every problem line is reported first. Without --skip-bad-lines any one of them stops the
    // import; with it, they are only reported.
    if (!import.problems.empty() && !skipBadLines) {
        say(QStringLiteral("строк, которые нельзя использовать: %1; цены не изменены (такие строки "
                           "пропускает --skip-bad-lines)")
                .arg(import.problems.size()));
        return kExitPriceList;
    }
    // Checked after skipping, so a file whose every line was bad still changes nothing.
    if (import.lines.empty()) {
        say(QStringLiteral("нет ни одной строки, которую можно использовать") + unchanged);
        return kExitPriceList;
    }
    for (const prices::PriceListNote& note : import.notes)
        say(prices::LineText(note));

    // With the book in use, the shop's list in its folder, which every seat and a window open now
    // share; else the user's own stored values.
    storage::FormStorage storage;
    model::ShopLists lists(storage::QuoteBookFolder(), storage);
    // A failure to read the stored prices is said with the "unchanged" ending and returns
    // kExitUsage.
    const std::optional<prices::PriceTable> current = ReadShopPrices(lists, unchanged);
    if (!current)
        return kExitUsage;
    const char decimalSeparator = prices::UserDecimalSeparator();
    const prices::PriceListPreview preview = prices::PreviewImport(*current, import);
    // An import that would change nothing exits successfully without writing anything.
    if (preview.changes.empty())
        return WriteStandardOutput(QByteArrayLiteral("Цены не изменились.\n")) ? kExitDone : kExitOutput;
    try {
        // The prices the file gives, put into the list as stored at that moment.
        lists.ChangePrices(
            [&import](prices::PriceTable& table) { table = prices::WithImport(table, import); },
            decimalSeparator);
    } catch (const storage::StorageError& e) {
        Say(QString::fromUtf8(e.what()) + unchanged);
        return kExitUsage;
    }
    // The report lists the preview's changes, computed before ChangePrices, followed by the counts
    // of unchanged prices and of prices missing from the file.
    QString report = QStringLiteral("Цены изменены (%1):\n").arg(preview.changes.size());
    for (const prices::PriceChange& change : preview.changes)
        report += QStringLiteral("  ") + prices::ChangeText(change, decimalSeparator) + QLatin1Char('\n');
    report += QStringLiteral("Без изменений: %1; не указаны в файле, цены прежние: %2.\n")
                  .arg(preview.unchanged)
                  .arg(preview.notInFile);
    return WriteStandardOutput(report.toUtf8()) ? kExitDone : kExitOutput;
}

} // namespace tools
