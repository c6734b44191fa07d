// The body-part inputs: what each layer selector offers, the chosen material, dimension texts and
// the key filters.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "calc/catalog.h"
#include "calc/inputs.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::CalcInputs;
using calc::MaterialCatalog;
using calc::MaterialLayer;
using calc::SelectorId;

// Returns a CalcInputs whose selectors calc::FillSelectors has filled, so every test that reads
// selector contents starts from the same filled state.
CalcInputs FilledInputs() {
    CalcInputs in;
    calc::FillSelectors(in);
    return in;
}

// One row of the selector table: name is joined to "Cb" to give the expected selector name, id
// picks the selector, and items lists the expected texts from item 1 on.
struct SelectorCase {
    const char* name;
    SelectorId id;
    std::vector<std::string> items; // after the empty item 0
};

class SelectorContents : public ::testing::TestWithParam<SelectorCase> {};

// Checks three things for each selector. Item 0 has no text and no material. Every later item
// points into MaterialCatalog and shows that material's shortName. The texts come in the order of
// c.items, and nothing is chosen yet.
TEST_P(SelectorContents, EmptyItemThenTheMaterialsInCatalogOrder) {
    const SelectorCase& c = GetParam();
    const CalcInputs in = FilledInputs();
    const calc::MaterialSelector& selector = in.Selector(c.id);
    EXPECT_EQ(calc::SelectorName(c.id), std::string("Cb") + c.name);

    // An ASSERT rather than an EXPECT, so that items[0] below is never read from an empty vector.
    ASSERT_FALSE(selector.items.empty());
    EXPECT_EQ(selector.items[0].text, "");
    EXPECT_EQ(selector.items[0].material, nullptr);
    std::vector<std::string> texts;
    for (std::size_t i = 1; i < selector.items.size(); ++i) {
        const calc::SelectorItem& item = selector.items[i];
        texts.push_back(item.text);
        ASSERT_NE(item.material, nullptr) << item.text;
        EXPECT_EQ(item.material->shortName, item.text);
        // Comparing addresses proves the item points at the catalog entry itself; ids are 1-based,
        // so a material with id 3 must sit at index 2.
        EXPECT_EQ(item.material, &MaterialCatalog[static_cast<std::size_t>(item.material->id) - 1]);
    }
    EXPECT_EQ(texts, c.items);
    // An itemIndex of -1 is the "no choice" state that FillSelectors leaves.
    EXPECT_EQ(selector.itemIndex, -1) << "nothing is chosen after filling";
    EXPECT_EQ(selector.text, "");
}

// One case per layer of each body part, with FloorNoise offering no material at all, so its
// selector holds only the empty item 0; the third argument builds each instance's name.
INSTANTIATE_TEST_SUITE_P(
    FillSelectors, SelectorContents,
    ::testing::Values(
        SelectorCase{"RoofVibro", SelectorId::RoofVibro, {"КД plus 1.6", "КД plus 2", "КД plus 2.3"}},
        SelectorCase{"RoofNoise", SelectorId::RoofNoise, {"ГВ 5", "ГВ 10"}},
        SelectorCase{"RoofHeat", SelectorId::RoofHeat, {"СН 3004", "СН 3008"}},
        SelectorCase{"HoodVibro", SelectorId::HoodVibro, {"КД plus 1.6", "КД plus 2"}},
        SelectorCase{"HoodNoise", SelectorId::HoodNoise, {"ФН ЛМ 12,5", "ФН ЛМ 15"}},
        SelectorCase{"HoodHeat", SelectorId::HoodHeat, {"СН ЛМ 3004", "СН ЛМ 3008"}},
        SelectorCase{"TailGateVibro", SelectorId::TailGateVibro, {"КД plus 1.6", "КД plus 2"}},
        SelectorCase{"TailGateNoise", SelectorId::TailGateNoise, {"ГВ 5"}},
        SelectorCase{"TailGateHeat", SelectorId::TailGateHeat, {"СН 3002", "СН 3004"}},
        SelectorCase{"FloorVibro",
                     SelectorId::FloorVibro,
                     {"КД plus 2", "КД plus 2.3", "КД plus 3", "КД plus 4", "КД duo-lam 2.7", "КД duo-nil 2",
                      "КД duo-nil 3.5"}},
        SelectorCase{"FloorNoise", SelectorId::FloorNoise, {}},
        SelectorCase{"FloorHeat", SelectorId::FloorHeat, {"СН 3004", "СН 3008"}},
        SelectorCase{"DoorVibro", SelectorId::DoorVibro, {"КД plus 1.6", "КД plus 2", "КД duo-lam 2.7"}},
        SelectorCase{"DoorNoise", SelectorId::DoorNoise, {"ГВ 5", "ГВ 10"}},
        SelectorCase{"DoorHeat", SelectorId::DoorHeat, {"СН 3002", "СН 3004", "СН 3008"}}),
    testsupport::CaseName{});

