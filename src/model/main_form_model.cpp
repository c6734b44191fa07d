/*
 * Holds the main form's state: the inputs, the materials sheet with its prices, the works, and the
 * quote shown, if any. Each setter changes m_state.Inputs and then calls Recalculate. Inputs are
 * stored and restored as texts through the kStoredProperties table. Prices travel as a price list
 * that is written into each row's PriceS and PriceN. While a quote is shown, the new calculation's
 * inputs, shop prices and works wait in m_aside. Opening has two steps: RestoreStoredValues keeps
 * the stored list, and FinishOpening puts it into the sheet and sets Ready.
 */
#include "model/main_form_model.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "calc/number_format.h"
#include "prices/price_list.h"
#include "prices/price_rules.h"

namespace model {

using calc::DimensionId;
using calc::Field;
using calc::OptionId;
using calc::SelectorId;

// The AfterPost handler wraps whatever handler the sheet holds after m_rules.Install(), so the
// price rules run first. It reports ShopRowPosted only for the row marked in m_userPriceRow, only
// once Ready and not calculating, and only while neither a quote nor an aside calculation exists.
MainFormModel::MainFormModel(char decimalSeparator) : m_decimalSeparator(decimalSeparator) {
    m_rules.Install();
    // A post of the row the user changed, once the price rules have run: the prices as they stand.
    m_state.Sheet.AfterPost = [this, rules = std::move(m_state.Sheet.AfterPost)](calc::DsMaterial& sheet) {
        if (rules)
            rules(sheet);
        // The mark is cleared only when its own row is reported, so posts of other rows leave it
        // in place.
        if (sheet.RecNo() != m_userPriceRow || !m_state.Ready || m_state.Calculating)
            return;
        m_userPriceRow = -1;
        if (!m_quote && !m_aside && ShopRowPosted)
            ShopRowPosted(sheet.RecNo());
    };
}

void MainFormModel::AnnounceInputs() {
    if (InputsChanged)
        InputsChanged();
}

void MainFormModel::SetDimensionText(DimensionId id, const std::string& text) {
    m_state.Inputs.Dimension(id) = text;
    Recalculate();
}

void MainFormModel::ChooseItem(SelectorId id, int index) {
    calc::MaterialSelector& selector = m_state.Inputs.Selector(id);
    // An index outside -1..size-1 is taken as -1, no item, and the selector's text is then
    // emptied.
    if (index < -1 || index >= static_cast<int>(selector.items.size()))
        index = -1;
    selector.itemIndex = index;
    selector.text = index >= 0 ? selector.items[static_cast<std::size_t>(index)].text : std::string();
    Recalculate(&selector);
}

void MainFormModel::SetNumDoors(int value) {
    m_state.Inputs.numDoors = std::clamp(value, calc::kMinDoors, calc::kMaxDoors);
    Recalculate();
}

void MainFormModel::SetOption(OptionId id, bool checked) {
    m_state.Inputs.Option(id) = checked;
    Recalculate();
}

// Returns whether removing blanks changed the text; only then are InputsChanged raised and the
// calculation redone.
bool MainFormModel::LeaveDimension(DimensionId id) {
    const auto result = calc::RemoveBlanks(m_state.Inputs.Dimension(id));
    if (!result.changed)
        return false;
    m_state.Inputs.Dimension(id) = result.text;
    AnnounceInputs();
    Recalculate();
    return true;
}

// Only the two price fields may be edited, and an empty value clears the price. The record is left
// in Edit state with its row marked in m_userPriceRow, so the AfterPost handler reports it when it
// is posted.
void MainFormModel::EditPrice(int row, Field field, std::optional<double> value) {
    if (field != Field::PriceS && field != Field::PriceN)
        throw std::invalid_argument(std::string("Field '") + calc::FieldName(field) + "' cannot be modified");
    if (value && !prices::IsAcceptablePrice(*value))
        throw std::invalid_argument(std::string("'") + calc::FormatGeneral(*value) +
                                    "' is not a valid floating point value for field '" +
                                    calc::FieldName(field) + "'");
    calc::DsMaterial& ds = m_state.Sheet;
    if (ds.RecNo() != row)
        ds.MoveTo(row);
    ds.Edit();
    ds.SetValue(field, value);
    m_userPriceRow = row;
}

// Returns false unless the sheet is in Browse state and the field is a price; otherwise it empties
// the current row's price and posts at once.
bool MainFormModel::DeletePrice(Field field) {
    calc::DsMaterial& ds = m_state.Sheet;
    if (ds.GetState() != calc::DsMaterial::State::Browse)
        return false;
    if (field != Field::PriceS && field != Field::PriceN)
        return false;
    ds.Edit();
    ds.SetEmpty(field);
    // The mark is set before Post, because the AfterPost handler compares the posted row with it.
    m_userPriceRow = ds.RecNo();
    ds.Post();
    return true;
}

namespace {
// A text the five-digit edit could not hold (edited by hand) comes back as the edit would show it;
// anything it could hold comes back unchanged.
std::string AsTheEditHoldsIt(const std::string& text) {
    // For example, "123 4" (five characters, only digits and blanks) comes back as it is, while
    // "123456" or "12.5" goes through MaskDimensionText.
    const bool holdable = text.size() <= 5 && text.find_first_not_of("0123456789 ") == std::string::npos;
    return holdable ? text : calc::MaskDimensionText(text);
}

// The same car, prices and texts: a dimension's blanks, which leaving its edit takes out, change
// nothing of a quote.
bool SameValues(const storage::StoredValues& a, const storage::StoredValues& b) {
    // Walks both in step, key by key, after checking their sizes. A differing value is accepted
    // only for a dimension property whose two texts agree once blanks are removed. A key unknown
    // to kStoredProperties with a different value makes them differ.
    if (a.size() != b.size())
        return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first)
            return false;
        if (x->second == y->second)
            continue;
        const auto property = std::find_if(std::begin(kStoredProperties), std::end(kStoredProperties),
                                           [&x](const StoredProperty& p) { return p.name == x->first; });
        if (property == std::end(kStoredProperties) || property->input != StoredInput::Dimension ||
            calc::RemoveBlanks(x->second).text != calc::RemoveBlanks(y->second).text)
            return false;
    }
    return true;
}

