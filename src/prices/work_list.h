#pragma once
// The shop's list of works: the works a workshop quotes (a name, a unit, a price per unit), from which
// a quote's works are chosen. Kept in the settings file under a section of its own, edited in a small
// window of the quote book, and exported and imported as CSV with the price list's rules
// (price_list_csv.h): the separators of the user's number settings, a byte order mark; on import ';',
// ',' or a tab, ',' or '.', blanks between groups of digits, a currency after the price, UTF-8 or
// Windows-1251, columns by their headers' names, every line that cannot be used named with its reason. The
// program ships no prices: a new list holds a few work names only, which the user may delete.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "prices/price_list_csv.h"

namespace prices {

struct ShopWork {
    QString name;
    QString unit;                // «шт.», «м²», «ч», …
    std::optional<double> price; // per unit; none until the workshop gives one
    bool operator==(const ShopWork&) const = default;
};
using ShopWorks = std::vector<ShopWork>;

// The most works the list holds; a stored list claiming more is damaged.
inline constexpr int kMaxShopWorks = 1000;

// The list a workshop starts with: a few names and units, no prices.
ShopWorks StarterShopWorks();

// The settings file's section that holds the list, and its texts: Count, then Name<n>, Unit<n> and
// Price<n> (empty: no price; a number with a point) for n from 1.
inline constexpr const char* kShopWorksSection = "ShopWorks";
QMap<QString, QString> ShopWorksTexts(const ShopWorks& works);
// The list the section's texts hold; the starter list when there are none (never stored yet). What
// cannot be the program's (a count or a price that is no number or out of range, a key missing) is
// damage: `damage` says what, and the list is empty.
struct StoredShopWorks {
    ShopWorks works;
    QString damage;
};
StoredShopWorks ReadShopWorksTexts(const QMap<QString, QString>& texts);

// The list as CSV ("Работа", "Ед.", "Цена"; UTF-8, CR LF), with a byte order mark when asked.
std::string ShopWorksCsv(const ShopWorks& works, char decimalSeparator, bool byteOrderMark);

// The list as an .xlsx workbook of one sheet: the CSV's header and rows, prices as numbers.
QByteArray ShopWorksXlsx(const ShopWorks& works);

struct ShopWorksImport {
    QString refusal; // why the file as a whole cannot be read as a list of works; empty when it can
    QString encoding;
    char separator = ';';
    std::vector<std::pair<int, ShopWork>> lines; // the usable lines with their numbers
    std::vector<PriceListNote> problems;         // the lines that cannot be used
    std::vector<QString> ignoredColumns;         // the headers of the columns the import does not use
};
// Reads a list of works. The columns are those its header row names, in any order («Работа»,
// «Наименование», «Услуга»; «Ед.», «Единица»; «Цена», «Стоимость»; the unit may be left out); the
// header may follow a few lines of the file's own, and a file without one is refused. Prices are read
// as the price list's are (currency, groups of digits); empty lines are passed over.
ShopWorksImport ReadShopWorksCsv(const QByteArray& bytes);
// The list after an import: a work the file names (by name, blanks and letter case aside) takes the
// file's unit and price; a work it does not name stays as it was; a new one is added at the end, while
// the list holds fewer than kMaxShopWorks (LinesBeyondTheLimit names the others).
ShopWorks WithImport(ShopWorks works, const ShopWorksImport& import);
// The lines of `import` whose new works WithImport leaves out of `works` because the list is full, each
// with its reason for the user.
std::vector<PriceListNote> LinesBeyondTheLimit(const ShopWorks& works, const ShopWorksImport& import);

} // namespace prices
