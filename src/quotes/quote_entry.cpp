/*
 * Folds text for the book's search, tests a quote entry against a folded filter, and packs an
 * entry's header texts into one string. SetTexts lays every field end to end and records where
 * each one ends. Text slices a field back out of that string, and Header and SetHeader convert
 * between the packed form and a storage header. Matches folds each detail one character at a time
 * as it compares, so no folded copy is kept.
 */
#include "quotes/quote_entry.h"

#include <QChar>
#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>

namespace quotes {

namespace {

// A character as the search compares it: in lower case, "ё" as "е".
char16_t Folded(char16_t c) {
    // The ASCII fast path changes only A–Z, moving each up by 32 to its lower case; every other
    // code below 0x80 stays as it is.
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    // Both cases of «ё» become «е» before general lowering. Lowering «Ё» alone would give «ё»,
    // which would not match «е».
    if (c == u'ё' || c == u'Ё')
        return u'е';
    return char16_t(QChar::toLower(char32_t(c)));
}

// Whether `text`, folded, holds `folded`.
bool ContainsFolded(QStringView text, QStringView folded) {
    const qsizetype size = folded.size();
    // An empty `folded` is found at position 0 of any text, even an empty one, because the inner
    // loop ends at once with i == size.
    for (qsizetype at = 0; at + size <= text.size(); ++at) {
        qsizetype i = 0;
        while (i < size && Folded(text[at + i].unicode()) == folded[i].unicode())
            ++i;
        if (i == size)
            return true;
    }
    return false;
}

// Whether the digits of `text`, taken together, hold `digits`.
bool DigitsContain(QStringView text, QStringView digits) {
    QVarLengthArray<QChar, 64> only;
    for (const QChar c : text)
        if (c.isDigit())
            only.append(c);
    // Only the digits are joined before the search, so "+7 900 123-45-67" becomes "79001234567"
    // and holds "9001234567".
    return QStringView(only.data(), only.size()).contains(digits);
}

// "dd.MM.yyyy", as the list shows a date; nothing for none.
QStringView DateText(const QDate& date, std::array<char16_t, 10>& buffer) {
    // Years outside 1–9999 are refused because they would not fit the four places written at
    // position 6.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    const auto put = [&buffer](std::size_t at, int value, int digits) {
        // Digits are written from the right with zero padding, so day 5 with two digits becomes
        // "05".
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buffer[at + std::size_t(i)] = char16_t(u'0' + value % 10);
    };
    put(0, date.day(), 2);
    buffer[2] = u'.';
    put(3, date.month(), 2);
    buffer[5] = u'.';
    put(6, date.year(), 4);
    return QStringView(buffer.data(), qsizetype(buffer.size()));
}

} // namespace

QStringView QuoteEntry::Text(Field field) const {
    const auto at = static_cast<std::size_t>(field);
    // Field 0 starts at 0, and every other field starts where the previous one ends. For example,
    // with m_ends[0] = 6 and m_ends[1] = 10, Customer is the 4 units that start at 6.
    const std::uint32_t begin = at == 0 ? 0 : m_ends[at - 1];
    return QStringView(m_texts).sliced(begin, m_ends[at] - begin);
}

std::array<QStringView, QuoteEntry::kFields> QuoteEntry::Texts() const {
    std::array<QStringView, kFields> texts;
    for (std::size_t i = 0; i < kFields; ++i)
        texts[i] = Text(static_cast<Field>(i));
    return texts;
}

void QuoteEntry::SetTexts(const std::array<QStringView, kFields>& texts) {
    qsizetype size = 0;
    for (const QStringView text : texts)
        size += text.size();
    QString joined;
    joined.reserve(size);
    for (std::size_t i = 0; i < kFields; ++i) {
        joined += texts[i];
        // Each end is taken after the field is appended, so m_ends[i] is the running length of the
        // joined string.
        m_ends[i] = static_cast<std::uint32_t>(joined.size());
    }
    // `texts` may point into the old m_texts, for example through Problem() or Texts(), so the new
    // string is built apart and replaces the old one only at the end.
    m_texts = std::move(joined);
}

