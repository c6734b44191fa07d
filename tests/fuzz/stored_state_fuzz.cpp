// libFuzzer target: the stored state as the program reads it back, from bytes nobody vouches for.
//
// The first byte chooses the way in:
//  - even: the rest is a list of stored values, one per line, each line's first byte naming the
//    stored property (by its place in kStoredProperties) and the rest its text; the price list
//    reader gets the whole text as well;
//  - odd: the rest is the settings file itself, read through FormStorage as the headless command and
//    the window read it, and read as a quote file as well.
// The model then opens (restore, the opening tick) and closes (the stored price list). Checked: no
// crash or sanitizer report; every price read is one the grid may hold; the totals are numbers; and
// closing and opening again changes nothing
// once the first closing has written the values in the program's own form. Besides: the settings
// file's syntax check gives Qt's own verdict on the bytes, a quote's reader takes the same texts from
// them as QSettings does, and values written into a quote (and one of them as its customer) read back
// as they were.
//
// Whatever the first byte, the rest is also read as CSV with either separator (every record written
// back and read again gives the same fields) and as a price list to import (every price one the grid
// may hold; once exported and imported, the prices come back unchanged).
//
//   scripts/fuzz [seconds]

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "calc/calculation.h"
#include "calc/csv.h"
#include "model/main_form_model.h"
#include "model/stored_properties.h"
#include "prices/price_list.h"
#include "prices/price_list_csv.h"
#include "prices/price_rules.h"
#include "storage/form_storage.h"
#include "storage/ini_text.h"
#include "storage/quote_file.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort(); // libFuzzer keeps the input that got here
}

bool IsNumberText(const std::string& text) {
    return !text.empty() && text.find_first_not_of("-0123456789.") == std::string::npos;
}

storage::StoredValues ValuesFromLines(const std::string& text) {
    storage::StoredValues values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            const auto key = static_cast<unsigned char>(text[start]) % model::kStoredProperties.size();
            values[model::kStoredProperties[key].name] = text.substr(start + 1, end - start - 1);
        }
        start = end + 1;
    }
    return values;
}

QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}

void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(bytes) == bytes.size());
}

// Qt's verdict on the bytes, from a file of a name it has never read (its cache keeps a verdict per
// name). Bytes with serialized objects are left out: Qt would make the objects while parsing.
void CheckSyntaxVerdict(const QByteArray& bytes) {
    if (bytes.contains("@Variant(") || bytes.contains("@DateTime("))
        return;
    static int count = 0;
    const QString name = Scratch().path() + QStringLiteral("/syntax-%1.ini").arg(++count);
    WriteFile(name, bytes);
    bool qtTakes = false;
    {
        QSettings settings(name, QSettings::IniFormat);
        settings.allKeys();
        qtTakes = settings.status() != QSettings::FormatError;
    }
    QFile::remove(name);
    Check(storage::IniSyntaxOk(bytes) == qtTakes);
}

// The values and a customer written into a quote come back as texts (bytes that are no UTF-8 as
// QString makes them).
void CheckQuoteRoundTrip(const storage::StoredValues& values) {
    storage::StoredValues expected;
    for (const auto& [key, text] : values)
        expected[key] = QString::fromStdString(text).toStdString();
    storage::Quote quote;
    quote.header.number = QStringLiteral("2026-001");
    quote.header.date = QDate(2026, 1, 2);
    quote.header.customer = values.empty() ? QString() : QString::fromStdString(values.begin()->second);
    quote.values = values;
    const QString name = Scratch().path() + QStringLiteral("/quote.raschet");
    QByteArray text;
    try {
        text = storage::QuoteText(quote);
    } catch (const storage::StorageError&) {
        return; // larger than a quote may be: never written
    }
    WriteFile(name, text);
    const storage::Quote read = storage::ReadQuote(name); // a storage error is a failure here
    Check(read.values == expected);
    Check(read.header.customer == quote.header.customer);
}

