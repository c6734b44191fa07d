#include "calc/calculation.h"

#include <optional>
#include <vector>

#include "calc/number_format.h"

namespace calc {

namespace {
constexpr double kMillimetre = 0.001;
constexpr double kSealArea = 0.2;

class CalculatingScope {
  public:
    explicit CalculatingScope(CalcState& state) : m_state(state) { m_state.Calculating = true; }
    ~CalculatingScope() { m_state.Calculating = false; }
    CalculatingScope(const CalculatingScope&) = delete;
    CalculatingScope& operator=(const CalculatingScope&) = delete;

  private:
    CalcState& m_state;
};

// The area that one layer's material covers on the part. The part's edits are read when a chosen
// material first needs them and kept in `partArea` for the part's other layers; a text that is no
// number ends the recalculation there, and a part without a chosen material is never read.
double LayerArea(const CalcState& state, const BodyPartSlot& slot, const MaterialRecord& material,
                 std::optional<double>& partArea) {
    if (slot.lengthEdit == nullptr || slot.widthEdit == nullptr)
        return state.Inputs.numDoors * kMillimetre * DoorFactor(material.layer);
    if (!partArea) {
        const double length = ReadDimension(*slot.lengthEdit) * kMillimetre;
        const double width = ReadDimension(*slot.widthEdit) * kMillimetre;
        partArea = length * width;
    }
    return *partArea;
}

// What a recalculation adds to one row: the running amounts, each rounded as it grows, and the mass.
struct RowConsumption {
    bool added = false;
    double weight = 0;
    double amountS = 0;
    double amountN = 0;
};

// A recalculation's additions, made in AddConsumption's order and with its arithmetic, kept per row
// and then written into the sheet with one edit of each row in row order. The rows end as clearing
// every row and posting every addition would leave them: the price rule the sheet runs before a post
// depends only on the row as it is posted, so posting the last state of a row once gives what posting
// each of its states gives.
class Consumptions {
  public:
    explicit Consumptions(CalcState& state) : m_state(state), m_rows(Scratch()) {
        m_rows.assign(static_cast<std::size_t>(state.Sheet.RecordCount()), RowConsumption{});
    }

    void Add(const MaterialRecord* material, double area) {
        if (material == nullptr)
            return;
        const double mass = area * material->weightPerM2;
        m_state.TotalWeight += mass;
        const int row = m_state.Sheet.RowOfMaterial(material);
        if (row < 0)
            return;
        RowConsumption& r = m_rows[static_cast<std::size_t>(row)];
        r.weight += mass;
        const double s = r.amountS + area;
        r.amountS = RoundTo(s, kAmountDecimals);
        r.amountN = RoundTo(s / material->sheetArea, kAmountDecimals);
        r.added = true;
    }

    // Every row gets its amounts (none where nothing was added), as far as the additions went.
    void WriteRows() {
        DsMaterial& ds = m_state.Sheet;
        std::size_t i = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
            ds.Edit();
            SheetNumbers& row = ds.OpenRow();
            const RowConsumption& r = m_rows[i];
            if (r.added) {
                row.AmountS = r.amountS;
                row.AmountN = r.amountN;
                row.Weight = r.weight;
            } else {
                row.AmountS.reset();
                row.AmountN.reset();
                row.Weight.reset();
            }
            ds.Post();
        }
    }

  private:
    // One buffer per thread, kept between recalculations.
    static std::vector<RowConsumption>& Scratch() {
        thread_local std::vector<RowConsumption> rows;
        return rows;
    }

