#include "storage/ini_text.h"

namespace storage {

namespace {

// Qt's INI reader splits its text into logical lines: a line ends at a line break outside quotes, a
// backslash joins the next line, ";" at a line's start is a comment and after a value ends the line.
constexpr unsigned char kSpace = 1;
constexpr unsigned char kSpecial = 2;

unsigned char Traits(char c) {
    switch (c) {
    case '\t':
    case ' ':
        return kSpace;
    case '\n':
    case '\r':
        return kSpace | kSpecial;
    case '"':
    case ';':
    case '=':
    case '\\':
        return kSpecial;
    default:
        return 0;
    }
}

struct IniLine {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // the first "=" outside quotes, or -1
};

// The next logical line from `pos` on (which is moved past it); false at the text's end.
bool NextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < size && (Traits(data[start]) & kSpace))
        ++start;
    qsizetype i = start;
    bool lineEnded = false;
    while (i < size && !lineEnded) {
        const char ch = data[i++];
        if (!(Traits(ch) & kSpecial))
            continue;
        switch (ch) {
        case '=':
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                lineEnded = true;
            }
            break;
        case '\\':
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        default: // ';'
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && (Traits(data[i]) & kSpace))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                lineEnded = true;
            }
            break;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    return line.length > 0;
}

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

char HexUpper(unsigned value) {
    return "0123456789ABCDEF"[value & 0xf];
}

// A key or a section's name as QSettings escapes it.
void AppendEscapedKey(const QString& key, QByteArray& out) {
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if (IsAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xff) {
            out += '%';
            out += HexUpper(c >> 4);
            out += HexUpper(c);
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexUpper(c >> shift);
        }
    }
}

// A text value as QSettings writes a QString: a text starting with "@" gets a second one, a text
// holding a NUL is wrapped in @String(); then escaped, and quoted where it holds ";", "," or "=" or
// starts or ends with a blank. One thing more than QSettings does: the "@" of "@Variant(" inside a
// text is written as an escape, so that a customer's note can never look like a serialized object
// (such files are refused when read).
void AppendEscapedValue(const QString& value, QByteArray& out) {
    QString text = value;
    if (text.contains(QChar::Null))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));

    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        if (escapeNextIfHexDigit && IsHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        case u'@':
            if (QStringView(text).sliced(i + 1).startsWith(QLatin1String("Variant("))) {
                out += "\\x40";
                escapeNextIfHexDigit = true;
            } else {
                out += '@';
            }
            break;
        default:
            if (c <= 0x1f) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHexDigit = true;
            } else if (c < 0x80) {
                out += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += QStringView(text).sliced(i, 2).toUtf8();
                ++i;
            } else {
                out += QStringView(text).sliced(i, 1).toUtf8(); // a lone surrogate becomes U+FFFD
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

QByteArray IniText(const std::vector<IniSection>& sections) {
    QByteArray text;
    bool first = true;
    for (const IniSection& section : sections) {
        if (!first)
            text += '\n';
        first = false;
        text += '[';
        if (section.name == QLatin1String("General"))
            text += "General";
        else
            AppendEscapedKey(section.name, text);
        text += "]\n";
        for (const auto& [key, value] : section.entries) {
            AppendEscapedKey(key, text);
            text += '=';
            AppendEscapedValue(value, text);
            text += '\n';
        }
    }
    return text;
}

// A byte order mark is part of the first line, as Qt 6.4 reads it (the first line is then no section
// and no key: a format error).
bool IniSyntaxOk(QByteArrayView data) {
    qsizetype pos = 0;
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.length);
        if (content.startsWith('[')) {
            if (!content.contains(']'))
                return false;
        } else if (line.equals == -1 && !content.startsWith(';')) {
            return false;
        }
    }
    return true;
}

QByteArray FirstIniSection(QByteArrayView data) {
    qsizetype pos = 0;
    IniLine line;
    if (!NextIniLine(data, pos, line))
        return {};
    const QByteArrayView content = data.sliced(line.start, line.length);
    const qsizetype close = content.indexOf(']');
    if (!content.startsWith('[') || close < 0)
        return {};
    return content.sliced(1, close - 1).trimmed().toByteArray();
}

} // namespace storage