// A count that is no whole number reads as the minimum; any other is brought into range.
int DoorCountOf(const std::string& stored) {
    const std::string text = calc::Trim(stored);
    int doors = calc::kMinDoors;
    if (std::from_chars(text.data(), text.data() + text.size(), doors).ptr != text.data() + text.size())
        doors = calc::kMinDoors;
    return std::clamp(doors, calc::kMinDoors, calc::kMaxDoors);
}

// Puts the stored inputs among `values` into `in`; what `values` lacks keeps its value. A selector takes
// the stored text, and with `chooseItems` at once the item of that text too (none when no item has
// it). Returns the stored price list, when `values` holds one.
std::optional<std::string> TakeStoredInputs(calc::CalcInputs& in, const storage::StoredValues& values,
                                            bool chooseItems) {
    // Only properties listed in kStoredProperties are read, so keys in values outside that table
    // are ignored.
    std::optional<std::string> priceList;
    for (const StoredProperty& property : kStoredProperties) {
        const auto it = values.find(property.name);
        if (it == values.end())
            continue;
        const std::string& text = it->second;
        switch (property.input) {
        case StoredInput::Dimension:
            in.dimensions[property.index] = AsTheEditHoldsIt(text);
            break;
        case StoredInput::Selector: {
            calc::MaterialSelector& selector = in.selectors[property.index];
            selector.text = text;
            // Without chooseItems, itemIndex keeps its old value; FinishOpening later chooses the
            // item by text.
            if (chooseItems) {
                const auto item = std::find_if(selector.items.begin(), selector.items.end(),
                                               [&text](const auto& entry) { return entry.text == text; });
                selector.itemIndex =
                    item == selector.items.end() ? -1 : static_cast<int>(item - selector.items.begin());
            }
            break;
        }
        case StoredInput::Option:
            // Only "true", "1" and "True" check an option; any other text, for example "TRUE" or
            // "yes", clears it.
            in.options[property.index] = text == "true" || text == "1" || text == "True";
            break;
        case StoredInput::Doors:
            in.numDoors = DoorCountOf(text);
            break;
        case StoredInput::PriceList:
            priceList = text;
            break;
        }
    }
    return priceList;
}
} // namespace