storage::StoredValues ValuesFromFile(const std::string& bytes, bool& readable) {
    const QString name = Scratch().path() + QStringLiteral("/Brovalin.ini");
    WriteFile(name, QByteArray::fromStdString(bytes));
    CheckSyntaxVerdict(QByteArray::fromStdString(bytes));
    try {
        // The same bytes as a quote file: read or refused with a storage error, nothing else.
        storage::ReadQuote(name);
    } catch (const storage::StorageError&) {
    }
    try {
        readable = true;
        const storage::FormStorage stored(name);
        const storage::StoredValues values = stored.Restore();
        // The quote's own reader takes the same texts from the bytes as QSettings does.
        std::map<QString, storage::IniGroup> texts = storage::IniTexts(QByteArray::fromStdString(bytes));
        storage::StoredValues top;
        for (const auto& [key, text] : texts[QString()])
            top[key.toStdString()] = text.toStdString();
        Check(top == values);
        QMap<QString, QString> header;
        for (const auto& [key, text] : texts[QStringLiteral("Quote")])
            header.insert(key, text);
        Check(header == stored.Section(QStringLiteral("Quote")));
        storage::IniValues read = storage::ReadIniValues(QByteArray::fromStdString(bytes));
        Check(read.topLevel == values);
        Check(read.groups[QStringLiteral("Quote")] == texts[QStringLiteral("Quote")]);
        return values;
    } catch (const storage::StorageError&) {
        readable = false;
        return {};
    }
}

// Opens a model on the values; false when a stored dimension is no number.
bool Open(model::MainFormModel& model, const storage::StoredValues& values) {
    model.RestoreStoredValues(values);
    try {
        model.FinishOpening();
        return true;
    } catch (const calc::ConversionError&) {
        return false;
    }
}

void CheckCsv(const std::string& text) {
    for (const char separator : {',', ';'}) {
        const calc::CsvText read = calc::ReadCsv(text, separator);
        std::string written;
        for (const calc::CsvRow& row : read.rows)
            written += calc::CsvRecord(row.fields, separator);
        const calc::CsvText again = calc::ReadCsv(written, separator);
        Check(!again.unclosedQuoteLine && again.rows.size() == read.rows.size());
        for (std::size_t i = 0; i < read.rows.size(); ++i)
            Check(again.rows[i].fields == read.rows[i].fields);
    }
}

prices::PriceTable ImportedPrices(const std::string& csv) {
    return prices::WithImport({}, prices::ReadPriceListCsv(QByteArray::fromStdString(csv)));
}

void CheckPriceListImport(const std::string& bytes, char decimalSeparator) {
    const prices::PriceListImport import = prices::ReadPriceListCsv(QByteArray::fromStdString(bytes));
    for (const prices::PriceListLine& line : import.lines)
        for (const std::optional<double>& price : {line.prices.PriceS, line.prices.PriceN})
            Check(!price || (*price != 0 && prices::IsAcceptablePrice(*price)));
    // A price may carry more digits than the export keeps; from the first export on nothing changes.
    const prices::PriceTable once =
        ImportedPrices(prices::PriceListCsv(prices::WithImport({}, import), decimalSeparator, true));
    Check(ImportedPrices(prices::PriceListCsv(once, decimalSeparator, false)) == once);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (const double value : prices::ReadStoredPriceList(rest))
        Check(value == 0 || prices::IsAcceptablePrice(value));
    CheckCsv(rest);
    CheckPriceListImport(rest, data[0] & 2 ? ',' : '.');

    storage::StoredValues values;
    if (data[0] % 2 == 0) {
        values = ValuesFromLines(rest);
        CheckQuoteRoundTrip(values);
    } else {
        bool readable = false;
        values = ValuesFromFile(rest, readable);
        if (!readable)
            return 0;
    }

    // A value written by hand may carry more digits than the stored list keeps, so the first closing
    // may round it; from then on closing and opening again change nothing.
    const char separator = data[0] & 2 ? ',' : '.';
    model::MainFormModel first(separator);
    if (!Open(first, values))
        return 0;
    Check(IsNumberText(first.CostTotalText()) && IsNumberText(first.WeightTotalText()));
    first.BuildStoredPriceList();
    const storage::StoredValues once = first.StoredProperties();

    model::MainFormModel second(separator);
    Check(Open(second, once));
    second.BuildStoredPriceList();
    const storage::StoredValues twice = second.StoredProperties();
    Check(twice == once);

    model::MainFormModel third(separator);
    Check(Open(third, twice));
    for (int row = 0; row < second.Sheet().RecordCount(); ++row)
        Check(second.Sheet().Row(row) == third.Sheet().Row(row));
    Check(second.CostTotalText() == third.CostTotalText() &&
          second.WeightTotalText() == third.WeightTotalText());
    return 0;
}
