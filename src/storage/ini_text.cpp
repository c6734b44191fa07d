#include "storage/ini_text.h"

#include <QStringDecoder>
#include <QStringList>

#include <array>
#include <optional>

#include "storage/form_storage.h"

namespace storage {

namespace {

// Qt's INI reader splits its text into logical lines: a line ends at a line break outside quotes, a
// backslash joins the next line, ";" at a line's start is a comment and after a value ends the line.
constexpr unsigned char kSpace = 1;
constexpr unsigned char kSpecial = 2;

constexpr std::array<unsigned char, 256> MakeTraits() {
    std::array<unsigned char, 256> traits{};
    traits['\t'] = traits[' '] = kSpace;
    traits['\n'] = traits['\r'] = kSpace | kSpecial;
    traits['"'] = traits[';'] = traits['='] = traits['\\'] = kSpecial;
    return traits;
}
constexpr std::array<unsigned char, 256> kTraits = MakeTraits();

unsigned char Traits(char c) {
    return kTraits[static_cast<unsigned char>(c)];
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

bool StartsSerializedObject(QStringView text) {
    for (const char* mark : kSerializedObjectMarks)
        if (text.startsWith(QLatin1String(mark)))
            return true;
    return false;
}

// A text value as QSettings writes a QString: a text starting with "@" gets a second one, a text
// holding a NUL is wrapped in @String(); then escaped, and quoted where it holds ";", "," or "=" or
// starts or ends with a blank. One thing more than QSettings does: the "@" of "@Variant(" (and of the
// other kSerializedObjectMarks) inside a text is written as an escape, so that a customer's note can
// never look like a serialized object (such files are refused when read).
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
            if (StartsSerializedObject(QStringView(text).sliced(i))) {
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
            } else if (c == 0xfeff) {
                // A byte order mark written as it is would be dropped by the reader (QSettings' too)
                // where a run of text starts after a quote mark or an escape.
                out += "\\xfeff";
                escapeNextIfHexDigit = true;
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

int FromHex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int FromOctal(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// A key or a section's name as QSettings unescapes it: "\\" is "/", "%XX" and "%UXXXX" characters.
QString UnescapedKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            result += c;
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code =
            first + digits > size ? 0 : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

void ChopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == u' ' || text.at(n - 1) == u'\t'))
        --n;
    text.truncate(n);
}

// A value's text as QSettings unescapes it: quotes, escapes, and unquoted commas that make a list
// (true, with the items in `list`).
bool UnescapedValue(QByteArrayView str, QString& text, QStringList& list) {
    static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                       {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                       {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    enum class State { SkipBlanks, Plain, Hex, Octal, End };
    const qsizetype size = str.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    char16_t escaped = 0;
    qsizetype i = 0;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);

    const auto plain = [&]() -> State {
        qsizetype chopLimit = text.size();
        while (i < size) {
            const char c = str[i];
            if (c == '\\') {
                ++i;
                if (i >= size)
                    return State::End;
                const char e = str[i++];
                for (const auto& escape : kEscapes) {
                    if (e == escape[0]) {
                        text += QLatin1Char(escape[1]);
                        return State::Plain;
                    }
                }
                if (e == 'x') {
                    escaped = 0;
                    if (i >= size)
                        return State::End;
                    if (FromHex(str[i]) != -1)
                        return State::Hex;
                } else if (const int o = FromOctal(e); o != -1) {
                    escaped = char16_t(o);
                    return State::Octal;
                } else if ((e == '\n' || e == '\r') && i < size) {
                    const char next = str[i];
                    if ((next == '\n' || next == '\r') && next != e)
                        ++i;
                }
                chopLimit = text.size();
            } else if (c == '"') {
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes)
                    return State::SkipBlanks;
            } else if (c == ',' && !inQuotes) {
                if (!quoted)
                    ChopTrailingBlanks(text, chopLimit);
                if (!isList) {
                    isList = true;
                    list.clear();
                }
                list.append(text);
                text.clear();
                quoted = false;
                ++i;
                return State::SkipBlanks;
            } else {
                qsizetype j = i + 1;
                while (j < size && str[j] != '\\' && str[j] != '"' && str[j] != ',')
                    ++j;
                text += fromUtf8(str.sliced(i, j - i));
                i = j;
            }
        }
        if (!quoted)
            ChopTrailingBlanks(text, chopLimit);
        return State::End;
    };
    const auto number = [&](int (*digit)(char), int shift) -> State {
        while (i < size) {
            const int d = digit(str[i]);
            if (d == -1) {
                text += QChar(escaped);
                return State::Plain;
            }
            escaped = char16_t((escaped << shift) + d);
            ++i;
        }
        text += QChar(escaped);
        return State::End;
    };

    State state = State::SkipBlanks;
    while (state != State::End) {
        switch (state) {
        case State::SkipBlanks:
            while (i < size && (str[i] == ' ' || str[i] == '\t'))
                ++i;
            state = State::Plain;
            break;
        case State::Plain:
            state = plain();
            break;
        case State::Hex:
            state = number(FromHex, 4);
            break;
        case State::Octal:
            state = number(FromOctal, 3);
            break;
        case State::End:
            break;
        }
    }
    if (isList)
        list.append(text);
    return isList;
}

// The count of the arguments QSettings finds in "@Rect(1 2 3 4)" from `open` (the "(") on.
qsizetype ArgumentCount(const QString& text, qsizetype open) {
    qsizetype count = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i)
        if (text.at(i) == u')' || text.at(i) == u' ')
            ++count;
    return count;
}

// A single value as FormStorage makes a text of what QSettings makes of it.
QString TextOfValue(const QString& s) {
    if (s.startsWith(u'@')) {
        if (s.endsWith(u')')) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QString::fromUtf8(QStringView(s).sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return s.sliced(8).chopped(1);
            // A rectangle, size or point of the right count of numbers is no text.
            if (s.startsWith(QLatin1String("@Rect("))) {
                if (ArgumentCount(s, 5) == 4)
                    return {};
            } else if (s.startsWith(QLatin1String("@Size("))) {
                if (ArgumentCount(s, 5) == 2)
                    return {};
            } else if (s.startsWith(QLatin1String("@Point("))) {
                if (ArgumentCount(s, 6) == 2)
                    return {};
            } else if (s == QLatin1String("@Invalid()")) {
                return {};
            }
        }
        if (s.startsWith(QLatin1String("@@")))
            return s.sliced(1);
    }
    return s;
}

// A list's text: its items joined with ","; none when an item is an object, which makes the list one
// of objects.
QString TextOfList(QStringList items) {
    for (QString& item : items) {
        if (item.startsWith(u'@')) {
            if (item.size() < 2 || item.at(1) != u'@')
                return {};
            item.remove(0, 1);
        }
    }
    return items.join(u',');
}

} // namespace

