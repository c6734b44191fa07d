#pragma once
// raschet-sheet's commands on the shop's price list, the prices new calculations start from, kept with
// the quote book (in its folder when that is in use, else in the user's own stored state; see
// model/shop_lists.h): exported as CSV, and imported from CSV with the rules and messages of
// prices/price_list_csv.h. The stored lists are read with every damage rule of the settings file: one
// that cannot be read is never written.

#include <QString>

#include <optional>

#include "prices/price_list_csv.h"

namespace tools {

// --export-prices FILE: the price list as CSV into FILE ("-": standard output, without a byte order
// mark). Returns the exit code.
int ExportPrices(const QString& file);

// --import-prices FILE [--skip-bad-lines]: checks the price list in FILE and applies it. A line that
// cannot be used refuses the whole file unless `skipBadLines`; every such line is named on stderr. The
// changes go to standard output. A file with one price column of unknown kind («Цена») is refused
// unless `pricePer` (--price-per m2|sheet) says what it holds. Returns the exit code.
// `sheet` names the sheet of an .xlsx to read, by its name or its number from 1 (empty: the first).
int ImportPrices(const QString& file, bool skipBadLines,
                 std::optional<prices::PriceKind> pricePer = std::nullopt, const QString& sheet = QString());

} // namespace tools
