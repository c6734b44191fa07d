#pragma once
// The calculation sheet DsMaterial: a small cursor-based table with one row per catalog material.
//
// A row is changed by opening it (Edit), setting fields and storing it (Post); Edit and Post run the
// three hooks that the calculation window installs (price rules, totals). Numeric fields may be
// empty: empty shows blank and reads as 0. The view switch stands for the data link between the
// sheet and the grid: while it is off, observers hear nothing; switching it back on announces one
// change of all rows, so the grid redraws once per recalculation.

#include <array>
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

struct SheetRow {
    std::string Name; // at most 80 characters
    std::string Size; // at most 30 characters
    std::optional<double> AmountS;
    std::optional<double> AmountN;
    std::optional<double> PriceS;
    std::optional<double> PriceN;
    std::optional<double> Summa;
    std::int32_t Id = 0;
    std::optional<double> Weight;

    std::optional<double>& Number(Field field);
    const std::optional<double>& Number(Field field) const;
    bool operator==(const SheetRow&) const = default;
};

[[noreturn]] void ThrowNotAFloatField(Field field);

// Inline: the recalculation reads and writes fields named by constants some hundred times per run.
inline std::optional<double>& SheetRow::Number(Field field) {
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

inline const std::optional<double>& SheetRow::Number(Field field) const {
    return const_cast<SheetRow*>(this)->Number(field);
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

    // Position marks; rows never move, so a mark is the row's number.
    Bookmark GetBookmark() const { return m_current; }
    void GotoBookmark(Bookmark mark);

    // The data link's enabled switch.
    bool ViewEnabled() const { return m_viewEnabled; }
    void SetViewEnabled(bool enabled);

    // Rows as stored (an open edit's buffer is not included until posted).
    const SheetRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    // The current row as it is now, an open edit's changes included.
    const SheetRow& CurrentBuffer() const;

    void AddObserver(SheetObserver* observer);
    void RemoveObserver(SheetObserver* observer);

    Hook BeforeEdit;
    Hook BeforePost;
    Hook AfterPost;

  private:
    // The current row's numbers and Id as they are now; its texts may be stale while in edit.
    const SheetRow& CurrentValues() const;
    const SheetRow& StoredCurrent() const;
    SheetRow& Writable();
    SheetRow& EditTexts(); // the open row, its texts to be stored by the post
    void TakeTexts() const;
    void CheckEditing() const;
    void CompleteEdit();
    void SetCurrent(int row);
    void AnnounceCurrent();
    int RowOf(std::int32_t id) const;
    template <class F> void Notify(F&& f);

    std::vector<SheetRow> m_rows;
    // The open row while in edit. Edit copies the numbers and the Id only; the two texts follow when
    // they are first asked for or changed, since a walk over the sheet edits numbers and copying the
    // texts would cost more than the rest of the edit.
    mutable SheetRow m_buffer;
    mutable bool m_bufferHasTexts = false; // m_buffer's Name and Size are the open row's
    bool m_textsEdited = false;            // and were changed in this edit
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

inline const SheetRow& DsMaterial::CurrentValues() const {
    return m_state == State::Edit ? m_buffer : StoredCurrent();
}

inline double DsMaterial::AsFloat(Field field) const {
    const SheetRow& row = CurrentValues();
    return field == Field::Id ? row.Id : row.Number(field).value_or(0.0);
}

inline void DsMaterial::CheckEditing() const {
    if (m_state != State::Edit)
        throw std::logic_error("Dataset not in edit or insert mode");
}

inline SheetRow& DsMaterial::Writable() {
    CheckEditing();
    m_modified = true;
    return m_buffer;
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
