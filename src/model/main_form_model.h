#pragma once
// The calculation window without widgets: the window's model. It owns the calculation state (sheet,
// inputs, Ready, Calculating, the totals), the price rules with OldPriceN and the stored price list,
// and runs the window's sequences: opening (the stored values restored, then the opening finished:
// prices loaded, Ready, the first recalculation), closing (the stored price list built) and clearing.
// The Qt window TMainForm and the headless command raschet-sheet both drive it; it is the one source of
// the sheet and the totals that the window, the printed page and the command show.
//
// Quotes: the window may show a saved quote (its inputs and its own prices, as quoted). The price list
// that new calculations start from is kept aside meanwhile, with the inputs the window had before, and
// that is what closing stores: showing an old quote never changes the prices of the next new one.
//
// User changes come in through the setters, which store the value and recalculate as the control's
// change event would. Changes the model makes itself (restore, clear, removing blanks) are announced
// through InputsChanged so the widgets can show them without raising their own change events.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/works.h"
#include "model/stored_properties.h"
#include "prices/price_rules.h"
#include "storage/form_storage.h"
#include "storage/quote_file.h"

namespace model {

class MainFormModel {
  public:
    // decimalSeparator: the user's, with which the stored price list is written.
    explicit MainFormModel(char decimalSeparator = '.');
    MainFormModel(const MainFormModel&) = delete;
    MainFormModel& operator=(const MainFormModel&) = delete;

    calc::CalcState& State() { return m_state; }
    const calc::CalcState& State() const { return m_state; }
    calc::DsMaterial& Sheet() { return m_state.Sheet; }
    const calc::DsMaterial& Sheet() const { return m_state.Sheet; }
    const calc::CalcInputs& Inputs() const { return m_state.Inputs; }
    bool Ready() const { return m_state.Ready; }
    double OldPriceN() const { return m_rules.OldPriceN; }
    // The totals as the window shows them (StSumma "%.2f", StAllWeight "%.3f"), and as numbers.
    const std::string& CostTotalText() const { return m_state.StSumma; }
    const std::string& WeightTotalText() const { return m_state.StAllWeight; }
    double CostTotal() const { return m_state.TotalSumma; }
    double WeightTotal() const { return m_state.TotalWeight; }
    // The stored price list as restored, or as closing built it.
    const std::string& StoredPriceList() const { return m_storePrice; }
    char DecimalSeparator() const { return m_decimalSeparator; }

    // --- the user's changes (each raises OnChange as its control would) ---
    void SetDimensionText(calc::DimensionId id, const std::string& text);
    void ChooseItem(calc::SelectorId id, int index);
    void SetNumDoors(int value); // brought into 0..5
    void SetOption(calc::OptionId id, bool checked);
    // Leaving a dimension edit: the blanks of its text are removed; true when that changed it (and
    // recalculated).
    bool LeaveDimension(calc::DimensionId id);

    // --- prices in the grid ---
    // Opens the row for the user's edit (OldPriceN is remembered) and writes one price. A value no price
    // may be (prices::IsAcceptablePrice) is refused with std::invalid_argument before anything changes.
    void EditPrice(int row, calc::Field field, std::optional<double> value);
    // Delete key released with `field` selected in the current row: empties a price when no row is in
    // edit. False when it did nothing.
    bool DeletePrice(calc::Field field);
    // Posts a row still in edit (or cancels an unchanged one).
    void PostPendingEdit() { m_state.Sheet.CheckBrowseMode(); }

    // --- opening ---
    // What the storage restores when the window is shown: texts, ticks, door count, price list text.
    // Absent values keep their constructed values. Nothing recalculates: the window is not Ready yet.
    // Names the model does not keep are passed over.
    void RestoreStoredValues(const storage::StoredValues& values);
    // Once only, after the restore (the window's Timer1 tick): selectors re-chosen by their texts, the
    // stored prices loaded, Ready, the first recalculation. A stored dimension that is no number ends
    // the recalculation with calc::ConversionError.
    void FinishOpening();
    bool OpeningPending() const { return m_openingPending; }