std::map<QString, IniGroup> IniTexts(QByteArrayView data) {
    // QSettings reads the sections in the order of their names (the top level first), each with its
    // lines in the file's order; a later key of the same name wins.
    struct Entry {
        QByteArrayView key;
        QByteArrayView value;
    };
    std::map<QString, std::vector<Entry>> sections;
    QString section;
    qsizetype pos = 0;
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.length);
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            const QByteArrayView name = content.first(close < 0 ? content.size() : close).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                section = UnescapedKey(name) + u'/';
            continue;
        }
        if (line.equals != -1) // other lines are comments (a syntax error is refused before)
            sections[section].push_back(
                {content.first(line.equals - line.start), content.sliced(line.equals - line.start + 1)});
    }
    // Each key goes to its group as it comes, sections in that order: a later one of the same group and
    // name wins, as QSettings keeps the last.
    std::map<QString, IniGroup> groups;
    for (const auto& [prefix, entries] : sections) {
        for (const Entry& entry : entries) {
            const QString key = prefix + UnescapedKey(entry.key.trimmed());
            const qsizetype slash = key.lastIndexOf(u'/');
            if (slash == 0)
                continue; // a subgroup of the top level without a name
            QString name = key.sliced(slash + 1);
            QString& text = groups[slash < 0 ? QString() : key.first(slash)][name];
            if (name.isEmpty()) {
                text.clear(); // QSettings gives no value for a key without a name
                continue;
            }
            QString value;
            QStringList list;
            const bool isList = UnescapedValue(entry.value, value, list);
            text = isList ? TextOfList(list) : TextOfValue(value);
        }
    }
    return groups;
}

