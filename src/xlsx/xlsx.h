#pragma once
// .xlsx, the spreadsheet format suppliers send their price lists in, read and written in the little
// that a table of texts and numbers needs.
//
// Reading: the workbook's sheets by name, and one sheet's cells row by row (texts from the shared
// strings or inline, numbers as the file stores them, with a point; booleans as 0 or 1; formulas by the
// value the spreadsheet saved with them). Rows are numbered as the spreadsheet numbers them, so that a
// message names the row the user sees.
//
// Writing: one sheet of texts and numbers, numbers as numbers (a spreadsheet sums them), texts as
// inline strings.
//
// Qt's own ZIP reader and writer do the archive (the ones it uses for its OpenDocument writer): they
// come with the Qt the program is built with on Linux and on Windows alike, so nothing else is built
// or shipped; the XML is Qt's stream reader and writer. A library made for writing .xlsx would give
// styles and formulas, which a price list does not need, and one more library to build for Windows.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace xlsx {

// Whether the bytes are a ZIP archive (as every .xlsx is).
bool IsZip(const QByteArray& bytes);

struct Row {
    int number = 0;             // as the spreadsheet numbers it, from 1
    std::vector<QString> cells; // from column A; an empty cell is an empty text
};

struct Sheet {
    QString refusal;    // why the workbook or the sheet cannot be read; empty when it can
    QStringList sheets; // the names of the workbook's sheets, in order
    int sheet = 0;      // the one read
    std::vector<Row> rows;
};

// The sheet at `index` (the first when none is given) of the workbook in `bytes`.
Sheet ReadSheet(const QByteArray& bytes, int index = 0);

// One part of the archive in `bytes` as it is stored ("xl/workbook.xml"); nothing when it is missing,
// too large or the bytes are no archive.
std::optional<QByteArray> ReadPart(const QByteArray& bytes, const QString& name);

// A cell to write: nothing, a text or a number.
using Value = std::variant<std::monostate, QString, double>;

// A workbook of one sheet named `sheetName` holding `rows`; `widths` are the columns' widths in
// characters (none: the spreadsheet's own).
QByteArray Workbook(const QString& sheetName, const std::vector<std::vector<Value>>& rows,
                    const std::vector<double>& widths = {});

} // namespace xlsx