    // --- closing ---
    // Builds the stored price list from the sheet (posting a row still in edit first). Before the
    // opening has finished the sheet holds no prices yet, and the restored list is kept as it is.
    void BuildStoredPriceList();
    // The values the storage keeps (kStoredProperties), the price list among them. While a quote is
    // shown, those the window had before it, with the price list new calculations start from.
    storage::StoredValues StoredProperties() const;

    // --- clearing, after the user confirmed ---
    void ClearInputs();

    // --- quotes ---
    struct ShownQuote {
        QString file;
        storage::QuoteHeader header;
        storage::StoredValues saved; // as it was opened or last saved
        calc::QuoteWorks savedWorks; // its works and discount, as opened or last saved
        // storage::QuoteIdentity() of its file as opened or last saved: a save again replaces the file
        // only while it is still this (another seat may have saved or deleted it meanwhile).
        QByteArray identity;
    };
    // The quote the window shows, if any.
    const std::optional<ShownQuote>& Quote() const { return m_quote; }
    // The stored values as they stand now, the price list taken from the sheet's rows (a row still in
    // edit is posted first): what a quote saved now holds.
    storage::StoredValues ValuesNow();
    // The works and the discount shown beside the materials: the shown quote's (as opened, then as
    // changed), or the new calculation's (a repeat job is the same work).
    const calc::QuoteWorks& Works() const { return m_works; }
    // The new calculation's works and discount, which the settings file keeps with its inputs
    // (StoredProperties()): those shown, or, while a quote is shown, those kept aside with its inputs.
    const calc::QuoteWorks& StoredWorks() const { return m_aside ? m_aside->works : m_works; }
    // Replaces the works and the discount shown. Quantities are kept to 3 decimals, prices and the
    // percentage to kopecks and hundredths (as a quote stores them, so that its recorded totals are the
    // ones its file gives). A quantity, price or percentage no quote may hold (calc/works.h) is refused
    // with std::invalid_argument before anything changes.
    void SetWorks(calc::QuoteWorks works);
    // The totals of the materials (the sheet's cost), the works, the discount and the total to pay.
    calc::QuoteTotals Totals() const { return calc::TotalsOf(CostTotal(), m_works); }
    // Whether the shown quote has changed since it was opened or saved (its works and discount, or a
    // price still being typed, included); false without one. Changes nothing.
    bool QuoteChanged() const;
    // Whether the car's inputs hold anything: a dimension, a chosen material, a door count or an option.
    bool HasCarInputs() const;
    // Whether leaving what the window shows would lose work: a shown quote changed since it was saved,
    // or a new calculation (no quote shown) whose car's inputs are filled or that has works.
    bool UnsavedWork() const { return m_quote ? QuoteChanged() : HasCarInputs() || !m_works.Empty(); }
    // Shows a quote as it was saved: its inputs, choices, its own prices (a price it does not hold is
    // empty), its works and discount. Properties it does not hold take their constructed values. Needs the
    // opening finished.
    void OpenQuote(const QString& file, const storage::Quote& quote);
    // A model made for one quote alone (a quote's PDF, the headless command): the opening finished on
    // nothing stored, then the quote opened. A stored dimension that is no number ends the
    // recalculation with calc::ConversionError.
    void OpenOnlyQuote(const QString& file, const storage::Quote& quote);
    // The sheet and totals of `quote`'s values and prices, as OpenQuote computes them, without showing
    // it (checking the totals a quote recorded): the quote, the works and what a new calculation set
    // aside stay as they were. Needs the opening finished; calc::ConversionError as OpenQuote.
    void ComputeQuote(const storage::Quote& quote);
    // The values shown were saved as the quote `file` with `header` (ValuesNow() as `saved`, Works()
    // as `works`). A new
    // calculation saved so is that quote from now on: what closing stores meanwhile is a new
    // calculation's empty car with the prices, so the car never comes back as a calculation not saved.
    void QuoteSaved(const QString& file, const storage::QuoteHeader& header,
                    const storage::StoredValues& saved, const calc::QuoteWorks& works = {});
    // A new calculation: the car's inputs emptied as clearing does, the prices those new calculations
    // start from (the ones kept aside while a quote was shown), no works. No quote is shown afterwards.
    void NewCalculation();
    // The shown quote's file is gone: what the window shows is no saved quote any more.
    void ForgetQuote() { m_quote.reset(); }
    // The identity of the shown quote's file as opened or saved (ShownQuote::identity).
    void SetQuoteIdentity(const QByteArray& identity) {
        if (m_quote)
            m_quote->identity = identity;
    }
    // A new calculation of the car of `values` (a quote's): its dimensions, door count, chosen materials
    // and options, with the prices new calculations start from, and the quote's `works` and discount
    // (refused as SetWorks refuses them, before anything changes). No quote is shown afterwards.
    void NewCalculationLike(const storage::StoredValues& values, const calc::QuoteWorks& works = {});
    // Whether every dimension of the car is empty.
    bool DimensionsEmpty() const;
    // The dimensions of `values` (a quote's) put into the empty window, and its door count when none is
    // set; materials and options stay as they are.
    void TakeDimensionsOf(const storage::StoredValues& values);

