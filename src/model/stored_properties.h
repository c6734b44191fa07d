#pragma once
// The values the calculation window keeps between runs: one table of the stored property names and
// the inputs they hold. The names are the window's control properties ("EdFloorL.Text",
// "StStorePrice.Caption", ...), the keys of the settings file and of quote files; the order is the
// order in which they are stored.

#include <array>
#include <cstdint>

#include "calc/inputs.h"

namespace model {

enum class StoredInput : std::uint8_t {
    Dimension, // a dimension edit's text
    Selector,  // a layer selector's text
    Option,    // a tick: "true" or "false"
    Doors,     // the door count
    PriceList, // the stored price list
};

struct StoredProperty {
    const char* name;
    StoredInput input;
    std::uint8_t index; // the calc::DimensionId, SelectorId or OptionId; 0 for the others
};

namespace detail {
constexpr StoredProperty Dim(const char* name, calc::DimensionId id) {
    return {name, StoredInput::Dimension, static_cast<std::uint8_t>(id)};
}
constexpr StoredProperty Sel(const char* name, calc::SelectorId id) {
    return {name, StoredInput::Selector, static_cast<std::uint8_t>(id)};
}
constexpr StoredProperty Opt(const char* name, calc::OptionId id) {
    return {name, StoredInput::Option, static_cast<std::uint8_t>(id)};
}
} // namespace detail

// The property that holds the stored price list.
inline constexpr const char* kPriceListProperty = "StStorePrice.Caption";

// The window's 27 stored properties and, last, the doors' vibration selector, so that every input
// comes back.
inline constexpr std::array<StoredProperty, 28> kStoredProperties{{
    detail::Dim("EdFloorL.Text", calc::DimensionId::FloorL),
    detail::Dim("EdFloorW.Text", calc::DimensionId::FloorW),
    detail::Dim("EdHoodL.Text", calc::DimensionId::HoodL),
    detail::Dim("EdHoodW.Text", calc::DimensionId::HoodW),
    detail::Dim("EdRoofL.Text", calc::DimensionId::RoofL),
    detail::Dim("EdRoofW.Text", calc::DimensionId::RoofW),
    detail::Dim("EdTailGateL.Text", calc::DimensionId::TailGateL),
    detail::Dim("EdTailGateW.Text", calc::DimensionId::TailGateW),
    detail::Sel("CbRoofVibro.Text", calc::SelectorId::RoofVibro),
    detail::Sel("CbRoofNoise.Text", calc::SelectorId::RoofNoise),
    detail::Sel("CbRoofHeat.Text", calc::SelectorId::RoofHeat),
    detail::Sel("CbDoorHeat.Text", calc::SelectorId::DoorHeat),
    detail::Sel("CbDoorNoise.Text", calc::SelectorId::DoorNoise),
    detail::Sel("CbFloorHeat.Text", calc::SelectorId::FloorHeat),
    detail::Sel("CbFloorNoise.Text", calc::SelectorId::FloorNoise),
    detail::Sel("CbFloorVibro.Text", calc::SelectorId::FloorVibro),
    detail::Sel("CbHoodHeat.Text", calc::SelectorId::HoodHeat),
    detail::Sel("CbHoodNoise.Text", calc::SelectorId::HoodNoise),
    detail::Sel("CbHoodVibro.Text", calc::SelectorId::HoodVibro),
    detail::Sel("CbTailGateNoise.Text", calc::SelectorId::TailGateNoise),
    detail::Sel("CbTailGateVibro.Text", calc::SelectorId::TailGateVibro),
    detail::Sel("CbTailGateHeat.Text", calc::SelectorId::TailGateHeat),
    detail::Opt("ChParcelShelf.Checked", calc::OptionId::ParcelShelf),
    detail::Opt("ChTorpeda.Checked", calc::OptionId::Torpeda),
    {"SpNumDoors.Value", StoredInput::Doors, 0},
    {kPriceListProperty, StoredInput::PriceList, 0},
    detail::Opt("ChSeal.Checked", calc::OptionId::Seal),
    detail::Sel("CbDoorVibro.Text", calc::SelectorId::DoorVibro),
}};

// Whether the values hold at least one of the properties above (a file of stored values may hold
// other keys too, which are passed over).
template <class Values> bool HoldsAStoredProperty(const Values& values) {
    for (const StoredProperty& property : kStoredProperties)
        if (values.count(property.name) != 0)
            return true;
    return false;
}

} // namespace model
