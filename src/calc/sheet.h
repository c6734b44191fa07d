#pragma once
// The calculation sheet DsMaterial: a small cursor-based table with one row per catalog material.
//
// A row is changed by opening it (Edit), setting fields and storing it (Post); Edit and Post run the
// three hooks that the calculation window installs (price rules, totals). Numeric fields may be
// empty: empty shows blank and reads as 0. The view switch stands for the data link between the
// sheet and the grid: while it is off, observers hear nothing; switching it back on announces one
// change of all rows, so the grid redraws once per recalculation.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/catalog.h"

namespace calc {

enum class Field { Name, Size, AmountS, AmountN, PriceS, PriceN, Summa, Id, Weight };
inline constexpr std::size_t kFieldCount = 9;

// The field's name as the sheet calls it ("PriceS"); used in messages and by the grid.
const char* FieldName(Field field);

// A row's numbers and its Id: everything but the two texts, so an edit copies them as one block.
struct SheetNumbers {
    std::optional<double> AmountS;
    std::optional<double> AmountN;
    std::optional<double> PriceS;
    std::optional<double> PriceN;
    std::optional<double> Summa;
    std::int32_t Id = 0;
    std::optional<double> Weight;

    std::optional<double>& Number(Field field);
    const std::optional<double>& Number(Field field) const;
    bool operator==(const SheetNumbers&) const = default;
};

struct SheetRow : SheetNumbers {
    std::string Name; // at most 80 characters
    std::string Size; // at most 30 characters

    bool operator==(const SheetRow&) const = default;
};

[[noreturn]] void ThrowNotAFloatField(Field field);
// The member of a numeric field; throws for the texts and the Id.
std::optional<double> SheetNumbers::*NumberMember(Field field);

// Inline: the recalculation reads and writes fields named by constants some hundred times per run.
inline std::optional<double>& SheetNumbers::Number(Field field) {
    switch (field) {
    case Field::AmountS:
        return AmountS;
    case Field::AmountN:
        return AmountN;
    case Field::PriceS:
        return PriceS;
    case Field::PriceN:
        return PriceN;
    case Field::Summa:
        return Summa;
    case Field::Weight:
        return Weight;
    default:
        ThrowNotAFloatField(field);
    }
}

inline const std::optional<double>& SheetNumbers::Number(Field field) const {
    return const_cast<SheetNumbers*>(this)->Number(field);
}

// Notified while the view switch is on.
class SheetObserver {
  public:
    virtual ~SheetObserver() = default;
    virtual void RowChanged(int row) = 0; // a row was posted (or its edit cancelled)
    virtual void AllRowsChanged() = 0;    // the view switch came back on
    virtual void CurrentRowChanged(int row) = 0;
};

class DsMaterial {
  public:
    enum class State { Browse, Edit };
    using Hook = std::function<void(DsMaterial&)>;
    using Bookmark = int;

    DsMaterial() = default;
    DsMaterial(const DsMaterial&) = delete;
    DsMaterial& operator=(const DsMaterial&) = delete;

    // Fills the empty sheet from the catalog: Name, Size, Id; everything else empty.
    void SeedSheet();

    // Cursor.
    int RecordCount() const { return static_cast<int>(m_rows.size()); }
    int RecNo() const { return m_current; } // 0-based current row, -1 on an empty sheet
    void First();
    void Next();
    bool Eof() const { return m_eof; }
    void MoveTo(int row); // makes `row` current (completing an open edit first)
    bool LocateMaterialRow(const MaterialRecord* material);
    // The number of the material's row, -1 when it has none; the cursor stays.
    int RowOfMaterial(const MaterialRecord* material) const {
        return material == nullptr ? -1 : RowOf(material->id);
    }

    // Edit cycle on the current row.
    State GetState() const { return m_state; }
    void Edit();
    void Post();
    void Cancel();
    // Completes an open edit: posts when a field was changed, cancels otherwise.
    void CheckBrowseMode() {
        if (m_state == State::Edit)
            CompleteEdit();
    }
    bool Modified() const { return m_modified; }

    // Field access on the current row. Reading an empty number gives 0.
    double AsFloat(Field field) const;
    bool IsNull(Field field) const;
    std::string AsText(Field field) const;
    void SetFloat(Field field, double value);
    void SetEmpty(Field field);
    void SetValue(Field field, std::optional<double> value);
    void SetText(Field field, const std::string& text);
    // The open row's numbers and Id, to change them in place: as the setters, it needs the row open
    // (Edit) and marks it changed. For the recalculation and the price rules, which touch every row.
    SheetNumbers& OpenRow() { return Writable(); }

    // Position marks; rows never move, so a mark is the row's number.
    Bookmark GetBookmark() const { return m_current; }
    void GotoBookmark(Bookmark mark);

    // The data link's enabled switch.
    bool ViewEnabled() const { return m_viewEnabled; }
    void SetViewEnabled(bool enabled);

    // Rows as stored (an open edit's changes are not included until posted).
    const SheetRow& Row(int row) const;
    // The current row as it is now, an open edit's changes included.
    const SheetRow& CurrentBuffer() const;
    // A numeric field summed over the rows as stored, first to last; empty reads 0.
    double StoredSum(Field field) const;

    void AddObserver(SheetObserver* observer);
    void RemoveObserver(SheetObserver* observer);

    Hook BeforeEdit;
    Hook BeforePost;
    Hook AfterPost;

