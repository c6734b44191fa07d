#pragma once
// The calculation sheet as text for other programs (raschet-sheet): the rows and the two totals as CSV
// or as JSON. Numbers are written with a point whatever the locale; an empty field is an empty CSV
// field and a JSON null. A number that is not finite (a sum that overflowed) is written the same way
// as an empty one, so no text shows INF or NaN and the JSON is valid to any strict reader.

#include <QByteArray>
#include <QJsonObject>

#include "calc/calculation.h"

namespace model {

// A header line, one line per row and the totals line, each ended by CR LF (RFC 4180).
QByteArray SheetCsv(const calc::CalcState& state);

// One compact line: {"StAllWeight": text, "StSumma": text, "rows": [{"AmountN": ..., ...}, ...]}, with
// the members of `more` besides (a quote's header under "quote").
QByteArray SheetJson(const calc::CalcState& state, const QJsonObject& more = {});

} // namespace model