    // --- the shop's price list: the prices new calculations start from ---
    // While a new calculation is shown these are its grid's prices (what closing stores); while a quote
    // is shown, the ones kept aside for the next new calculation. Before the opening finished, the
    // stored list as restored.
    std::string ShopPriceList() const;
    // The prices shown in the grid as a stored list, a row still in edit as it is typed.
    std::string ShownPriceList() const { return PriceListShown(); }
    // The materials (their short names, as the selectors show them) with a quantity in the grid but no
    // price (none, or 0): a quote saved or printed now counts them at 0,00. A row still in edit as it
    // is typed.
    std::vector<std::string> MaterialsWithoutPrice() const;
    // What a save or a print of what is shown tells the user about them, "Нет цены: КД plus 2, ГВ 5";
    // empty when every material with a quantity has a price.
    std::string MissingPricesNotice() const;
    // The shop's price list becomes `priceList` (a stored list): a new calculation shown takes it into
    // its grid, so that closing stores it; a shown quote keeps its own prices.
    void SetShopPriceList(const std::string& priceList);
    // The shown prices replaced by the shop's (a shown quote is then changed, not saved).
    void TakeShopPrices();

    // Announced after the model itself changed inputs (restore, opening, clearing, leaving a dimension).
    std::function<void()> InputsChanged;
    // Told when the user's change of a row's prices (EditPrice, DeletePrice) was posted while a new
    // calculation is shown: the row's prices are then the shop's, which the window stores at once.
    std::function<void(int row)> ShopRowPosted;

  private:
    void Recalculate(const calc::MaterialSelector* sender = nullptr) { calc::OnChange(m_state, sender); }
    void AnnounceInputs();
    // The price list of the sheet's rows as the grid shows them, a row still in edit as it is typed.
    std::string PriceListShown() const;
    // The stored values of the inputs `in` with `priceList` as the price list.
    static storage::StoredValues ValuesOf(const calc::CalcInputs& in, const std::string& priceList);
    // The car's inputs to their constructed values (selectors on their empty item when `chooseEmpty`).
    static void ResetInputs(calc::CalcInputs& in, bool chooseEmpty);
    // Every row's prices from a stored price list, a missing or zero value emptying the price; the price
    // rules stand aside (the recalculation that follows resolves a row holding both).
    void LoadPricesExactly(const std::string& priceList);

    calc::CalcState m_state;
    prices::PriceRules m_rules{m_state};
    std::string m_storePrice = "StStorePrice"; // what the hidden caption holds when nothing was stored
    char m_decimalSeparator;
    bool m_openingPending = true;
    std::optional<ShownQuote> m_quote;
    calc::QuoteWorks m_works;
    // While a quote is shown: the new calculation it stands in front of, which closing stores and the
    // next new calculation starts from. Its shop prices are the one place the prices new calculations
    // start from are kept while a quote is shown (ShopPriceList()).
    struct CalculationAside {
        calc::CalcInputs inputs; // the car's inputs the window had before
        std::string shopPrices;  // the prices new calculations start from, as a stored price list
        calc::QuoteWorks works;  // the new calculation's works and discount
    };
    std::optional<CalculationAside> m_aside;
    // The row whose prices the user opened for a change, until it is posted; -1 without one.
    int m_userPriceRow = -1;
};

} // namespace model
