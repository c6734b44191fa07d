#pragma once
// A quote's totals checked against its values. A quote records the totals the window showed when it
// was saved; the sheet recomputed from its values gives the same totals unless the file was changed
// outside the program or damaged inside its values (a file cut short keeps its header, which the
// program writes first, but loses values). Such a quote is listed as such, opened only after the user
// is told what differs, and refused by the headless command.

#include <QString>

#include <optional>

#include "storage/quote_file.h"

namespace model {

// What differs between the totals `quote` records and the ones its values give, as a sentence for the
// user; nothing when they agree, or when the quote records no totals (a settings file opened as one).
std::optional<QString> QuoteTotalsDiffer(const storage::Quote& quote);

} // namespace model