// RoofVibro holds the empty item plus three materials, so 4 items after a second fill shows the
// fill replaced the list rather than appending to it (that would give 7), and the choice at index
// 2 is reset to -1.
TEST(FillSelectors, RefillingGivesTheSameItemsOnce) {
    CalcInputs in = FilledInputs();
    in.Selector(SelectorId::RoofVibro).itemIndex = 2;
    calc::FillSelectors(in);
    EXPECT_EQ(in.Selector(SelectorId::RoofVibro).items.size(), 4u);
    EXPECT_EQ(in.Selector(SelectorId::RoofVibro).itemIndex, -1);
}

// AddSelectorItem adds no empty item of its own and skips a material whose layer differs from the
// one asked, so the first call leaves the selector empty.
TEST(AddSelectorItem, AppendsOnlyAMaterialOfTheLayer) {
    calc::MaterialSelector selector;
    calc::AddSelectorItem(selector, MaterialCatalog[10], MaterialLayer::Vibro); // "ГВ 5" is a noise material
    EXPECT_TRUE(selector.items.empty());
    calc::AddSelectorItem(selector, MaterialCatalog[10], MaterialLayer::Noise);
    ASSERT_EQ(selector.items.size(), 1u);
    EXPECT_EQ(selector.items[0].text, "ГВ 5");
    EXPECT_EQ(selector.items[0].material, &MaterialCatalog[10]);
}

// SelectedMaterial gives nullptr for a null selector, for index -1, for the empty item 0 and for
// an index outside the items. RoofVibro's items are the empty item, "КД plus 1.6", "КД plus 2" and
// "КД plus 2.3", so index 2 is MaterialCatalog[1], and index 4 equals the size 4 and lies past the
// end.
TEST(SelectedMaterial, NoneWithoutAChoiceOrOnTheEmptyItem) {
    CalcInputs in = FilledInputs();
    calc::MaterialSelector& roof = in.Selector(SelectorId::RoofVibro);
    EXPECT_EQ(calc::SelectedMaterial(nullptr), nullptr);
    roof.itemIndex = -1;
    EXPECT_EQ(calc::SelectedMaterial(&roof), nullptr);
    roof.itemIndex = 0;
    EXPECT_EQ(calc::SelectedMaterial(&roof), nullptr);
    roof.itemIndex = 2;
    EXPECT_EQ(calc::SelectedMaterial(&roof), &MaterialCatalog[1]); // "КД plus 2"
    roof.itemIndex = 4;                                            // past the last item
    EXPECT_EQ(calc::SelectedMaterial(&roof), nullptr);
}

// A text and the whole number of millimetres ReadDimension must read from it.
struct DimensionCase {
    const char* name;
    const char* text;
    int value;
};

class DimensionText : public ::testing::TestWithParam<DimensionCase> {};

// The table shows ReadDimension trims blanks and control characters at both ends and reads a text
// left with no characters as 0.
TEST_P(DimensionText, ReadsAsWholeMillimetres) {
    EXPECT_EQ(calc::ReadDimension(GetParam().text), GetParam().value);
}

// "     " is what MaskDimensionText gives for an empty edit, so a masked empty field reads as 0;
// 99999 is the largest value five digits can hold.
INSTANTIATE_TEST_SUITE_P(ReadDimension, DimensionText,
                         ::testing::Values(DimensionCase{"Empty", "", 0},
                                           DimensionCase{"MaskBlanks", "     ", 0},
                                           DimensionCase{"LeadingBlank", " 1500", 1500},
                                           DimensionCase{"TrailingBlanks", "15   ", 15},
                                           DimensionCase{"ControlCharacters", "\t42\r\n", 42},
                                           DimensionCase{"FiveDigits", "99999", 99999}),
                         testsupport::CaseName{});

// A text ReadDimension must reject and the exact what() text of the ConversionError it must throw.
struct BadDimensionCase {
    const char* name;
    const char* text;
    const char* message;
};

class BadDimensionText : public ::testing::TestWithParam<BadDimensionCase> {};

