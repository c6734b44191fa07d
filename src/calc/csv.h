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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

// One field as it stands in a record.
std::string CsvField(std::string_view text, char separator = ',');

// The fields as one record, ended by CR LF. The reader gives back every record written so.
std::string CsvRecord(const std::vector<std::string>& fields, char separator = ',');

struct CsvRow {
    int line = 0; // the line the record starts on, counted from 1 (a line end inside quote marks counts)
    std::vector<std::string> fields;
};

struct CsvText {
    // The records in order. A line that holds nothing at all is no record.
    std::vector<CsvRow> rows;
    // The line on which a quote mark opened a field that the text never closes: that record and
    // whatever follows it are not among the rows.
    std::optional<int> unclosedQuoteLine;
};

CsvText ReadCsv(std::string_view text, char separator = ',');

// The separator a spreadsheet used: ';' when the first record holds one outside quote marks, ','
// otherwise.
char DetectCsvSeparator(std::string_view text);

} // namespace calc
