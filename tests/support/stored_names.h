#pragma once
// The property names the calculation window keeps between runs, written out independently of the
// program's own table: the 27 of the window in their order, then the doors' vibration selector.

#include <array>

namespace testsupport {

inline constexpr std::array<const char*, 28> kWindowPropertyNames{
    "EdFloorL.Text",        "EdFloorW.Text",        "EdHoodL.Text",          "EdHoodW.Text",
    "EdRoofL.Text",         "EdRoofW.Text",         "EdTailGateL.Text",      "EdTailGateW.Text",
    "CbRoofVibro.Text",     "CbRoofNoise.Text",     "CbRoofHeat.Text",       "CbDoorHeat.Text",
    "CbDoorNoise.Text",     "CbFloorHeat.Text",     "CbFloorNoise.Text",     "CbFloorVibro.Text",
    "CbHoodHeat.Text",      "CbHoodNoise.Text",     "CbHoodVibro.Text",      "CbTailGateNoise.Text",
    "CbTailGateVibro.Text", "CbTailGateHeat.Text",  "ChParcelShelf.Checked", "ChTorpeda.Checked",
    "SpNumDoors.Value",     "StStorePrice.Caption", "ChSeal.Checked",        "CbDoorVibro.Text",
};

} // namespace testsupport