// Items are not chosen here, and the price list only goes to m_storePrice; FinishOpening does
// both. Values without a price list keep m_storePrice as it was.
void MainFormModel::RestoreStoredValues(const storage::StoredValues& values) {
    if (std::optional<std::string> priceList = TakeStoredInputs(m_state.Inputs, values, false))
        m_storePrice = std::move(*priceList);
    AnnounceInputs();
    Recalculate(); // as the controls' change events: nothing happens before Ready
}

void MainFormModel::FinishOpening() {
    if (!m_openingPending)
        return;
    m_openingPending = false;

    // A selector whose text matches no item keeps the index it had.
    for (calc::MaterialSelector& selector : m_state.Inputs.selectors) {
        const auto it =
            std::find_if(selector.items.begin(), selector.items.end(),
                         [&selector](const calc::SelectorItem& item) { return item.text == selector.text; });
        if (it != selector.items.end())
            selector.itemIndex = static_cast<int>(it - selector.items.begin());
    }

    // Prices are taken two per row, PriceS then PriceN, in row order. A missing or zero value
    // leaves that price as it is, unlike LoadPricesExactly, which empties it.
    const std::vector<double> values = prices::ReadStoredPriceList(m_storePrice);
    calc::DsMaterial& ds = m_state.Sheet;
    {
        calc::ViewSuspension view(ds);
        std::size_t next = 0;
        auto take = [&values, &next]() { return next < values.size() ? values[next++] : 0.0; };
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            const double priceS = take();
            const double priceN = take();
            if (priceS != 0)
                ds.SetFloat(Field::PriceS, priceS);
            if (priceN != 0)
                ds.SetFloat(Field::PriceN, priceN);
            ds.Post();
        }
        // Ready is set only after every row is posted, so the AfterPost handler ignored all of
        // these posts.
        m_state.Ready = true;
    }
    AnnounceInputs();
    Recalculate();
}

void MainFormModel::BuildStoredPriceList() {
    calc::DsMaterial& ds = m_state.Sheet;
    ds.SetViewEnabled(false); // the window is closing: the grid need not follow any more
    if (m_openingPending) {
        // Closed before the opening finished: the stored prices never reached the sheet, and a list
        // built from it would lose them all. The list stays as it was restored.
        ds.CheckBrowseMode();
        return;
    }
    // m_storePrice takes the sheet's prices as PriceListShown reads them.
    ds.CheckBrowseMode();
    m_storePrice = PriceListShown();
}

// Every entry of kStoredProperties gets a text, so the result holds one key per entry. Options are
// written "true" or "false", which TakeStoredInputs reads back.
storage::StoredValues MainFormModel::ValuesOf(const calc::CalcInputs& in, const std::string& priceList) {
    storage::StoredValues values;
    for (const StoredProperty& property : kStoredProperties) {
        std::string& text = values[property.name];
        switch (property.input) {
        case StoredInput::Dimension:
            text = in.dimensions[property.index];
            break;
        case StoredInput::Selector:
            text = in.selectors[property.index].text;
            break;
        case StoredInput::Option:
            text = in.options[property.index] ? "true" : "false";
            break;
        case StoredInput::Doors:
            text = std::to_string(in.numDoors);
            break;
        case StoredInput::PriceList:
            text = priceList;
            break;
        }
    }
    return values;
}

