// The new calculation's works and discount in the settings file's section: written and read back as
// they were, no section for no works, and anything the program cannot have written reported as damage
// with no works taken.

#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include "model/calculation_works.h"
#include "support/config_dir.h"

namespace {

using model::CalculationWorksTexts;
using model::ReadCalculationWorksTexts;

// A fractional price (1500.5), a fractional quantity (1.125), a price of zero and a discount of
// 12.5 % on the works, so the round trip is tested on values that are not whole numbers.
const calc::QuoteWorks kWorks{{{"Шумоизоляция дверей", "шт.", 4, 1500.5}, {"Работа мастера", "ч", 1.125, 0}},
                              {12.5, calc::DiscountBase::Works}};

// Reading back what was written must give no damage and equal works. Empty works write no keys at
// all, and an empty map reads as empty works with no damage, so a missing section is never
// reported as damage.
TEST(CalculationWorks, RoundTrip) {
    const model::StoredCalculationWorks read = ReadCalculationWorksTexts(CalculationWorksTexts(kWorks));
    EXPECT_TRUE(read.damage.isEmpty()) << read.damage.toStdString();
    EXPECT_EQ(read.works, kWorks);

    const calc::QuoteWorks discountOnly{{}, {3, calc::DiscountBase::Materials}};
    EXPECT_EQ(ReadCalculationWorksTexts(CalculationWorksTexts(discountOnly)).works, discountOnly);
    EXPECT_TRUE(CalculationWorksTexts({}).isEmpty()) << "no works, no section";
    EXPECT_TRUE(ReadCalculationWorksTexts({}).works.Empty());
    EXPECT_TRUE(ReadCalculationWorksTexts({}).damage.isEmpty());
}

// Storing the works must leave the other stored inputs beside them (EdRoofL.Text). Storing empty
// works afterwards must leave the CalculationWorks section empty.
TEST(CalculationWorks, RoundTripThroughTheSettingsFile) {
    testsupport::ScopedConfigDir config;
    storage::FormStorage storage(config.IniFile());
    storage.Store({{"EdRoofL.Text", "1500"}});
    model::StoreCalculationWorks(storage, kWorks);
    storage::FormStorage again(config.IniFile());
    EXPECT_EQ(model::ReadCalculationWorks(again).works, kWorks);
    EXPECT_EQ(again.Restore().at("EdRoofL.Text"), "1500") << "the inputs beside them";
    model::StoreCalculationWorks(again, {});
    EXPECT_TRUE(storage::FormStorage(config.IniFile()).Section(QStringLiteral("CalculationWorks")).isEmpty());
}

// Each case starts from the texts of kWorks, changes or removes one key, and expects the damage
// named and no works at all, never a partial read. kWorks has two lines, so a Count of "3" makes
// the reader look for Name3 and report it missing.
TEST(CalculationWorks, WhatTheProgramCannotHaveWrittenIsDamage) {
    struct Case {
        const char* name;
        const char* key; // changed, or removed when `text` is null
        const char* text;
        const char* damage; // what the damage names
    };
    const Case cases[] = {
        {"no count", "Count", nullptr, "нет ключа Count"},
        {"a count that is no number", "Count", "два", "неверное число работ «два»"},
        {"a negative count", "Count", "-1", "неверное число работ «-1»"},
        {"more lines than a quote holds", "Count", "1001", "неверное число работ «1001»"},
        {"more lines than there are", "Count", "3", "нет ключа Name3"},
        {"a line's key missing", "Unit2", nullptr, "нет ключа Unit2"},
        {"a quantity that is no number", "Quantity1", "4x", "неверное количество работы 1 «4x»"},
        {"a negative quantity", "Quantity2", "-1", "неверное количество работы 2 «-1»"},
        {"a price no quote may hold", "Price1", "1e10", "неверная цена работы 1 «1e10»"},
        {"a discount over 100 %", "DiscountPercent", "101", "неверная скидка «101»"},
        {"no discount", "DiscountPercent", nullptr, "нет ключа DiscountPercent"},
        {"a base of no known name", "DiscountBase", "Half", "неверная база скидки «Half»"},
    };
    for (const Case& c : cases) {
        QMap<QString, QString> texts = CalculationWorksTexts(kWorks);
        const QString key = QString::fromLatin1(c.key);
        // Asserted so that a misspelt key in the table fails here, instead of silently adding a
        // key that the reader ignores.
        ASSERT_TRUE(texts.contains(key)) << c.name;
        if (c.text == nullptr)
            texts.remove(key);
        else
            texts[key] = QString::fromUtf8(c.text);
        const model::StoredCalculationWorks read = ReadCalculationWorksTexts(texts);
        EXPECT_EQ(read.damage, QString::fromUtf8(c.damage)) << c.name;
        EXPECT_TRUE(read.works.Empty()) << c.name;
    }
}

} // namespace
