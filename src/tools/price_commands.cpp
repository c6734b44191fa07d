#include "tools/price_commands.h"

#include <QFileInfo>

#include <optional>

#include "model/price_list_file.h"
#include "prices/decimal_separator.h"
#include "prices/price_list_csv.h"
#include "storage/form_storage.h"
#include "tools/command_output.h"

namespace tools {

namespace {

const char* const kStandardOutputName = "-";

// The user's own stored values; nothing when they cannot be read (said, with `consequence`).
std::optional<storage::StoredValues> ReadOwnValues(const storage::FormStorage& storage,
                                                   const QString& consequence) {
    try {
        return storage.Restore();
    } catch (const storage::StorageError& e) {
        Say(QString::fromUtf8(e.what()) + consequence);
        return std::nullopt;
    }
}

bool SameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

int ExportPrices(const QString& file) {
    const storage::FormStorage storage;
    const std::optional<storage::StoredValues> values = ReadOwnValues(storage, QString());
    if (!values)
        return kExitUsage;
    const char decimalSeparator = prices::UserDecimalSeparator();
    const prices::PriceTable table = model::StoredPrices(*values);
    if (file == QLatin1String(kStandardOutputName))
        return WriteStandardOutput(
                   QByteArray::fromStdString(prices::PriceListCsv(table, decimalSeparator, false)))
                   ? kExitDone
                   : kExitOutput;
    if (SameFile(file, storage.FileName()))
        return UsageError(
            QStringLiteral("'%1' - файл настроек программы: прайс-лист в него не записывается").arg(file));
    QString error;
    if (!model::WritePriceListFile(file, table, decimalSeparator, &error)) {
        Say(error);
        return kExitUsage;
    }
    return kExitDone;
}

int ImportPrices(const QString& file, bool skipBadLines) {
    const auto say = [&file](const QString& message) { Say(QStringLiteral("%1: %2").arg(file, message)); };
    const QString unchanged = QStringLiteral("; цены не изменены");

    QString error;
    const std::optional<QByteArray> bytes = model::ReadPriceListFile(file, &error);
    if (!bytes) {
        Say(error + unchanged);
        return kExitUsage;
    }
    const prices::PriceListImport import = prices::ReadPriceListCsv(*bytes);
    if (!import.refusal.isEmpty()) {
        say(import.refusal + unchanged);
        return kExitPriceList;
    }
    for (const prices::PriceListNote& problem : import.problems)
        say(prices::LineText(problem));
    if (!import.problems.empty() && !skipBadLines) {
        say(QStringLiteral("строк, которые нельзя использовать: %1; цены не изменены (такие строки "
                           "пропускает --skip-bad-lines)")
                .arg(import.problems.size()));
        return kExitPriceList;
    }
    if (import.lines.empty()) {
        say(QStringLiteral("нет ни одной строки, которую можно использовать") + unchanged);
        return kExitPriceList;
    }
    for (const prices::PriceListNote& note : import.notes)
        say(prices::LineText(note));

    storage::FormStorage storage;
    const std::optional<storage::StoredValues> values = ReadOwnValues(storage, unchanged);
    if (!values)
        return kExitUsage;
    const char decimalSeparator = prices::UserDecimalSeparator();
    const prices::PriceTable current = model::StoredPrices(*values);
    const prices::PriceListPreview preview = prices::PreviewImport(current, import);
    if (preview.changes.empty())
        return WriteStandardOutput(QByteArrayLiteral("Цены не изменились.\n")) ? kExitDone : kExitOutput;
    try {
        storage.Store(model::StoredPriceValue(prices::WithImport(current, import), decimalSeparator));
    } catch (const storage::StorageError& e) {
        Say(QString::fromUtf8(e.what()) + unchanged);
        return kExitUsage;
    }
    QString report = QStringLiteral("Цены изменены (%1):\n").arg(preview.changes.size());
    for (const prices::PriceChange& change : preview.changes)
        report += QStringLiteral("  ") + prices::ChangeText(change, decimalSeparator) + QLatin1Char('\n');
    report += QStringLiteral("Без изменений: %1; не указаны в файле, цены прежние: %2.\n")
                  .arg(preview.unchanged)
                  .arg(preview.notInFile);
    return WriteStandardOutput(report.toUtf8()) ? kExitDone : kExitOutput;
}

} // namespace tools
