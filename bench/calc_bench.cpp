// The recalculation and the price edit on a calculation window with every input filled: all fifteen
// selectors chosen, all dimensions, five doors, the three options and a price in every row.
//
// BM_RecalculationFloor is the same recalculation written plainly: the 18 rows as arrays of doubles, the
// additions in the same order, each running amount rounded, the captions printed with std::to_chars. It
// rounds with calc::RoundTo, as the sheet does, so the distance to BM_OnChangeFullyFilled is what the
// sheet, its hooks and its cursor cost; BM_RecalculationFloorPrinted rounds by printing with
// std::to_chars and reading back, which gives the same numbers more slowly. Both check once that their
// results are OnChange's to the bit. The console display ends with BM_OnChangeFullyFilled beside the
// floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "calc/number_format.h"
#include "model/main_form_model.h"
#include "support/sheet_fixtures.h"

namespace {

using calc::DimensionId;
using calc::Field;
using calc::OptionId;
using calc::SelectorId;

// Fills the model as the user would, through its setters; leaves it Ready.
void FillThroughSetters(model::MainFormModel& model) {
    model.RestoreStoredValues({});
    model.FinishOpening();
    testsupport::FillEveryInput(model, 5);
    for (int row = 0; row < 18; ++row) {
        model.EditPrice(row, row % 2 == 0 ? Field::PriceS : Field::PriceN, 10.0 * row + 12.5);
        model.PostPendingEdit();
    }
}

// Puts the same inputs and prices back without recalculating (the state ClearInputs starts from).
void RefillDirectly(model::MainFormModel& model) {
    calc::CalcState& state = model.State();
    for (const auto& [id, text] : testsupport::kEveryDimension)
        state.Inputs.Dimension(id) = text;
    for (const auto& [id, text] : testsupport::kEveryChoice) {
        calc::MaterialSelector& selector = state.Inputs.Selector(id);
        selector.itemIndex = testsupport::ItemOf(selector, text);
        selector.text = text;
    }
    state.Inputs.numDoors = 5;
    state.Inputs.options = {true, true, true};
    const bool ready = state.Ready;
    state.Ready = false; // no price rules while the prices are put back
    for (state.Sheet.First(); !state.Sheet.Eof(); state.Sheet.Next()) {
        const int row = state.Sheet.RecNo();
        state.Sheet.Edit();
        state.Sheet.SetFloat(row % 2 == 0 ? Field::PriceS : Field::PriceN, 10.0 * row + 12.5);
        state.Sheet.Post();
    }
    state.Ready = ready;
}

// --- the floor: the same recalculation without the sheet ---

using RowNumbers = std::array<double, calc::kMaterialCount>;

// The printf way of rounding: print with `decimals` decimals, read the text back.
double RoundPrinted(double value, int decimals) {
    char buf[400];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr;
    double back = 0;
    std::from_chars(buf, end, back);
    return back;
}

std::string PrintFixed(double value, int decimals) {
    char buf[400];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buf, static_cast<std::size_t>(end - buf));
}

// A dimension text as a whole number of millimetres; blanks around it, empty is 0.
int PlainDimension(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    int value = 0;
    std::from_chars(first, last, value);
    return value;
}

using Rounding = double (*)(double value, int decimals);

template <Rounding Round> struct PlainSheet {
    RowNumbers amountS{};
    RowNumbers amountN{};
    RowNumbers weight{};
    RowNumbers summa{};
    std::array<bool, calc::kMaterialCount> hasAmounts{}; // AmountS, AmountN and Weight written
    std::array<bool, calc::kMaterialCount> hasSumma{};
    double totalWeight = 0;
    std::string stSumma;
    std::string stAllWeight;

    void Add(const calc::MaterialRecord& m, double area) {
        const auto row = static_cast<std::size_t>(m.id - 1);
        totalWeight += area * m.weightPerM2;
        weight[row] += area * m.weightPerM2;
        const double s = amountS[row] + area;
        amountS[row] = Round(s, 3);
        amountN[row] = Round(s / m.sheetArea, 3);
        hasAmounts[row] = true;
    }
};

