#pragma once
// An amount of money in Russian words, as an estimate writes its total under the figures:
// «Двадцать шесть тысяч шестьсот девяносто восемь рублей 89 копеек». The roubles are words with the
// plural form the number asks for (тысяча and its numbers are feminine: «одна тысяча», «две тысячи»),
// the kopecks two digits; the first letter is a capital. The amount is rounded to kopecks the printf
// way, as the printed sum is, so the words always say the figure beside them.

#include <cstdint>
#include <string>

namespace calc {

// Whole roubles up to this (below a quadrillion) are said in words; a larger or negative or not finite
// amount gives an empty text.
inline constexpr std::int64_t kMaxRoublesInWords = 999'999'999'999'999;

// UTF-8 text; empty when the amount cannot be said (see above).
std::string MoneyInWords(double amount);

// The form of a noun after `n`: `one` (1, 21, 101), `few` (2–4, 22–24), `many` (0, 5–20, 11–14, 25–30).
const char* PluralForm(std::int64_t n, const char* one, const char* few, const char* many);

} // namespace calc