// FAIL runs only when no exception comes; an exception of another type leaves the test and fails
// it. The message quotes the text with its outer blanks trimmed, so " 1 2 " is reported as '1 2'.
TEST_P(BadDimensionText, ThrowsWithTheTrimmedText) {
    try {
        calc::ReadDimension(GetParam().text);
        FAIL() << "no ConversionError for '" << GetParam().text << "'";
    } catch (const calc::ConversionError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReadDimension, BadDimensionText,
    ::testing::Values(BadDimensionCase{"InnerBlank", "1 2", "'1 2' is not a valid integer value"},
                      BadDimensionCase{"InnerBlankInMask", " 1 2 ", "'1 2' is not a valid integer value"},
                      BadDimensionCase{"Letter", "12a", "'12a' is not a valid integer value"},
                      BadDimensionCase{"LoneSign", "-", "'-' is not a valid integer value"}),
    testsupport::CaseName{});

// RemoveBlanks deletes inner blanks as well as outer ones; changed is true whenever a blank went,
// even when nothing is left ("     " becomes "" with changed true).
TEST(RemoveBlanks, DeletesEverySpaceAndTellsWhetherItDid) {
    const auto inner = calc::RemoveBlanks("1 2");
    EXPECT_EQ(inner.text, "12");
    EXPECT_TRUE(inner.changed);

    const auto scattered = calc::RemoveBlanks(" 3  4 ");
    EXPECT_EQ(scattered.text, "34");
    EXPECT_TRUE(scattered.changed);

    const auto mask = calc::RemoveBlanks("     ");
    EXPECT_EQ(mask.text, "");
    EXPECT_TRUE(mask.changed);

    const auto clean = calc::RemoveBlanks("1500");
    EXPECT_EQ(clean.text, "1500");
    EXPECT_FALSE(clean.changed);
}

// A typed text and the five-character text MaskDimensionText must make of it.
struct MaskCase {
    const char* name;
    const char* text;
    const char* held;
};

class MaskDimensionText : public ::testing::TestWithParam<MaskCase> {};

// In every case of the table the result has five characters, with the digits right-aligned: "1500"
// becomes " 1500". A non-digit turns into a blank in its place, so "18a0" becomes " 18 0". Only
// the first five characters are kept, so "1234567" becomes "12345". A leading 0 is kept: "09"
// becomes "   09".
TEST_P(MaskDimensionText, HoldsWhatAFiveDigitEditCanHold) {
    EXPECT_EQ(calc::MaskDimensionText(GetParam().text), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Edit, MaskDimensionText,
    ::testing::Values(MaskCase{"Empty", "", "     "}, MaskCase{"Digits", "1500", " 1500"},
                      MaskCase{"GapBetweenDigits", "1 2", "  1 2"}, MaskCase{"Letters", "abc", "     "},
                      MaskCase{"LetterBetweenDigits", "18a0", " 18 0"},
                      MaskCase{"TooLong", "1234567", "12345"}, MaskCase{"AlreadyHeld", "  1 2", "  1 2"},
                      MaskCase{"Nines", "99999", "99999"}, MaskCase{"NineBetweenGaps", "9 9", "  9 9"},
                      MaskCase{"ZeroAndNine", "09", "   09"}),
    testsupport::CaseName{});

// '0' is refused only as the first digit, when the text is empty or all blanks; after "1", even
// one followed by blanks, it is accepted.
TEST(EdKeyPress, ADimensionCannotStartWithZero) {
    EXPECT_FALSE(calc::EdKeyPressAccepts("", U'0'));
    EXPECT_FALSE(calc::EdKeyPressAccepts("     ", U'0'));
    EXPECT_TRUE(calc::EdKeyPressAccepts("", U'1'));
    EXPECT_TRUE(calc::EdKeyPressAccepts("1", U'0'));
    EXPECT_TRUE(calc::EdKeyPressAccepts("1    ", U'0'));
}

// The list covers a Latin letter, a digit, a blank, a Cyrillic letter and backspace, and every one
// is refused; on failure the key is printed as its code number.
TEST(CbKeyPress, NoCharacterReachesASelector) {
    for (char32_t key : {U'a', U'1', U' ', U'К', U'\b'})
        EXPECT_FALSE(calc::CbKeyPressAccepts(key)) << static_cast<unsigned>(key);
}

// Only Latin 'e' and 'E' are refused; the Cyrillic look-alikes, digits and the comma pass.
TEST(FormKeyPress, OnlyTheLatinLettersEAreDiscarded) {
    EXPECT_FALSE(calc::FormKeyPressAccepts(U'e'));
    EXPECT_FALSE(calc::FormKeyPressAccepts(U'E'));
    EXPECT_TRUE(calc::FormKeyPressAccepts(U'е')); // Cyrillic ye
    EXPECT_TRUE(calc::FormKeyPressAccepts(U'Е'));
    EXPECT_TRUE(calc::FormKeyPressAccepts(U'5'));
    EXPECT_TRUE(calc::FormKeyPressAccepts(U','));
}

} // namespace
