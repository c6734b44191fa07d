#pragma once
// CSV, the program's one writer and reader of it: the sheet's CSV, the shop's price list and the works
// of a quote all go through here.
//
// Written as RFC 4180 says: a field holding the separator, a quote mark, CR or LF is put in quote marks
// and its quote marks are doubled; every record ends with CR LF. Read as spreadsheets save it: the
// separator is given (';' from Russian spreadsheets, ',' elsewhere), a record ends at CR LF, LF or a
// bare CR, a field in quote marks may hold separators, quote marks (doubled) and line ends, a UTF-8 byte
// order mark at the start is passed over. Where a file strays from the RFC the reader does what
// spreadsheets do: a quote mark inside an unquoted field is taken as it stands, and text after a field's
// closing quote mark is added to the field. Texts are bytes (UTF-8); nothing is decoded here.
//
// A spreadsheet opening a CSV runs a cell that starts with "=", "+", "-" or "@" (some also one that
// starts with a tab or a CR) as a formula: a work named "=HYPERLINK(...)" would become a link, "=1+1"
// would come back as 2. So the writer puts an apostrophe before such a field, which spreadsheets take
// as "this is text" and do not show; a field that starts with an apostrophe gets one more, so that the
// reader, which takes off one apostrophe before any of these characters, gives back every field as it
// was written, and a spreadsheet that drops the added apostrophe leaves the field's own. (Saved again
// by a spreadsheet, a text that itself starts with an apostrophe and then one of those characters,
// "'=x", comes back without its apostrophe.) A number with a minus ("-310", "-1,5E-7") is written as
// it stands: a spreadsheet reads it as the same number.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

// One field as it stands in a record: guarded against formulas as said above, then quoted where the
// RFC says.
std::string CsvField(std::string_view text, char separator = ',');

// The text a field is written with before quoting: with an apostrophe before it when it starts with a
// character a spreadsheet runs (or with an apostrophe), else as it is.
std::string CsvTextCell(std::string_view text);
// The field's text as it was before CsvTextCell: one apostrophe taken off before "=", "+", "-", "@", a
// tab, a CR or an apostrophe; any other text as it is.
std::string CsvCellText(std::string_view cell);

// The fields as one record, ended by CR LF. The reader gives back every record written so.
std::string CsvRecord(const std::vector<std::string>& fields, char separator = ',');

struct CsvRow {
    int line = 0; // the line the record starts on, counted from 1 (a line end inside quote marks counts)
    std::vector<std::string> fields;
};

struct CsvText {
    // The records in order, each field as CsvCellText gives it. A line that holds nothing at all is no
    // record.
    std::vector<CsvRow> rows;
    // The line on which a quote mark opened a field that the text never closes: that record and
    // whatever follows it are not among the rows.
    std::optional<int> unclosedQuoteLine;
};

CsvText ReadCsv(std::string_view text, char separator = ',');

// The separator a spreadsheet used: ';' when the first record holds one outside quote marks, else a
// tab when it holds one (a spreadsheet's "text, tab-separated"), ',' otherwise.
char DetectCsvSeparator(std::string_view text);

} // namespace calc
