/*
 * Turns a non-negative amount into Russian words. MoneyInWords prints the amount with the sum's
 * two decimals and splits the whole roubles into groups of three digits. AppendTriad says each
 * nonzero group, and every group but the units is followed by its scale noun in the form
 * PluralForm picks. The rouble noun, the two kopeck digits and the kopeck noun come after that,
 * and Capitalised raises the first letter. Append joins the words with single spaces and drops
 * empty table entries, so the empty entries in the tables add nothing.
 */
#include "calc/money_words.h"

#include <array>
#include <cmath>
#include <string_view>

#include "calc/number_format.h"

namespace calc {

namespace {

constexpr std::array<const char*, 20> kUnitsMasculine{
    "",           "один",        "два",        "три",          "четыре",
    "пять",       "шесть",       "семь",       "восемь",       "девять",
    "десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
    "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать",
};
constexpr std::array<const char*, 10> kTens{
    "",          "",           "двадцать",  "тридцать",    "сорок",
    "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто",
};
constexpr std::array<const char*, 10> kHundreds{
    "", "сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот",
};

// One scale noun in its three plural forms; feminine makes the group before it end in одна or две.
struct Scale {
    const char* one;
    const char* few;
    const char* many;
    bool feminine;
};
// Thousands, millions, billions, trillions, from the smallest.
constexpr std::array<Scale, 4> kScales{{
    {"тысяча", "тысячи", "тысяч", true},
    {"миллион", "миллиона", "миллионов", false},
    {"миллиард", "миллиарда", "миллиардов", false},
    {"триллион", "триллиона", "триллионов", false},
}};

void Append(std::string& text, std::string_view word) {
    if (word.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += word;
}

// 1..999 in words.
void AppendTriad(std::string& text, int n, bool feminine) {
    // Index 0 is empty, so 12 gives just двенадцать and 112 gives сто двенадцать.
    Append(text, kHundreds[static_cast<std::size_t>(n / 100)]);
    const int rest = n % 100;
    if (rest < 20) {
        if (feminine && rest == 1)
            Append(text, "одна");
        else if (feminine && rest == 2)
            Append(text, "две");
        else
            Append(text, kUnitsMasculine[static_cast<std::size_t>(rest)]);
        return;
    }
    Append(text, kTens[static_cast<std::size_t>(rest / 10)]);
    const int unit = rest % 10;
    // Only the last word of a group agrees in gender: 21 thousands is двадцать одна тысяча.
    if (feminine && unit == 1)
        Append(text, "одна");
    else if (feminine && unit == 2)
        Append(text, "две");
    else
        Append(text, kUnitsMasculine[static_cast<std::size_t>(unit)]);
}

std::string Capitalised(std::string text) {
    // The first word starts with a Cyrillic lower-case letter (two bytes in UTF-8): а–п are D0 B0–BF,
    // р–я D1 80–8F; their capitals are D0 90–AF.
    if (text.size() < 2)
        return text;
    auto& lead = reinterpret_cast<unsigned char&>(text[0]);
    auto& next = reinterpret_cast<unsigned char&>(text[1]);
    if (lead == 0xD0 && next >= 0xB0 && next <= 0xBF) {
        next = static_cast<unsigned char>(next - 0x20);
    } else if (lead == 0xD1 && next >= 0x80 && next <= 0x8F) {
        // Letters р–я change their lead byte too: р, D1 80, becomes Р, D0 A0, while а, D0 B0,
        // becomes D0 90.
        lead = 0xD0;
        next = static_cast<unsigned char>(next + 0x20);
    }
    return text;
}

} // namespace

const char* PluralForm(std::int64_t n, const char* one, const char* few, const char* many) {
    const std::int64_t lastTwo = n % 100;
    const std::int64_t last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

std::string MoneyInWords(double amount) {
    if (!std::isfinite(amount) || amount < 0)
        return {};
    // The kopecks as the printed sum has them.
    const std::string printed = FormatFixed(amount, kSumDecimals);
    const std::size_t point = printed.find('.');
    // Without a point, or with more than fifteen integer digits, the amount is not said and the
    // text is empty.
    if (point == std::string::npos || point > 15)
        return {};
    const std::int64_t roubles = std::stoll(printed.substr(0, point));
    if (roubles > kMaxRoublesInWords)
        return {};
    const std::string kopecks = printed.substr(point + 1, 2);

    std::string words;
    if (roubles == 0) {
        words = "ноль";
    } else {
        // For 26698.89 the groups are 698, 26, 0, 0, 0. The loop below gives двадцать шесть тысяч
        // (26 ends in 6, the many form), then шестьсот девяносто восемь, and then рублей 89
        // копеек.
        std::array<int, 5> triads{}; // units, thousands, millions, billions, trillions
        std::int64_t rest = roubles;
        for (int& triad : triads) {
            triad = static_cast<int>(rest % 1000);
            rest /= 1000;
        }
        // Counts i down from 4 to 1, largest scale first; a zero group is skipped so no scale noun
        // stands without its number.
        for (std::size_t i = triads.size(); i-- > 1;) {
            const int triad = triads[i];
            if (triad == 0)
                continue;
            const Scale& scale = kScales[i - 1];
            AppendTriad(words, triad, scale.feminine);
            Append(words, PluralForm(triad, scale.one, scale.few, scale.many));
        }
        if (triads[0] != 0)
            AppendTriad(words, triads[0], false);
    }
    // The rouble noun follows the whole amount, so 0 gives ноль рублей and 1001 gives рубль.
    Append(words, PluralForm(roubles, "рубль", "рубля", "рублей"));
    Append(words, kopecks);
    // The kopecks stay two printed digits (05) while their noun follows their value (5, копеек).
    Append(words, PluralForm(std::stoll(kopecks), "копейка", "копейки", "копеек"));
    return Capitalised(words);
}

} // namespace calc