storage::QuoteHeader QuoteEntry::Header() const {
    storage::QuoteHeader h;
    h.present = m_present;
    h.formatVersion = m_formatVersion;
    h.number = Number().toString();
    h.date = m_date;
    h.customer = Customer().toString();
    h.phone = Phone().toString();
    h.car = Car().toString();
    h.plate = Plate().toString();
    h.note = Note().toString();
    h.totalCost = TotalCost().toString();
    h.totalWeight = TotalWeight().toString();
    h.totalWorks = TotalWorks().toString();
    h.totalDiscount = TotalDiscount().toString();
    h.totalToPay = TotalToPay().toString();
    h.decimalSeparator = m_decimalSeparator;
    return h;
}

void QuoteEntry::SetHeader(const storage::QuoteHeader& h) {
    m_present = h.present;
    m_formatVersion = h.formatVersion;
    m_date = h.date;
    m_decimalSeparator = h.decimalSeparator;
    m_numberKey = quotes::NumberKey(h.number);
    // Problem() is read from the current texts, so a new header keeps the entry's problem text.
    SetTexts({h.number, h.customer, h.phone, h.car, h.plate, h.note, h.totalCost, h.totalWeight, h.totalWorks,
              h.totalDiscount, h.totalToPay, Problem()});
}

void QuoteEntry::SetProblem(const QString& problem) {
    std::array<QStringView, kFields> texts = Texts();
    texts[static_cast<std::size_t>(Field::Problem)] = problem;
    SetTexts(texts);
}

std::pair<int, qint64> NumberKey(QStringView number) {
    // "YYYY-N…": four digits, a dash, one to eighteen digits.
    const qsizetype size = number.size();
    // Six units is the shortest valid number, such as "2024-1", and 23 is four digits, a dash and
    // eighteen digits. Eighteen digits always fit in qint64. For example, "2024-15" gives {2024,
    // 15}, while "2024-x" gives {0, 0}.
    if (size < 6 || size > 23 || number[4] != u'-')
        return {0, 0};
    std::pair<int, qint64> key{0, 0};
    for (qsizetype i = 0; i < size; ++i) {
        if (i == 4)
            continue;
        const char16_t c = number[i].unicode();
        if (c < u'0' || c > u'9')
            return {0, 0};
        if (i < 4)
            key.first = key.first * 10 + (c - u'0');
        else
            key.second = key.second * 10 + (c - u'0');
    }
    return key;
}

QString SearchFolded(QStringView text) {
    QString folded(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), folded.begin(),
                   [](QChar c) { return QChar(Folded(c.unicode())); });
    return folded;
}

bool Matches(const QuoteEntry& entry, QStringView folded) {
    if (folded.isEmpty())
        return true;
    // Each detail on its own, so that nothing is found across two.
    std::array<char16_t, 10> date{};
    // The base name is kept in a local string so that `number` can view it for the whole search.
    const QString unnumbered =
        entry.Number().isEmpty() ? QFileInfo(entry.file).completeBaseName() : QString();
    const QStringView number = entry.Number().isEmpty() ? QStringView(unnumbered) : entry.Number();
    for (const QStringView text : {number, DateText(entry.Date(), date), entry.Customer(), entry.Car(),
                                   entry.Phone(), entry.Plate(), entry.Note()})
        if (ContainsFolded(text, folded))
            return true;
    // "9001234567" finds "+7 900 123-45-67"; "12377" finds "А123ВС 77".
    const bool digitsOnly = std::all_of(folded.begin(), folded.end(), [](QChar c) { return c.isDigit(); });
    // The digits-only fallback is tried only when every character of the filter is a digit, and
    // only against the phone and the plate.
    return digitsOnly && (DigitsContain(entry.Phone(), folded) || DigitsContain(entry.Plate(), folded));
}

} // namespace quotes