// The rows hold at most one price each, so a row is priced per sheet exactly when it has PriceN.
// Never inlined, like OnChange, so that a profiler counts one call per recalculation.
template <Rounding Round>
[[gnu::noinline]] PlainSheet<Round> PlainRecalculation(const calc::CalcState& state, const RowNumbers& priceS,
                                                       const RowNumbers& priceN) {
    PlainSheet<Round> out;
    const calc::CalcInputs& in = state.Inputs;
    for (const calc::BodyPartSlot& slot : state.BodyPartSlots) {
        const bool doors = slot.lengthEdit == nullptr;
        const double length = (doors ? in.numDoors : PlainDimension(*slot.lengthEdit)) * 0.001;
        const double width = doors ? 0 : PlainDimension(*slot.widthEdit) * 0.001;
        for (const calc::MaterialSelector* selector :
             {slot.vibroSelector, slot.noiseSelector, slot.heatSelector}) {
            const calc::MaterialRecord* m = calc::SelectedMaterial(selector);
            if (m != nullptr)
                out.Add(*m, length * (doors ? calc::DoorFactor(m->layer) : width));
        }
    }
    if (in.Option(OptionId::Torpeda))
        for (const calc::MaterialRecord& m : calc::MaterialCatalog)
            if (m.torpedaSheets != 0)
                out.Add(m, m.torpedaSheets * m.sheetArea);
    if (in.Option(OptionId::ParcelShelf))
        for (const calc::MaterialRecord& m : calc::MaterialCatalog)
            if (m.parcelShelfSheets != 0)
                out.Add(m, m.parcelShelfSheets * m.sheetArea);
    if (in.Option(OptionId::Seal))
        for (const calc::MaterialRecord& m : calc::MaterialCatalog)
            if (m.onSeal != 0)
                out.Add(m, 0.2);

    double total = 0;
    for (std::size_t row = 0; row < calc::kMaterialCount; ++row) {
        const double product =
            priceN[row] != 0 ? out.amountN[row] * priceN[row] : out.amountS[row] * priceS[row];
        out.hasSumma[row] = product != 0;
        if (out.hasSumma[row])
            out.summa[row] = Round(product, 2);
        total += out.summa[row];
    }
    out.stSumma = PrintFixed(total, 2);
    out.stAllWeight = PrintFixed(out.totalWeight, 3);
    return out;
}

bool SameBits(const std::optional<double>& stored, bool has, double value) {
    return stored.has_value() == has &&
           (!has || std::bit_cast<std::uint64_t>(*stored) == std::bit_cast<std::uint64_t>(value));
}

// Empty when the plain results are the sheet's to the bit, else the first difference.
template <Rounding Round>
std::string Difference(const calc::CalcState& state, const PlainSheet<Round>& plain) {
    for (int row = 0; row < state.Sheet.RecordCount(); ++row) {
        const calc::SheetRow& r = state.Sheet.Row(row);
        const auto i = static_cast<std::size_t>(row);
        const bool has = plain.hasAmounts[i];
        if (!SameBits(r.AmountS, has, plain.amountS[i]) || !SameBits(r.AmountN, has, plain.amountN[i]) ||
            !SameBits(r.Weight, has, plain.weight[i]) ||
            !SameBits(r.Summa, plain.hasSumma[i], plain.summa[i]))
            return "row " + std::to_string(row) + " differs";
    }
    if (std::bit_cast<std::uint64_t>(state.TotalWeight) != std::bit_cast<std::uint64_t>(plain.totalWeight))
        return "TotalWeight differs";
    if (state.StSumma != plain.stSumma || state.StAllWeight != plain.stAllWeight)
        return "the captions differ";
    return {};
}

template <Rounding Round> void BM_RecalculationFloor(benchmark::State& st) {
    model::MainFormModel model;
    FillThroughSetters(model);
    calc::CalcState& state = model.State();
    calc::OnChange(state);
    RowNumbers priceS{};
    RowNumbers priceN{};
    for (int row = 0; row < state.Sheet.RecordCount(); ++row) {
        priceS[static_cast<std::size_t>(row)] = state.Sheet.Row(row).PriceS.value_or(0);
        priceN[static_cast<std::size_t>(row)] = state.Sheet.Row(row).PriceN.value_or(0);
    }
    if (const std::string difference = Difference(state, PlainRecalculation<Round>(state, priceS, priceN));
        !difference.empty()) {
        st.SkipWithError(("the plain recalculation is not OnChange's: " + difference).c_str());
        return;
    }
    for (auto _ : st) {
        PlainSheet<Round> plain = PlainRecalculation<Round>(state, priceS, priceN);
        benchmark::DoNotOptimize(plain);
        benchmark::ClobberMemory();
    }
}
// With repetitions, the fastest one as well: on a machine shared with other work it is the steadiest.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK_TEMPLATE(BM_RecalculationFloor, calc::RoundTo)
    ->Name("BM_RecalculationFloor")
    ->ComputeStatistics("min", Fastest);