  private:
    SheetRow& Writable();
    SheetRow& EditTexts(); // the open row, to change its texts
    const SheetRow& SavedOpenRow() const;
    void CheckEditing() const;
    void CompleteEdit();
    void SetCurrent(int row);
    void AnnounceCurrent();
    void AnnounceRow(int row);
    [[noreturn]] static void ThrowEmptySheet();
    [[noreturn]] static void ThrowNoCurrentRow();
    int RowOf(std::int32_t id) const;
    template <class F> void Notify(F&& f);

    // The rows as they are now: an open edit changes its row in place, and Edit saves the row as it
    // was stored, which Row() shows until the post and Cancel puts back. Edit saves the numbers and
    // the Id only; the two texts follow when they are first asked for or changed, since a walk over
    // the sheet edits numbers and copying the texts would cost more than the rest of the edit.
    std::vector<SheetRow> m_rows;
    mutable SheetRow m_saved;
    mutable bool m_savedHasTexts = false; // m_saved's Name and Size are the open row's as stored
    bool m_textsEdited = false;           // the open row's texts were changed in this edit
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Browse;
    bool m_modified = false;
    bool m_viewEnabled = true;
    std::vector<SheetObserver*> m_observers;
};

// Defined here so that the recalculation and the price rules, which call them for every row they
// touch, have them inlined.

inline void DsMaterial::SetCurrent(int row) {
    if (row == m_current)
        return;
    m_current = row;
    if (m_viewEnabled)
        AnnounceCurrent();
}

inline void DsMaterial::Next() {
    CheckBrowseMode();
    if (m_current + 1 >= RecordCount()) {
        m_eof = true;
        return;
    }
    SetCurrent(m_current + 1);
}

inline bool DsMaterial::LocateMaterialRow(const MaterialRecord* material) {
    if (material == nullptr)
        return false;
    CheckBrowseMode();
    const int row = RowOf(material->id);
    if (row < 0)
        return false;
    m_eof = false;
    SetCurrent(row);
    return true;
}

inline int DsMaterial::RowOf(std::int32_t id) const {
    // The rows are seeded in catalog order with distinct ids, so the row of id n is row n - 1 unless
    // an edit changed that row's Id.
    const auto seeded = static_cast<std::size_t>(id) - 1;
    if (seeded < m_rows.size() && m_rows[seeded].Id == id)
        return static_cast<int>(seeded);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == id)
            return static_cast<int>(i);
    return -1;
}

inline void DsMaterial::Edit() {
    if (m_state == State::Edit)
        return;
    if (m_current < 0)
        ThrowEmptySheet();
    if (BeforeEdit)
        BeforeEdit(*this);
    // The numbers and the Id only; the texts follow when they are asked for (SavedOpenRow).
    static_cast<SheetNumbers&>(m_saved) = m_rows[static_cast<std::size_t>(m_current)];
    m_savedHasTexts = false;
    m_textsEdited = false;
    m_state = State::Edit;
    m_modified = false;
}

inline void DsMaterial::Post() {
    if (m_state != State::Edit)
        return;
    if (BeforePost)
        BeforePost(*this); // may still change fields of the row being posted
    // The row is stored as it now stands: it was changed in place.
    m_state = State::Browse;
    m_modified = false;
    if (m_viewEnabled)
        AnnounceRow(m_current);
    if (AfterPost)
        AfterPost(*this);
}

inline const SheetRow& DsMaterial::Row(int row) const {
    if (m_state == State::Edit && row == m_current)
        return SavedOpenRow();
    return m_rows.at(static_cast<std::size_t>(row));
}

inline const SheetRow& DsMaterial::CurrentBuffer() const {
    if (m_current < 0)
        ThrowNoCurrentRow();
    return m_rows[static_cast<std::size_t>(m_current)];
}

inline double DsMaterial::AsFloat(Field field) const {
    const SheetRow& row = CurrentBuffer();
    return field == Field::Id ? row.Id : row.Number(field).value_or(0.0);
}

inline void DsMaterial::CheckEditing() const {
    if (m_state != State::Edit)
        throw std::logic_error("Dataset not in edit or insert mode");
}

inline SheetRow& DsMaterial::Writable() {
    CheckEditing();
    m_modified = true;
    return m_rows[static_cast<std::size_t>(m_current)];
}

inline void DsMaterial::SetFloat(Field field, double value) {
    Writable().Number(field) = value;
}

inline void DsMaterial::SetEmpty(Field field) {
    switch (field) {
    case Field::Name:
        Writable();
        EditTexts().Name.clear();
        break;
    case Field::Size:
        Writable();
        EditTexts().Size.clear();
        break;
    case Field::Id:
        Writable().Id = 0;
        break;
    default:
        Writable().Number(field).reset();
    }
}

// Keeps the view switch off for a scope and gives it back its earlier value, even when the scope ends
// with an exception (walks may nest inside an outer walk that has the view off).
class ViewSuspension {
  public:
    explicit ViewSuspension(DsMaterial& sheet) : m_sheet(sheet), m_was(sheet.ViewEnabled()) {
        m_sheet.SetViewEnabled(false);
    }
    ~ViewSuspension() { m_sheet.SetViewEnabled(m_was); }
    ViewSuspension(const ViewSuspension&) = delete;
    ViewSuspension& operator=(const ViewSuspension&) = delete;
    bool WasEnabled() const { return m_was; }

  private:
    DsMaterial& m_sheet;
    bool m_was;
};

} // namespace calc
