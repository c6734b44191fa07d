#include "calc/csv.h"

#include <utility>

namespace calc {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, a fraction after "." or "," and an exponent: a number as the program writes one, which no
// spreadsheet takes for a formula.
bool IsUnsignedNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

// The first characters by which a spreadsheet takes a cell for a formula, and the apostrophe that
// marks text.
bool IsGuardedStart(char c) {
    switch (c) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string CsvTextCell(std::string_view text) {
    if (text.empty() || !IsGuardedStart(text.front()))
        return std::string(text);
    if (text.front() == '-' && IsUnsignedNumber(text.substr(1)))
        return std::string(text);
    return "'" + std::string(text);
}

std::string CsvCellText(std::string_view cell) {
    if (cell.size() >= 2 && cell.front() == '\'' && IsGuardedStart(cell[1]))
        return std::string(cell.substr(1));
    return std::string(cell);
}

std::string CsvField(std::string_view cell, char separator) {
    const std::string guarded = CsvTextCell(cell);
    const std::string_view text = guarded;
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    // A byte order mark that begins the text would be passed over by the reader: in quote marks it is
    // the field's own.
    if (text.find_first_of(special) == std::string_view::npos && !text.starts_with(kByteOrderMark))
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvRecord(const std::vector<std::string>& fields, char separator) {
    // A record of one empty field is no empty line.
    if (fields.size() == 1 && fields.front().empty())
        return "\"\"\r\n";
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += separator;
        record += CsvField(fields[i], separator);
    }
    return record + "\r\n";
}

CsvText ReadCsv(std::string_view text, char separator) {
    text = WithoutByteOrderMark(text);
    CsvText result;
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    // Past a line end at i (CR LF, LF or a bare CR), counting it.
    auto skipLineEnd = [&] {
        i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        ++line;
    };
    while (i < n) {
        CsvRow row;
        row.line = line;
        bool anything = false; // the record holds more than an empty line
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                anything = true;
                const int openedOn = line;
                ++i;
                bool closed = false;
                while (i < n) {
                    const char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        const std::size_t start = i;
                        skipLineEnd();
                        field.append(text.substr(start, i - start));
                        continue;
                    }
                    field += c;
                    ++i;
                }
                if (!closed) {
                    result.unclosedQuoteLine = openedOn;
                    return result;
                }
            }
            // An unquoted field, or what follows a closing quote mark.
            while (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n') {
                field += text[i++];
                anything = true;
            }
            row.fields.push_back(CsvCellText(field));
            if (i < n && text[i] == separator) {
                anything = true;
                ++i;
                continue;
            }
            if (i < n)
                skipLineEnd();
            break;
        }
        if (anything)
            result.rows.push_back(std::move(row));
    }
    return result;
}

char DetectCsvSeparator(std::string_view text) {
    text = WithoutByteOrderMark(text);
    bool quoted = false;
    bool started = false; // past the empty lines before the first record
    bool tab = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted; // a doubled quote mark toggles twice
        } else if (!quoted && (c == '\r' || c == '\n')) {
            if (started)
                break;
            continue;
        } else if (!quoted && c == ';') {
            return ';';
        } else if (!quoted && c == '\t') {
            tab = true;
        }
        started = true;
    }
    return tab ? '\t' : ',';
}

} // namespace calc
