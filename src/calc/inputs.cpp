/*
 * Turns the calculation window's inputs into data and back. It names the selectors, dimension
 * edits and options, fills every layer selector from MaterialCatalog, and maps a selector's chosen
 * item to its material. It reads a dimension text as an integer and masks it for display, and it
 * groups each body part's edits and selectors into slots for the recalculation. It also says which
 * key presses the edits, selectors and form accept.
 */
#include "calc/inputs.h"

#include <limits>
#include <string_view>

namespace calc {

const char* SelectorName(SelectorId id) {
    // Indexed by the enum's value, so the names must stay in SelectorId's order; the same holds
    // for the two tables below.
    static constexpr std::array<const char*, kSelectorCount> names{
        "CbRoofVibro",  "CbRoofNoise",     "CbRoofHeat",      "CbHoodVibro",    "CbHoodNoise",
        "CbHoodHeat",   "CbTailGateVibro", "CbTailGateNoise", "CbTailGateHeat", "CbFloorVibro",
        "CbFloorNoise", "CbFloorHeat",     "CbDoorVibro",     "CbDoorNoise",    "CbDoorHeat"};
    return names[static_cast<std::size_t>(id)];
}

const char* DimensionName(DimensionId id) {
    static constexpr std::array<const char*, kDimensionCount> names{
        "EdHoodL", "EdHoodW", "EdRoofL", "EdRoofW", "EdTailGateL", "EdTailGateW", "EdFloorL", "EdFloorW"};
    return names[static_cast<std::size_t>(id)];
}

const char* OptionName(OptionId id) {
    static constexpr std::array<const char*, kOptionCount> names{"ChTorpeda", "ChParcelShelf", "ChSeal"};
    return names[static_cast<std::size_t>(id)];
}

void AddSelectorItem(MaterialSelector& selector, const MaterialRecord& material, MaterialLayer layer) {
    // A material enters only the selector of its own layer, so an Other material is offered
    // nowhere.
    if (material.layer == layer)
        selector.items.push_back({std::string(material.shortName), &material});
}

const MaterialRecord* SelectedMaterial(const MaterialSelector* selector) {
    // No selector, index -1 (nothing chosen) and an index past the items all give no material.
    if (selector == nullptr || selector->itemIndex < 0 ||
        selector->itemIndex >= static_cast<int>(selector->items.size()))
        return nullptr;
    return selector->items[static_cast<std::size_t>(selector->itemIndex)].material;
}

namespace {
std::string_view Trimmed(std::string_view text) {
    // The unsigned cast keeps UTF-8 bytes (0x80 and up) and strips every control byte as well as
    // the space.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}
} // namespace

std::string Trim(const std::string& text) {
    return std::string(Trimmed(text));
}

std::string MaskDimensionText(const std::string& text) {
    constexpr std::size_t kPlaces = 5;
    std::string places;
    // Only the first five characters count, and each non-digit becomes a blank: "12a" gives "12 ",
    // trailing blanks go, and it is padded on the left to "   12".
    for (std::size_t i = 0; i < text.size() && i < kPlaces; ++i)
        places += (text[i] >= '0' && text[i] <= '9') ? text[i] : ' ';
    while (!places.empty() && places.back() == ' ')
        places.pop_back();
    return std::string(kPlaces - places.size(), ' ') + places;
}

int ReadDimension(const std::string& text) {
    const std::string_view trimmed = Trimmed(text);
    // A blank text reads as 0, not as an error.
    if (trimmed.empty())
        return 0;
    auto fail = [trimmed]() {
        return ConversionError("'" + std::string(trimmed) + "' is not a valid integer value");
    };
    std::size_t i = 0;
    const bool negative = trimmed[0] == '-';
    if (trimmed[0] == '+' || trimmed[0] == '-')
        i = 1;
    if (i == trimmed.size())
        throw fail();
    long long value = 0;
    // One more is allowed for a minus, so "-2147483648" reads: 2147483648 equals the limit and is
    // negated. "2147483648" throws.
    const long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    for (; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // A blank inside the number, after trimming, is no digit and throws.
        if (c < '0' || c > '9')
            throw fail();
        value = value * 10 + (c - '0');
        if (value > limit)
            throw fail();
    }
    return static_cast<int>(negative ? -value : value);
}

RemoveBlanksResult RemoveBlanks(const std::string& text) {
    RemoveBlanksResult result{text, false};
    for (auto pos = result.text.find(' '); pos != std::string::npos; pos = result.text.find(' ')) {
        result.text.erase(pos, 1);
        result.changed = true;
    }
    return result;
}

std::array<BodyPartSlot, kBodyPartCount> MakeBodyPartSlots(const CalcInputs& in) {
    auto dim = [&in](DimensionId id) { return &in.Dimension(id); };
    auto sel = [&in](SelectorId id) { return &in.Selector(id); };
    using D = DimensionId;
    using S = SelectorId;
    // The slot order (roof, hood, tail gate, floor, doors) is the order of the recalculation's
    // additions, and it changes rounded results. The slots point into `in`, so they hold only
    // while that CalcInputs lives and stays where it is.
    return {{
        {dim(D::RoofL), dim(D::RoofW), sel(S::RoofVibro), sel(S::RoofNoise), sel(S::RoofHeat)},
        {dim(D::HoodL), dim(D::HoodW), sel(S::HoodVibro), sel(S::HoodNoise), sel(S::HoodHeat)},
        {dim(D::TailGateL), dim(D::TailGateW), sel(S::TailGateVibro), sel(S::TailGateNoise),
         sel(S::TailGateHeat)},
        {dim(D::FloorL), dim(D::FloorW), sel(S::FloorVibro), sel(S::FloorNoise), sel(S::FloorHeat)},
        {nullptr, nullptr, sel(S::DoorVibro), sel(S::DoorNoise), sel(S::DoorHeat)},
    }};
}

void FillSelectors(CalcInputs& in) {
    for (MaterialSelector& selector : in.selectors) {
        selector.text.clear();
        selector.items.clear();
        // Each selector starts with one empty item at index 0 and nothing chosen; the materials
        // follow it in catalog order.
        selector.items.push_back({});
        selector.itemIndex = -1;
    }
    auto addPart = [&in](const MaterialRecord& m, SelectorId vibro, SelectorId noise, SelectorId heat) {
        AddSelectorItem(in.Selector(vibro), m, MaterialLayer::Vibro);
        AddSelectorItem(in.Selector(noise), m, MaterialLayer::Noise);
        AddSelectorItem(in.Selector(heat), m, MaterialLayer::Heat);
    };
    using S = SelectorId;
    for (const MaterialRecord& m : MaterialCatalog) {
        if (m.onRoof)
            addPart(m, S::RoofVibro, S::RoofNoise, S::RoofHeat);
        if (m.onHood)
            addPart(m, S::HoodVibro, S::HoodNoise, S::HoodHeat);
        if (m.onTailGate)
            addPart(m, S::TailGateVibro, S::TailGateNoise, S::TailGateHeat);
        if (m.onFloor)
            addPart(m, S::FloorVibro, S::FloorNoise, S::FloorHeat);
        if (m.onDoors)
            addPart(m, S::DoorVibro, S::DoorNoise, S::DoorHeat);
    }
}

bool EdKeyPressAccepts(const std::string& editText, char32_t key) {
    // Refuses a 0 as the first digit of an empty or blank edit.
    return !(key == U'0' && Trim(editText).empty());
}

bool CbKeyPressAccepts(char32_t key) {
    // Printable characters and Backspace are refused; the arrows and the drop-down are no characters,
    // and Tab, Enter and Esc keep their usual work.
    return key < 0x20 && key != 0x08;
}

bool FormKeyPressAccepts(char32_t key) {
    return key != U'e' && key != U'E';
}

} // namespace calc
