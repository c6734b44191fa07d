// The built-in material table: the invariants the sheet, the selectors and the options rely on, and
// the sheet areas that turn square metres into sheets.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string_view>
#include <utility>

#include "calc/calculation.h"
#include "calc/catalog.h"
#include "support/cases.h"

namespace {

using testsupport::PrintTo;

using calc::MaterialCatalog;
using calc::MaterialLayer;
using calc::MaterialRecord;

// These tests index the table by id minus one, so the ids must run from 1 to 18 in table order.
TEST(MaterialCatalog, IdsAreOneToEighteenInTableOrder) {
    ASSERT_EQ(MaterialCatalog.size(), 18u);
    for (std::size_t i = 0; i < MaterialCatalog.size(); ++i)
        EXPECT_EQ(MaterialCatalog[i].id, static_cast<int>(i) + 1) << "position " << i;
}

// The recalculation cases choose selector items by text matching these short names, so an empty or
// repeated one would make a choice ambiguous.
TEST(MaterialCatalog, ShortNamesAreUniqueAndNotEmpty) {
    std::set<std::string_view> seen;
    for (const MaterialRecord& m : MaterialCatalog) {
        EXPECT_FALSE(m.shortName.empty()) << "id " << m.id;
        EXPECT_TRUE(seen.insert(m.shortName).second) << "duplicate short name " << m.shortName;
    }
}

// Entries may share a name, but never both the name and the size text.
TEST(MaterialCatalog, MaterialsSharingANameDifferInSize) {
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const MaterialRecord& m : MaterialCatalog)
        EXPECT_TRUE(seen.insert({m.name, m.sizeText}).second) << "id " << m.id;
    // ids 1 to 5 share one name, ids 7 and 8 another
    for (int id = 2; id <= 5; ++id)
        EXPECT_EQ(MaterialCatalog[static_cast<std::size_t>(id) - 1].name, MaterialCatalog[0].name);
    EXPECT_EQ(MaterialCatalog[6].name, MaterialCatalog[7].name);
}

// Id 18 is outside the three layers and on no body part, so it only arrives through the seal
// option. Every other entry is in one layer and offered on at least one part.
TEST(MaterialCatalog, OnlyTheTapeIsOutsideTheThreeLayersAndOnNoPart) {
    for (const MaterialRecord& m : MaterialCatalog) {
        const bool onAnyPart = m.onHood || m.onTailGate || m.onRoof || m.onDoors || m.onFloor;
        if (m.id == 18) {
            EXPECT_EQ(m.layer, MaterialLayer::Other);
            EXPECT_FALSE(onAnyPart);
        } else {
            EXPECT_TRUE(m.layer == MaterialLayer::Vibro || m.layer == MaterialLayer::Noise ||
                        m.layer == MaterialLayer::Heat)
                << "id " << m.id;
            EXPECT_TRUE(onAnyPart) << "id " << m.id << " is offered nowhere";
        }
    }
}

TEST(MaterialCatalog, OnlyTheTapeIsAddedByTheSeal) {
    for (const MaterialRecord& m : MaterialCatalog)
        EXPECT_EQ(m.onSeal != 0, m.id == 18) << "id " << m.id;
}

// These are the sheets the Torpeda and ParcelShelf options add. The recalculation's options case
// shows 2 + 2 sheets of id 1 and 1 + 1 of id 11 when both options are ticked.
TEST(MaterialCatalog, DashboardAndParcelShelfAddOnlyIdsOneAndEleven) {
    for (const MaterialRecord& m : MaterialCatalog) {
        if (m.id == 1) {
            EXPECT_EQ(m.torpedaSheets, 2);
            EXPECT_EQ(m.parcelShelfSheets, 2);
            EXPECT_EQ(m.layer, MaterialLayer::Vibro);
        } else if (m.id == 11) {
            EXPECT_EQ(m.torpedaSheets, 1);
            EXPECT_EQ(m.parcelShelfSheets, 1);
            EXPECT_EQ(m.layer, MaterialLayer::Noise);
        } else {
            EXPECT_EQ(m.torpedaSheets, 0) << "id " << m.id;
            EXPECT_EQ(m.parcelShelfSheets, 0) << "id " << m.id;
        }
    }
}

TEST(MaterialCatalog, NoFloorMaterialIsANoiseMaterial) {
    for (const MaterialRecord& m : MaterialCatalog)
        EXPECT_FALSE(m.onFloor && m.layer == MaterialLayer::Noise) << "id " << m.id;
}