namespace {

// A key or a section's name that reads as it is written: ASCII letters, digits, "_", "-" and "." (no
// "%" or "\\" escape, no "/" of a subgroup).
bool IsPlainName(QByteArrayView name) {
    if (name.isEmpty())
        return false;
    for (const char c : name)
        if (!IsAsciiLetterOrDigit(char16_t(static_cast<unsigned char>(c))) && c != '_' && c != '-' &&
            c != '.')
            return false;
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text of a value that reads as it is written, as UnescapedValue and TextOfValue would make it:
// blanks around it dropped, or its quotes; nothing for any other (an escape, a list, an object, a text
// starting with "@", a byte order mark, which the reader drops in places).
std::optional<QByteArrayView> PlainValue(QByteArrayView value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && IsBlank(value[begin]))
        ++begin;
    while (end > begin && IsBlank(value[end - 1]))
        --end;
    QByteArrayView text = value.sliced(begin, end - begin);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.sliced(1, text.size() - 2);
        if (text.contains('"') || text.contains('\\'))
            return std::nullopt;
    } else if (text.contains('"') || text.contains('\\') || text.contains(',')) {
        return std::nullopt;
    }
    if (text.startsWith('@') || text.contains("\xef\xbb\xbf"))
        return std::nullopt;
    return text;
}

// ReadIniValues for a text in the program's own layout; nothing for any other.
std::optional<IniValues> PlainIniValues(QByteArrayView data) {
    if (!data.isValidUtf8())
        return std::nullopt;
    // Every key is plain, so each group takes the keys of its own sections alone, in the file's order,
    // as QSettings takes them (see IniTexts).
    IniValues values;
    IniGroup* group = nullptr; // none: the top level
    qsizetype pos = 0;
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.length);
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            const QByteArrayView name = content.first(close < 0 ? content.size() : close).sliced(1).trimmed();
            if (!IsPlainName(name))
                return std::nullopt;
            group = name.compare("general", Qt::CaseInsensitive) == 0
                        ? nullptr
                        : &values.groups[QString::fromLatin1(name)];
            continue;
        }
        if (line.equals == -1)
            continue; // a comment
        const QByteArrayView key = content.first(line.equals - line.start).trimmed();
        const std::optional<QByteArrayView> text = PlainValue(content.sliced(line.equals - line.start + 1));
        if (!IsPlainName(key) || !text)
            return std::nullopt;
        if (group == nullptr)
            values.topLevel[std::string(key.data(), std::size_t(key.size()))].assign(
                text->data(), std::size_t(text->size()));
        else
            (*group)[QString::fromLatin1(key)] = QString::fromUtf8(*text);
    }
    return values;
}

} // namespace

IniValues ReadIniValues(QByteArrayView data) {
    if (std::optional<IniValues> plain = PlainIniValues(data))
        return std::move(*plain);
    IniValues values;
    values.groups = IniTexts(data);
    if (const auto top = values.groups.find(QString()); top != values.groups.end()) {
        for (const auto& [key, text] : top->second)
            values.topLevel[key.toStdString()] = text.toStdString();
        values.groups.erase(top);
    }
    return values;
}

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
    // Every file of this format is read within the settings file's bound: a larger one is never
    // written, or it would be refused when read.
    if (text.size() > kMaxSettingsFileSize)
        throw TooLargeToStore(text.size());
    return text;
}

namespace {
// A line of keys: "key=value", or a comment.
bool KeyOrComment(QByteArrayView content, const IniLine& line) {
    return line.equals != -1 || content.startsWith(';');
}
} // namespace

// Qt 6.4 looks for the sections after a UTF-8 byte order mark, but reads the keys before the first
// section from the text's first byte, the mark included: the mark begins the first line of keys. Keys
// first, the mark is part of the first key's name; a section first, the keys before it are the mark
// alone, a line that is no key: a format error.
bool IniSyntaxOk(QByteArrayView data) {
    const qsizetype afterMark = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    qsizetype topLevelEnd = data.size(); // where the first section's line starts
    qsizetype pos = afterMark;
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.length);
        const bool topLevel = topLevelEnd == data.size();
        if (content.startsWith('[')) {
            if (!content.contains(']'))
                return false;
            if (topLevel)
                topLevelEnd = line.start;
        } else if (!topLevel && !KeyOrComment(content, line)) {
            return false;
        }
    }
    const QByteArrayView topLevel = data.first(topLevelEnd);
    pos = 0;
    while (NextIniLine(topLevel, pos, line))
        if (!KeyOrComment(topLevel.sliced(line.start, line.length), line))
            return false;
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

bool HasIniSection(QByteArrayView data, QByteArrayView name) {
    qsizetype pos = 0;
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        const QByteArrayView content = data.sliced(line.start, line.length);
        const qsizetype close = content.indexOf(']');
        if (content.startsWith('[') && close > 0 && content.sliced(1, close - 1).trimmed() == name)
            return true;
    }
    return false;
}

} // namespace storage
