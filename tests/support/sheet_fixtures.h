#pragma once
// Filled calculation windows for the tests and the benchmarks: every input filled as the user would,
// a model opened with stored inputs and prices that fill several rows, and runs of numbered rows for
// page breaks.

#include <string>
#include <utility>
#include <vector>

#include "model/main_form_model.h"
#include "print/materials_page.h"

namespace testsupport {

// Every dimension and every selector of the window given, the floor's noise selector on its empty item.
inline constexpr std::pair<calc::DimensionId, const char*> kEveryDimension[] = {
    {calc::DimensionId::RoofL, "1500"},     {calc::DimensionId::RoofW, "1200"},
    {calc::DimensionId::HoodL, "1000"},     {calc::DimensionId::HoodW, "800"},
    {calc::DimensionId::TailGateL, "1234"}, {calc::DimensionId::TailGateW, "567"},
    {calc::DimensionId::FloorL, "2200"},    {calc::DimensionId::FloorW, "1400"}};

inline constexpr std::pair<calc::SelectorId, const char*> kEveryChoice[] = {
    {calc::SelectorId::RoofVibro, "КД plus 2"},
    {calc::SelectorId::RoofNoise, "ГВ 10"},
    {calc::SelectorId::RoofHeat, "СН 3008"},
    {calc::SelectorId::HoodVibro, "КД plus 1.6"},
    {calc::SelectorId::HoodNoise, "ФН ЛМ 12,5"},
    {calc::SelectorId::HoodHeat, "СН ЛМ 3004"},
    {calc::SelectorId::TailGateVibro, "КД plus 2"},
    {calc::SelectorId::TailGateNoise, "ГВ 5"},
    {calc::SelectorId::TailGateHeat, "СН 3002"},
    {calc::SelectorId::FloorVibro, "КД plus 4"},
    {calc::SelectorId::FloorNoise, ""},
    {calc::SelectorId::FloorHeat, "СН 3004"},
    {calc::SelectorId::DoorVibro, "КД duo-lam 2.7"},
    {calc::SelectorId::DoorNoise, "ГВ 5"},
    {calc::SelectorId::DoorHeat, "СН 3008"}};

// The item index of a selector's text; -1 when it has no such item.
inline int ItemOf(const calc::MaterialSelector& selector, const std::string& text) {
    for (std::size_t i = 0; i < selector.items.size(); ++i)
        if (selector.items[i].text == text)
            return static_cast<int>(i);
    return -1;
}

// Fills every input of an opened model through its setters, as the user would: the dimensions and
// choices above, `doors` doors and the three options.
inline void FillEveryInput(model::MainFormModel& model, int doors) {
    for (const auto& [id, text] : kEveryDimension)
        model.SetDimensionText(id, text);
    for (const auto& [id, text] : kEveryChoice)
        model.ChooseItem(id, ItemOf(model.Inputs().Selector(id), text));
    model.SetNumDoors(doors);
    for (calc::OptionId id : {calc::OptionId::Torpeda, calc::OptionId::ParcelShelf, calc::OptionId::Seal})
        model.SetOption(id, true);
}

// Roof, hood, floor and doors with materials, the seal, and prices per sheet and per square metre.
inline const storage::StoredValues kFilledStoredValues{
    {"EdRoofL.Text", "1800"},
    {"EdRoofW.Text", "1200"},
    {"EdHoodL.Text", "1400"},
    {"EdHoodW.Text", "1100"},
    {"EdFloorL.Text", "3000"},
    {"EdFloorW.Text", "1500"},
    {"CbRoofVibro.Text", "КД plus 2"},
    {"CbRoofNoise.Text", "ГВ 5"},
    {"CbHoodNoise.Text", "ФН ЛМ 15"},
    {"CbFloorVibro.Text", "КД plus 3"},
    {"CbFloorHeat.Text", "СН 3008"},
    {"CbDoorVibro.Text", "КД plus 2"},
    {"CbDoorNoise.Text", "ГВ 10"},
    {"SpNumDoors.Value", "4"},
    {"ChSeal.Checked", "true"},
    {"StStorePrice.Caption", "0:350;0:420;0:260;0:300;0:340;0:380;0:290;0:410;0:640;0:720;210:0;390:0;95:0;"},
};

// Opens `model` on the filled values as the window opens: restored, then the opening finished.
inline void OpenFilled(model::MainFormModel& model) {
    model.RestoreStoredValues(kFilledStoredValues);
    model.FinishOpening();
}

// What the printed page shows of the filled sheet.
inline print::SheetContents FilledContents() {
    model::MainFormModel model(',');
    OpenFilled(model);
    return print::ContentsOf(model);
}

// `count` rows named "Строка 1", "Строка 2", ..., each with the sum `summa` (none when 0), and their
// total cost.
inline print::SheetContents NumberedRows(int count, double summa = 0) {
    print::SheetContents contents;
    contents.rows.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        calc::SheetRow& row = contents.rows[static_cast<std::size_t>(i)];
        row.Name = "Строка " + std::to_string(i + 1);
        if (summa != 0)
            row.Summa = summa;
    }
    contents.costTotal = count * summa;
    return contents;
}

} // namespace testsupport