storage::StoredValues MainFormModel::StoredProperties() const {
    // While an aside exists, what is stored is the set-aside new calculation with its shop prices,
    // not the quote being shown.
    return m_aside ? ValuesOf(m_aside->inputs, m_aside->shopPrices) : ValuesOf(m_state.Inputs, m_storePrice);
}

// With chooseEmpty, each selector that has items takes item 0 and its text; otherwise a selector
// gets no item and an empty text. The doors are set to 0, whatever kMinDoors is.
void MainFormModel::ResetInputs(calc::CalcInputs& in, bool chooseEmpty) {
    for (calc::MaterialSelector& selector : in.selectors) {
        const bool empty = chooseEmpty && !selector.items.empty();
        selector.itemIndex = empty ? 0 : -1;
        selector.text = empty ? selector.items[0].text : std::string();
    }
    for (std::string& d : in.dimensions)
        d = calc::kEmptyDimensionText;
    in.options = {};
    in.numDoors = 0;
}

void MainFormModel::ClearInputs() {
    ResetInputs(m_state.Inputs, true);
    LoadPricesExactly(std::string()); // no price: every one emptied
    AnnounceInputs();
    Recalculate();
}

// Every price is written: a value missing from the list, or equal to 0, becomes an empty price.
// The index advances even past the list's end, so each pair stays with its row.
void MainFormModel::LoadPricesExactly(const std::string& priceList) {
    const std::vector<double> values = prices::ReadStoredPriceList(priceList);
    std::size_t next = 0;
    auto take = [&values, &next]() -> std::optional<double> {
        const double value = next < values.size() ? values[next] : 0.0;
        ++next;
        return value != 0 ? std::optional<double>(value) : std::nullopt;
    };
    m_userPriceRow = -1; // the user's open change, if any, was posted or is replaced
    // Ready is false while the rows are posted, so the AfterPost handler reports none of them; its
    // old value is restored afterwards.
    const bool wasReady = m_state.Ready;
    m_state.Ready = false;
    calc::DsMaterial& ds = m_state.Sheet;
    {
        calc::ViewSuspension view(ds);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.SetValue(Field::PriceS, take());
            ds.SetValue(Field::PriceN, take());
            ds.Post();
        }
    }
    m_state.Ready = wasReady;
}

std::string MainFormModel::PriceListShown() const {
    std::string list;
    const calc::DsMaterial& ds = m_state.Sheet;
    // For the row being edited, the unposted buffer is read instead of the stored row, so the list
    // holds what is shown.
    const bool editing = ds.GetState() == calc::DsMaterial::State::Edit;
    for (int row = 0; row < ds.RecordCount(); ++row)
        list += prices::PriceListEntry(editing && row == ds.RecNo() ? ds.CurrentBuffer() : ds.Row(row),
                                       m_decimalSeparator);
    return list;
}

std::vector<std::string> MainFormModel::MaterialsWithoutPrice() const {
    std::vector<std::string> names;
    const calc::DsMaterial& ds = m_state.Sheet;
    const bool editing = ds.GetState() == calc::DsMaterial::State::Edit;
    const auto some = [](const std::optional<double>& value) { return value.value_or(0) != 0; };
    for (int row = 0; row < ds.RecordCount(); ++row) {
        const calc::SheetRow& r = editing && row == ds.RecNo() ? ds.CurrentBuffer() : ds.Row(row);
        // Only rows with an Id in 1..kMaterialCount index MaterialCatalog. Such a row lacks a
        // price when it has a nonzero amount but both prices are empty or zero.
        const bool material = r.Id >= 1 && r.Id <= static_cast<std::int32_t>(calc::kMaterialCount);
        if (material && (some(r.AmountS) || some(r.AmountN)) && !some(r.PriceS) && !some(r.PriceN))
            names.emplace_back(calc::MaterialCatalog[static_cast<std::size_t>(r.Id - 1)].shortName);
    }
    return names;
}

