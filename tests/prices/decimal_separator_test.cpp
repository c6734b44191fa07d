// The decimal separator of the user's number settings: one character, "." where the settings give none
// that the stored price list and the grid's editor can hold in one byte.

#include <gtest/gtest.h>

#include <QLocale>

#include <string>

#include "prices/decimal_separator.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

struct SeparatorCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    char separator;
};

class DecimalSeparator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(DecimalSeparator, IsTheLocalesOwnWhenItFitsInOneByte) {
    const QLocale locale(GetParam().language, GetParam().territory);
    EXPECT_EQ(prices::DecimalSeparatorOf(locale), GetParam().separator) << locale.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DecimalSeparator,
    ::testing::Values(SeparatorCase{"C", QLocale::C, QLocale::AnyTerritory, '.'},
                      SeparatorCase{"Russian", QLocale::Russian, QLocale::Russia, ','},
                      SeparatorCase{"German", QLocale::German, QLocale::Germany, ','},
                      SeparatorCase{"EnglishUS", QLocale::English, QLocale::UnitedStates, '.'},
                      // the Arabic decimal separator U+066B is no single byte
                      SeparatorCase{"ArabicEgypt", QLocale::Arabic, QLocale::Egypt, '.'}),
    testsupport::CaseName{});

TEST(DecimalSeparator, TheUsersIsTheDefaultLocales) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(prices::UserDecimalSeparator(), ',');
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(prices::UserDecimalSeparator(), '.');
}

} // namespace