    CalcState& m_state;
    std::vector<RowConsumption>& m_rows;
};

void AddLayerConsumption(CalcState& state, Consumptions& consumptions, const BodyPartSlot& slot,
                         const MaterialSelector* selector, std::optional<double>& partArea) {
    const MaterialRecord* material = SelectedMaterial(selector);
    if (material != nullptr)
        consumptions.Add(material, LayerArea(state, slot, *material, partArea));
}

void AddAllConsumption(CalcState& state, Consumptions& consumptions) {
    for (const BodyPartSlot& slot : state.BodyPartSlots) {
        std::optional<double> partArea;
        AddLayerConsumption(state, consumptions, slot, slot.vibroSelector, partArea);
        AddLayerConsumption(state, consumptions, slot, slot.noiseSelector, partArea);
        AddLayerConsumption(state, consumptions, slot, slot.heatSelector, partArea);
    }
    const auto& in = state.Inputs;
    if (in.Option(OptionId::Torpeda))
        for (const MaterialRecord& m : MaterialCatalog)
            if (m.torpedaSheets != 0)
                consumptions.Add(&m, m.torpedaSheets * m.sheetArea);
    if (in.Option(OptionId::ParcelShelf))
        for (const MaterialRecord& m : MaterialCatalog)
            if (m.parcelShelfSheets != 0)
                consumptions.Add(&m, m.parcelShelfSheets * m.sheetArea);
    if (in.Option(OptionId::Seal))
        for (const MaterialRecord& m : MaterialCatalog)
            if (m.onSeal != 0)
                consumptions.Add(&m, kSealArea);
}
} // namespace

CalcState::CalcState() {
    Sheet.SeedSheet();
    for (std::string& d : Inputs.dimensions)
        d = kEmptyDimensionText;
    FillSelectors(Inputs);
    BodyPartSlots = MakeBodyPartSlots(Inputs);
}

double DoorFactor(MaterialLayer layer) {
    switch (layer) {
    case MaterialLayer::Vibro:
        return 800;
    case MaterialLayer::Noise:
    case MaterialLayer::Heat:
        return 400;
    default:
        return 0;
    }
}

void AddConsumption(CalcState& state, const MaterialRecord* material, double area) {
    if (material == nullptr)
        return;
    const double mass = area * material->weightPerM2;
    const double sheetArea = material->sheetArea;
    state.TotalWeight += mass;
    DsMaterial& ds = state.Sheet;
    if (!ds.LocateMaterialRow(material))
        return;
    ds.Edit();
    SheetNumbers& row = ds.OpenRow();
    row.Weight = row.Weight.value_or(0.0) + mass;
    const double s = row.AmountS.value_or(0.0) + area;
    row.AmountS = RoundTo(s, kAmountDecimals);
    row.AmountN = RoundTo(s / sheetArea, kAmountDecimals);
    ds.Post();
}

void UpdateTotalSumma(CalcState& state) {
    DsMaterial& ds = state.Sheet;
    const auto mark = ds.GetBookmark();
    {
        ViewSuspension view(ds);
        // The walk from the first row to the last: an open edit is completed first, as First() does;
        // the rows are then read as stored, in their order, and the cursor goes back to its mark.
        ds.CheckBrowseMode();
        const double total = ds.StoredSum(Field::Summa);
        state.TotalSumma = total;
        state.StSumma = FormatFixed(total, kSumDecimals);
        ds.GotoBookmark(mark);
    }
}

void OnChange(CalcState& state, const MaterialSelector* sender) {
    if (!state.Ready)
        return;
    CalculatingScope calculating(state);
    const MaterialSelector* changing = nullptr;
    for (const MaterialSelector& s : state.Inputs.selectors)
        if (&s == sender)
            changing = sender;

    DsMaterial& ds = state.Sheet;
    const auto mark = ds.GetBookmark();
    ViewSuspension view(ds);

    state.TotalWeight = 0;
    Consumptions consumptions(state);
    try {
        AddAllConsumption(state, consumptions);
    } catch (...) {
        consumptions.WriteRows(); // the rows as far as the recalculation went
        throw;
    }
    consumptions.WriteRows();

    UpdateTotalSumma(state);

    const MaterialRecord* chosen = SelectedMaterial(changing);
    if (chosen != nullptr)
        ds.LocateMaterialRow(chosen);
    else
        ds.GotoBookmark(mark);

    state.StAllWeight = FormatFixed(state.TotalWeight, kAmountDecimals);
    // the view switch comes back with `view`, then Calculating is cleared
}

} // namespace calc