std::string MainFormModel::MissingPricesNotice() const {
    std::string notice;
    for (const std::string& name : MaterialsWithoutPrice())
        notice += (notice.empty() ? "Нет цены: " : ", ") + name;
    return notice;
}

storage::StoredValues MainFormModel::ValuesNow() {
    // The pending edit is posted first, so the sheet is read from posted rows.
    PostPendingEdit();
    return ValuesOf(m_state.Inputs, PriceListShown());
}

bool MainFormModel::QuoteChanged() const {
    // False when no quote is shown. Otherwise it is true when the works differ, or when the values
    // differ beyond blanks in dimensions.
    return m_quote && (m_works != m_quote->savedWorks ||
                       !SameValues(ValuesOf(m_state.Inputs, PriceListShown()), m_quote->saved));
}

namespace {
// `works` as a quote holds them (SetWorks); throws std::invalid_argument for values no quote may hold.
calc::QuoteWorks Acceptable(calc::QuoteWorks works) {
    // Each value is checked before it is rounded, and the first unacceptable one throws, so
    // nothing half-checked is returned. Quantities are rounded to kAmountDecimals, prices to
    // kSumDecimals and the percent to two decimals.
    for (calc::WorkLine& line : works.lines) {
        if (!calc::IsAcceptableQuantity(line.quantity))
            throw std::invalid_argument("unacceptable work quantity");
        if (!calc::IsAcceptableWorkPrice(line.price))
            throw std::invalid_argument("unacceptable work price");
        line.quantity = calc::RoundTo(line.quantity, calc::kAmountDecimals);
        line.price = calc::RoundTo(line.price, calc::kSumDecimals);
    }
    if (!calc::IsAcceptableDiscount(works.discount.percent))
        throw std::invalid_argument("unacceptable discount");
    works.discount.percent = calc::RoundTo(works.discount.percent, 2);
    return works;
}
} // namespace

void MainFormModel::SetWorks(calc::QuoteWorks works) {
    // m_works is replaced only when Acceptable returns, so a throw leaves the old works.
    m_works = Acceptable(std::move(works));
}

void MainFormModel::OpenQuote(const QString& file, const storage::Quote& quote) {
    // Only a quote opened over the new calculation sets that calculation aside. Opening a quote
    // while another is shown keeps the aside as it was.
    if (!m_aside) {
        PostPendingEdit();
        m_aside = CalculationAside{m_state.Inputs, PriceListShown(), m_works};
    }
    ComputeQuote(quote);
    m_works = quote.works;
    // The saved values are read back from the form after ComputeQuote, so QuoteChanged compares
    // with what the form shows rather than with the file's texts.
    m_quote = ShownQuote{file, quote.header, ValuesNow(), quote.works, {}};
}

void MainFormModel::ComputeQuote(const storage::Quote& quote) {
    ResetInputs(m_state.Inputs, false);
    // Items are chosen at once from the quote's texts, and the quote's price list is loaded
    // exactly, so a quote without a list empties every price.
    LoadPricesExactly(TakeStoredInputs(m_state.Inputs, quote.values, true).value_or(std::string()));
    m_rules.OldPriceN = 0; // as at opening: a row holding both prices resolves the same way
    AnnounceInputs();
    Recalculate();
}

// Runs a whole opening with no stored values before showing the quote, so the sheet is Ready and
// the aside holds an empty calculation.
void MainFormModel::OpenOnlyQuote(const QString& file, const storage::Quote& quote) {
    RestoreStoredValues({});
    FinishOpening();
    OpenQuote(file, quote);
}

bool MainFormModel::HasCarInputs() const {
    const calc::CalcInputs& in = m_state.Inputs;
    return std::any_of(in.dimensions.begin(), in.dimensions.end(),
                       [](const std::string& d) { return !calc::Trim(d).empty(); }) ||
           std::any_of(in.selectors.begin(), in.selectors.end(),
                       [](const calc::MaterialSelector& s) { return !s.text.empty(); }) ||
           std::any_of(in.options.begin(), in.options.end(), [](bool o) { return o; }) || in.numDoors != 0;
}