BENCHMARK_TEMPLATE(BM_RecalculationFloor, RoundPrinted)
    ->Name("BM_RecalculationFloorPrinted")
    ->ComputeStatistics("min", Fastest);

void BM_OnChangeFullyFilled(benchmark::State& st) {
    model::MainFormModel model;
    FillThroughSetters(model);
    calc::CalcState& state = model.State();
    for (auto _ : st) {
        calc::OnChange(state);
        benchmark::DoNotOptimize(state.StSumma.data());
        benchmark::ClobberMemory();
    }
    if (state.StSumma == "0.00")
        st.SkipWithError("the model is not filled");
}
BENCHMARK(BM_OnChangeFullyFilled)->ComputeStatistics("min", Fastest);

void BM_OnChangeFromSelector(benchmark::State& st) {
    model::MainFormModel model;
    FillThroughSetters(model);
    calc::CalcState& state = model.State();
    const calc::MaterialSelector* sender = &state.Inputs.Selector(SelectorId::DoorHeat);
    for (auto _ : st) {
        calc::OnChange(state, sender);
        benchmark::DoNotOptimize(state.StSumma.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OnChangeFromSelector);

// ClearInputs ends with its own recalculation; the refill between iterations is not timed.
void BM_ClearInputs(benchmark::State& st) {
    model::MainFormModel model;
    FillThroughSetters(model);
    for (auto _ : st) {
        st.PauseTiming();
        RefillDirectly(model);
        st.ResumeTiming();
        model.ClearInputs();
        benchmark::DoNotOptimize(model.CostTotalText().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearInputs);

void BM_PriceEdit(benchmark::State& st) {
    model::MainFormModel model;
    FillThroughSetters(model);
    double price = 100;
    for (auto _ : st) {
        price = price == 100 ? 101 : 100;
        model.EditPrice(1, Field::PriceS, price);
        model.PostPendingEdit();
        benchmark::DoNotOptimize(model.CostTotalText().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PriceEdit);

// Shows the runs as the chosen display does, keeps each benchmark's CPU time per iteration (with
// repetitions, the fastest one) and ends the console display with BM_OnChangeFullyFilled beside the floor.
class FloorReporter : public benchmark::BenchmarkReporter {
  public:
    explicit FloorReporter(benchmark::BenchmarkReporter* display) : m_display(display) {}

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        m_display->ReportRuns(runs);
        for (const Run& run : runs) {
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!run.error_occurred &&
                (fastest || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))) {
                m_cpuNanoseconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
                m_label =
                    fastest ? "fastest of " + std::to_string(run.repetitions) + " repetitions" : "one run";
            }
        }
    }
    void Finalize() override {
        m_display->Finalize();
        if (dynamic_cast<benchmark::ConsoleReporter*>(m_display) == nullptr)
            return;
        const auto floor = m_cpuNanoseconds.find("BM_RecalculationFloor");
        const auto printed = m_cpuNanoseconds.find("BM_RecalculationFloorPrinted");
        const auto full = m_cpuNanoseconds.find("BM_OnChangeFullyFilled");
        if (floor == m_cpuNanoseconds.end() || full == m_cpuNanoseconds.end())
            return;
        std::ostream& out = GetOutputStream();
        out << std::fixed << std::setprecision(0) << "floor (CPU time, " << m_label
            << "): BM_RecalculationFloor " << floor->second << " ns";
        if (printed != m_cpuNanoseconds.end())
            out << ", BM_RecalculationFloorPrinted " << printed->second << " ns";
        out << "\nBM_OnChangeFullyFilled " << full->second << " ns: " << std::setprecision(2)
            << full->second / floor->second << "x the floor\n";
    }

  private:
    benchmark::BenchmarkReporter* m_display; // the library's, kept for the whole run
    std::map<std::string, double> m_cpuNanoseconds;
    std::string m_label;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FloorReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
