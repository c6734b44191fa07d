#pragma once
// Sheets for the tests and benchmarks of the printed page: a calculation window's model opened with
// stored inputs and prices that fill several rows, and runs of numbered rows for page breaks.

#include <string>
#include <vector>

#include "model/main_form_model.h"
#include "print/specification_page.h"

namespace testsupport {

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
