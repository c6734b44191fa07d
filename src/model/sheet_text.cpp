/*
 * Renders the calculation state as CSV or JSON for other programs. Every row number passes through
 * Finite, so an absent, infinite or NaN value becomes an empty CSV field or a JSON null. The
 * totals come from the caption strings StSumma and StAllWeight, which are kept as text only when
 * they parse as finite numbers with a point. The CSV holds a header, one record per sheet row and
 * a final "Итого" record. The JSON extends the caller's `more` object with the rows and both
 * captions.
 */
#include "model/sheet_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <optional>
#include <string>

#include "calc/csv.h"
#include "calc/number_format.h"

namespace model {

namespace {

// Infinity and NaN are treated like a missing value.
std::optional<double> Finite(const std::optional<double>& value) {
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

// A total caption as it stands when it is a finite number ("180.00"); nothing otherwise.
std::optional<std::string> FiniteCaption(const std::string& caption) {
    // Parsed with a point because the captions are formatted with one. The caption itself is
    // returned, not the parsed double, so "180.00" keeps its two decimals.
    const std::optional<double> value = calc::ParseNumber(caption, '.');
    if (value && std::isfinite(*value))
        return caption;
    return std::nullopt;
}

std::string CsvNumber(const std::optional<double>& value) {
    const std::optional<double> finite = Finite(value);
    // Always written with a point, whatever the user's decimal separator.
    return finite ? calc::FormatGeneral(*finite, '.') : std::string();
}

// The number as the sheet shows it (15 significant digits: a mass of 1.8 x 3.75 is 6.75, not the
// 6.749999999999999 that the product is), written in its shortest form.
QJsonValue JsonNumber(const std::optional<double>& value) {
    const std::optional<double> finite = Finite(value);
    if (!finite)
        return QJsonValue(QJsonValue::Null);
    // The number is formatted, then parsed back, so the JSON gets 6.75 rather than
    // 6.749999999999999. value_or keeps the raw number if the formatted text would not parse.
    return QJsonValue(calc::ParseNumber(calc::FormatGeneral(*finite, '.'), '.').value_or(*finite));
}

QJsonValue JsonCaption(const std::string& caption) {
    const std::optional<std::string> finite = FiniteCaption(caption);
    return finite ? QJsonValue(QString::fromStdString(*finite)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QByteArray SheetCsv(const calc::CalcState& state) {
    std::string out =
        calc::CsvRecord({"Id", "Name", "Size", "AmountS", "AmountN", "PriceS", "PriceN", "Summa", "Weight"});
    const calc::DsMaterial& ds = state.Sheet;
    for (int i = 0; i < ds.RecordCount(); ++i) {
        const calc::SheetRow& r = ds.Row(i);
        out += calc::CsvRecord({std::to_string(r.Id), r.Name, r.Size, CsvNumber(r.AmountS),
                                CsvNumber(r.AmountN), CsvNumber(r.PriceS), CsvNumber(r.PriceN),
                                CsvNumber(r.Summa), CsvNumber(r.Weight)});
    }
    // The totals record leaves every column empty except Name, Summa and Weight, so it lines up
    // with the header's nine columns.
    out += calc::CsvRecord({"", "Итого", "", "", "", "", "",
                            FiniteCaption(state.StSumma).value_or(std::string()),
                            FiniteCaption(state.StAllWeight).value_or(std::string())});
    return QByteArray::fromStdString(out);
}

QByteArray SheetJson(const calc::CalcState& state, const QJsonObject& more) {
    QJsonArray rows;
    const calc::DsMaterial& ds = state.Sheet;
    for (int i = 0; i < ds.RecordCount(); ++i) {
        const calc::SheetRow& r = ds.Row(i);
        rows.append(QJsonObject{
            {QStringLiteral("Id"), r.Id},
            {QStringLiteral("Name"), QString::fromStdString(r.Name)},
            {QStringLiteral("Size"), QString::fromStdString(r.Size)},
            {QStringLiteral("AmountS"), JsonNumber(r.AmountS)},
            {QStringLiteral("AmountN"), JsonNumber(r.AmountN)},
            {QStringLiteral("PriceS"), JsonNumber(r.PriceS)},
            {QStringLiteral("PriceN"), JsonNumber(r.PriceN)},
            {QStringLiteral("Summa"), JsonNumber(r.Summa)},
            {QStringLiteral("Weight"), JsonNumber(r.Weight)},
        });
    }
    // `more` is copied first, so any "rows", "StSumma" or "StAllWeight" key it holds is
    // overwritten by the sheet's own.
    QJsonObject sheet = more;
    sheet.insert(QStringLiteral("rows"), rows);
    sheet.insert(QStringLiteral("StSumma"), JsonCaption(state.StSumma));
    sheet.insert(QStringLiteral("StAllWeight"), JsonCaption(state.StAllWeight));
    // Compact JSON is a single line; the newline ends it for line-oriented readers.
    return QJsonDocument(sheet).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace model