void MainFormModel::QuoteSaved(const QString& file, const storage::QuoteHeader& header,
                               const storage::StoredValues& saved, const calc::QuoteWorks& works) {
    if (!m_aside) {
        // The new calculation's prices were the shop's, and they are what was saved with the quote
        // (`saved` is ValuesNow()); its works were saved with the quote: no new calculation has them now.
        calc::CalcInputs empty = m_state.Inputs;
        // The copy keeps the selectors' items, so ResetInputs can choose their first items.
        ResetInputs(empty, true);
        m_aside = CalculationAside{std::move(empty), PriceListShown(), {}};
    }
    m_quote = ShownQuote{file, header, saved, works, {}};
}

// The shop prices are reloaded only from an aside; without one, the sheet's prices stay as they
// are.
void MainFormModel::NewCalculation() {
    ResetInputs(m_state.Inputs, true);
    if (m_aside)
        LoadPricesExactly(m_aside->shopPrices);
    m_quote.reset();
    m_works = {};
    m_aside.reset();
    AnnounceInputs();
    Recalculate();
}

void MainFormModel::NewCalculationLike(const storage::StoredValues& values, const calc::QuoteWorks& works) {
    // Checked before NewCalculation, so unacceptable works throw before anything is reset.
    calc::QuoteWorks taken = Acceptable(works);
    NewCalculation();
    m_works = std::move(taken);
    TakeStoredInputs(m_state.Inputs, values, true); // the quote's prices are passed over: the shop's stay
    AnnounceInputs();
    Recalculate();
}

bool MainFormModel::DimensionsEmpty() const {
    const auto& d = m_state.Inputs.dimensions;
    return std::all_of(d.begin(), d.end(), [](const std::string& text) { return calc::Trim(text).empty(); });
}

void MainFormModel::TakeDimensionsOf(const storage::StoredValues& values) {
    storage::StoredValues taken;
    for (const StoredProperty& property : kStoredProperties) {
        // Doors are taken only while the form has none (numDoors is 0); every other input in
        // values is ignored.
        const bool doors = property.input == StoredInput::Doors && m_state.Inputs.numDoors == 0;
        if (property.input != StoredInput::Dimension && !doors)
            continue;
        if (const auto it = values.find(property.name); it != values.end())
            taken.insert(*it);
    }
    TakeStoredInputs(m_state.Inputs, taken, false);
    AnnounceInputs();
    Recalculate();
}

std::string MainFormModel::ShopPriceList() const {
    // Before the opening finishes, the sheet does not hold the stored prices yet, so the restored
    // list is returned.
    if (m_openingPending)
        return m_storePrice;
    return m_aside ? m_aside->shopPrices : PriceListShown();
}

// m_storePrice always takes the list. The sheet is loaded only after the opening has finished and
// while no aside exists; otherwise the opening or the aside keeps the list.
void MainFormModel::SetShopPriceList(const std::string& priceList) {
    m_storePrice = priceList;
    if (m_openingPending)
        return; // the opening loads it
    if (m_aside) {
        m_aside->shopPrices = priceList;
        return;
    }
    PostPendingEdit();
    LoadPricesExactly(priceList);
    // OldPriceN is reset as in ComputeQuote, so the rules resolve the loaded prices as they do at
    // opening.
    m_rules.OldPriceN = 0;
    AnnounceInputs();
    Recalculate();
}

void MainFormModel::TakeShopPrices() {
    // The shop list is read first and then loaded into the sheet, even while a quote is shown; an
    // aside's list is left unchanged.
    const std::string shop = ShopPriceList();
    PostPendingEdit();
    LoadPricesExactly(shop);
    m_rules.OldPriceN = 0;
    AnnounceInputs();
    Recalculate();
}

} // namespace model