// Both states must hold the same pointers, and each must point at the table entry of its own id.
// The loop starts at index 1, so the first item of each selector is not checked.
TEST(MaterialCatalog, EntriesKeepTheirAddresses) {
    // Selector items keep pointers into the table: they must point at the very entries.
    calc::CalcState first;
    calc::CalcState second;
    for (std::size_t s = 0; s < calc::kSelectorCount; ++s) {
        const auto& a = first.Inputs.selectors[s].items;
        const auto& b = second.Inputs.selectors[s].items;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 1; i < a.size(); ++i) {
            EXPECT_EQ(a[i].material, b[i].material);
            EXPECT_EQ(a[i].material, &MaterialCatalog[static_cast<std::size_t>(a[i].material->id) - 1]);
        }
    }
}

struct SheetCountCase {
    const char* name;
    int id;
    double area;
    double sheets;
};

class SheetCount : public ::testing::TestWithParam<SheetCountCase> {};

// On a fresh state AddConsumption writes the area, and the area divided by the sheet area, into
// the row at index id − 1: 0.8 / 0.4 = 2, 0.8 / 0.2 = 4 and 0.2 / 1.25 = 0.16.
TEST_P(SheetCount, AreaBecomesSheetsByTheSheetArea) {
    const SheetCountCase& c = GetParam();
    calc::CalcState state;
    const MaterialRecord& m = MaterialCatalog[static_cast<std::size_t>(c.id) - 1];
    calc::AddConsumption(state, &m, c.area);
    const calc::SheetRow& row = state.Sheet.Row(c.id - 1);
    EXPECT_EQ(row.AmountS, c.area);
    EXPECT_EQ(row.AmountN, c.sheets);
}

INSTANTIATE_TEST_SUITE_P(MaterialCatalog, SheetCount,
                         ::testing::Values(SheetCountCase{"PlusOneSix", 1, 0.8, 2.0},
                                           SheetCountCase{"PlusTwoThree", 3, 0.8, 4.0},
                                           SheetCountCase{"Tape", 18, 0.2, 0.16}),
                         testsupport::CaseName{});

// Every entry as the table gives it: its short name, and what 2.4 square metres of it make in sheets
// and in kilograms (sheet area and mass per square metre).
struct EntryCase {
    int id;
    const char* shortName;
    double sheets; // for 2.4 m2
    double kilograms;
};

class CatalogEntry : public ::testing::TestWithParam<EntryCase> {};

// The mass is checked both in the row and in TotalWeight, which hold the same value after one
// addition to a fresh state. For example, 2.4 m2 of id 9 is one sheet and 1.608 kg.
TEST_P(CatalogEntry, TurnsAreaIntoSheetsAndMass) {
    const EntryCase& c = GetParam();
    const MaterialRecord& m = MaterialCatalog[static_cast<std::size_t>(c.id) - 1];
    EXPECT_EQ(m.shortName, c.shortName);
    calc::CalcState state;
    calc::AddConsumption(state, &m, 2.4);
    const calc::SheetRow& row = state.Sheet.Row(c.id - 1);
    EXPECT_EQ(row.AmountS, 2.4);
    EXPECT_EQ(row.AmountN, c.sheets);
    ASSERT_TRUE(row.Weight.has_value());
    EXPECT_DOUBLE_EQ(*row.Weight, c.kilograms);
    EXPECT_DOUBLE_EQ(state.TotalWeight, c.kilograms);
}

// Cases are named by their id.
INSTANTIATE_TEST_SUITE_P(
    MaterialCatalog, CatalogEntry,
    ::testing::Values(EntryCase{1, "КД plus 1.6", 6, 6.6}, EntryCase{2, "КД plus 2", 6, 9},
                      EntryCase{3, "КД plus 2.3", 12, 11.4}, EntryCase{4, "КД plus 3", 12, 16.8},
                      EntryCase{5, "КД plus 4", 12, 19.2}, EntryCase{6, "КД duo-lam 2.7", 6, 10.2},
                      EntryCase{7, "КД duo-nil 2", 6, 7.8}, EntryCase{8, "КД duo-nil 3.5", 6, 11.712},
                      EntryCase{9, "ФН ЛМ 12,5", 1, 1.608}, EntryCase{10, "ФН ЛМ 15", 1, 1.8},
                      EntryCase{11, "ГВ 5", 2.4, 0.84}, EntryCase{12, "ГВ 10", 2.4, 1.68},
                      EntryCase{13, "СН 3002", 2.4, 0.408}, EntryCase{14, "СН 3004", 2.4, 0.648},
                      EntryCase{15, "СН 3008", 2.4, 1.08}, EntryCase{16, "СН ЛМ 3004", 2.4, 0.72},
                      EntryCase{17, "СН ЛМ 3008", 2.4, 1.2}, EntryCase{18, "Рузелин", 1.92, 0.576}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

} // namespace
