// The total in words under an estimate's figures: plural forms of roubles, kopecks, thousands (feminine)
// and millions, kopecks as two digits as the printed sum rounds them, the first letter a capital.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "calc/money_words.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

// An amount in roubles with kopecks as the fraction, and the exact sentence MoneyInWords must give
// for it.
struct WordsCase {
    const char* name;
    double amount;
    const char* words;
};

class MoneyInWordsTable : public ::testing::TestWithParam<WordsCase> {};

// The table shows the noun following the last digits: 1 and 21 give "рубль", 2 gives "рубля", 5
// and 11 give "рублей". Thousands take feminine numerals, so 1000 is "Одна тысяча" and 22000 is
// "Двадцать две тысячи".
TEST_P(MoneyInWordsTable, SaysTheAmount) {
    EXPECT_EQ(calc::MoneyInWords(GetParam().amount), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, MoneyInWordsTable,
    ::testing::Values(WordsCase{"Zero", 0, "Ноль рублей 00 копеек"},
                      WordsCase{"One", 1, "Один рубль 00 копеек"}, WordsCase{"Two", 2, "Два рубля 00 копеек"},
                      WordsCase{"Five", 5, "Пять рублей 00 копеек"},
                      WordsCase{"Eleven", 11, "Одиннадцать рублей 00 копеек"},
                      WordsCase{"TwentyOne", 21, "Двадцать один рубль 00 копеек"},
                      WordsCase{"Thousand", 1000, "Одна тысяча рублей 00 копеек"},
                      WordsCase{"TwoThousand", 2000, "Две тысячи рублей 00 копеек"},
                      WordsCase{"ElevenThousand", 11000, "Одиннадцать тысяч рублей 00 копеек"},
                      WordsCase{"TwentyTwoThousand", 22000, "Двадцать две тысячи рублей 00 копеек"},
                      WordsCase{"Million", 1000000, "Один миллион рублей 00 копеек"},
                      WordsCase{"MillionAndOne", 1000001, "Один миллион один рубль 00 копеек"},
                      WordsCase{"OneKopeck", 0.01, "Ноль рублей 01 копейка"},
                      WordsCase{"TwentyOneKopecks", 3.21, "Три рубля 21 копейка"},
                      WordsCase{"TwoKopecks", 12.02, "Двенадцать рублей 02 копейки"},
                      WordsCase{"EstimateTotal", 26698.89,
                                "Двадцать шесть тысяч шестьсот девяносто восемь рублей 89 копеек"},
                      WordsCase{"HundredsAndTeens", 512114.5,
                                "Пятьсот двенадцать тысяч сто четырнадцать рублей 50 копеек"},
                      WordsCase{"BillionsAndMillions", 2003040111,
                                "Два миллиарда три миллиона сорок тысяч сто одиннадцать рублей 00 копеек"},
                      // The kopecks round as the printed sum does: 0.995 is 0.99 in binary and printed so.
                      WordsCase{"RoundedAsPrinted", 0.995, "Ноль рублей 99 копеек"},
                      WordsCase{"RoundsUpToARouble", 1.999, "Два рубля 00 копеек"}),
    testsupport::CaseName{});

// A negative amount, infinity, NaN and an amount as large as 1e18 all give an empty string instead
// of words.
TEST(MoneyInWords, NothingForWhatCannotBeSaid) {
    EXPECT_EQ(calc::MoneyInWords(-1), "");
    EXPECT_EQ(calc::MoneyInWords(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(calc::MoneyInWords(std::nan("")), "");
    EXPECT_EQ(calc::MoneyInWords(1e18), "");
}

} // namespace
