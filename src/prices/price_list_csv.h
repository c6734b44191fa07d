#pragma once
// The shop's price list (the prices new calculations start from) as CSV, as a spreadsheet saves it:
// exported for the workshop's own spreadsheet, imported from it or from a supplier's list.
//
// Export: a header and one row per material in the sheet's order, with its name and size as the sheet
// shows them, the price per m2 and the price per sheet; an empty cell is no price. The separators are
// those a spreadsheet uses under the user's number settings: ';' with the decimal comma, ',' with the
// decimal point.
//
// Import: ';' or ',' as the field separator (taken from the first line), ',' or '.' as the decimal
// separator, blanks between groups of three digits; UTF-8 with or without a byte order mark, or
// Windows-1251. The columns are those the header row names, in any order and under the names people
// give them («Наименование», «Материал», «Товар»; «Размер»; «Цена за м2», «Цена за кв. м»; «Цена за
// лист», «Цена за шт»); the header may follow a few lines of the supplier's own, and a file without
// one is refused. Other columns are ignored and named. One price column that says neither per m2 nor
// per sheet («Цена») is read as the kind the caller gives; until one is given the import asks for it
// (the preview asks the user, the headless command wants --price-per). Rows are matched to materials by name
// and size (blanks and letter case aside), never by position; a material the file does not name keeps its
// prices. Every line that cannot be used is named with the reason: a material the catalog does not have, one
// named again (the first line is kept when it can be used), a price that is no number or is too large, a
// field too many. A price cell that is empty or 0 is no price. A row given both prices is priced per sheet,
// as the grid prices a row whose two prices are typed before it is posted. Nothing here changes any stored
// state: the caller shows the preview and applies the result once the user agrees.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/catalog.h"
#include "calc/csv.h"

namespace prices {

// The two prices of one material, as the grid shows them: after a post, at most one of them.
struct MaterialPrices {
    std::optional<double> PriceS;
    std::optional<double> PriceN;
    bool operator==(const MaterialPrices&) const = default;
};

// The prices of every material, in the catalog's order.
using PriceTable = std::array<MaterialPrices, calc::kMaterialCount>;

// The text of a CSV file as spreadsheets save it: UTF-8 (with or without a byte order mark, which the
// CSV reader passes over) or else Windows-1251. A file in UTF-16 or holding a NUL byte is refused, with
// the reason for the user.
struct CsvBytes {
    QString text;
    QString encoding; // "UTF-8" or "Windows-1251"
    QString refusal;  // empty when the bytes are text
    // UTF-8 with some bytes that are not (the text holds U+FFFD in their place); a file that is mostly
    // not UTF-8 is taken for Windows-1251.
    bool faults = false;
};
CsvBytes DecodeCsvBytes(const QByteArray& bytes);

// A CSV file as an import reads it: refused whole (`refusal`) when larger than 1 MiB, with `notWhat`
// named ("прайс-лист"), or when it is not text; else decoded, its separator taken from its first line
// and its records read. An .xlsx file (a ZIP archive) is read the same way: the rows of its sheet
// `sheet` (the first by default) are the records, numbered as the spreadsheet numbers them.
struct CsvFile {
    QString refusal;
    QString encoding;   // "UTF-8" or "Windows-1251"; "xlsx" for a spreadsheet's own file
    QStringList sheets; // an .xlsx file's sheets by name; empty for CSV
    int sheet = 0;      // the sheet read
    char separator = ';';
    bool faults = false; // as CsvBytes::faults
    calc::CsvText csv;
};
// A record of a file with faults that holds one, and what a line holding one is told.
bool HasEncodingFault(const calc::CsvRow& row);
extern const QString kEncodingFault;
CsvFile ReadCsvFile(const QByteArray& bytes, const QString& notWhat, int sheet = 0);
QString FromWindows1251(const QByteArray& bytes);

// A price cell: empty (nothing but blanks) is no price; a number has an optional sign, digits (blanks
// may part groups of three), ',' or '.' before the fraction and an optional exponent. Nothing else
// (nothing at all for a cell that is no number). A number beyond the range of doubles is infinite.
struct Cell {
    bool number = false;
    std::optional<double> value; // empty for an empty cell
};
std::optional<Cell> ReadCell(const QString& text);

// The prices a stored price list gives the rows once the window has opened: a value that is 0 (or no
// number) is no price, and a row given both prices is priced per sheet.
PriceTable PricesOfStoredList(std::string_view storedList);
// The stored price list of the prices, with the given decimal separator.
std::string StoredListOf(const PriceTable& prices, char decimalSeparator);

// The field separator that goes with a decimal separator in a spreadsheet's CSV.
char CsvSeparatorFor(char decimalSeparator);

// A price list larger than this is no price list of ours (the program's own is about 1 KB).
inline constexpr qsizetype kMaxPriceListSize = 1024 * 1024;

// The price list as CSV (UTF-8, CR LF line ends); with a byte order mark, by which spreadsheets on
// Windows know the text for UTF-8.
std::string PriceListCsv(const PriceTable& prices, char decimalSeparator, bool byteOrderMark);

// The price list as an .xlsx workbook of one sheet: the CSV's header and rows, prices as numbers.
QByteArray PriceListXlsx(const PriceTable& prices);

// A line of the file that is used: the material it names and the prices it gives it.
struct PriceListLine {
    int line = 0;
    std::size_t material = 0; // index into calc::MaterialCatalog
    MaterialPrices prices;
};

// A line of the file with a word for the user: why it cannot be used, or what became of it.
struct PriceListNote {
    int line = 0;
    QString text;
};

// A column's header as it is recognised: letter case, «ё», «²» (as 2) and punctuation aside, blanks
// run together ("Цена, руб./кв. м" is "цена руб кв м").
QString ColumnKey(const QString& header);

// A header is looked for among this many lines with something in them (a supplier's list often opens
// with its own name and date).
inline constexpr int kHeaderSearchLines = 10;

// What a price column of unknown kind holds.
enum class PriceKind { PerM2, PerSheet };
// "за м2" or "за лист".
QString PriceKindText(PriceKind kind);

struct PriceListImport {
    // Why the file as a whole cannot be read as a price list (not text, UTF-16, too large); empty when
    // it can.
    QString refusal;
    QString encoding; // "UTF-8" or "Windows-1251"; "xlsx" for a spreadsheet's own file
    char separator = ';';
    QStringList sheets; // an .xlsx file's sheets by name, and the one read
    int sheet = 0;
    std::vector<PriceListLine> lines;    // the usable lines, in the file's order
    std::vector<PriceListNote> problems; // the lines that cannot be used, in the file's order
    std::vector<PriceListNote> notes;    // usable lines the user should know about (both prices given)
    std::vector<QString> ignoredColumns; // the headers of the columns the import does not use
    // The header of the one price column that says neither per m2 nor per sheet (empty when the
    // columns say), and the kind its prices are read as: none until the caller gives one, and then
    // its prices are held as per m2 and must not be applied.
    QString askedPriceColumn;
    std::optional<PriceKind> pricePer;
    bool PriceKindAsked() const { return !askedPriceColumn.isEmpty() && !pricePer; }
};

// Reads a price list from CSV or from the sheet `sheet` of an .xlsx file.
PriceListImport ReadPriceListCsv(const QByteArray& bytes, std::optional<PriceKind> pricePer = std::nullopt,
                                 int sheet = 0);
// The import with the price column of unknown kind read as `kind` (the import as it is when its
// columns say their kinds).
PriceListImport WithPriceKind(PriceListImport import, PriceKind kind);

// "строка 7: ..." for a note or a problem.
QString LineText(const PriceListNote& note);

// What an import changes, material by material.
struct PriceChange {
    std::size_t material = 0;
    MaterialPrices before;
    MaterialPrices after;
};

struct PriceListPreview {
    std::vector<PriceChange> changes; // in the catalog's order
    int unchanged = 0;                // materials the file names with the prices they have
    int notInFile = 0;                // materials the file does not name: they keep their prices
};

PriceListPreview PreviewImport(const PriceTable& current, const PriceListImport& import);
// The prices after the import's usable lines are applied.
PriceTable WithImport(PriceTable prices, const PriceListImport& import);

// "Гравокс 5, 1000*1000*5".
QString MaterialTitle(std::size_t material);
// "120,5 за м2", "950 за лист" or "нет цены", numbers with the given decimal separator.
QString PricesText(const MaterialPrices& prices, char decimalSeparator);
// "Гравокс 5, 1000*1000*5: 120 за м2 → 950 за лист".
QString ChangeText(const PriceChange& change, char decimalSeparator);

} // namespace prices
