/*
 * Out-of-line members of DsMaterial and the sheet's field helpers. Edit saves the open row's
 * numbers and Id in m_saved while the setters change the row in place. SavedOpenRow copies the
 * texts into m_saved the first time they are needed, and Cancel copies the saved values back. Each
 * cursor move first completes an open edit through CheckBrowseMode. Observers hear of changes only
 * through Notify, which stays silent while the view switch is off; SetViewEnabled makes up for
 * that silence with one announcement of all rows.
 */
#include "calc/sheet.h"

#include <algorithm>
#include <type_traits>

#include "calc/number_format.h"

namespace calc {

namespace {
// If SheetRow gains a field outside SheetNumbers, this fails to compile, because the slice copies
// in Edit and Cancel would otherwise miss that field.
static_assert(sizeof(SheetRow) == sizeof(SheetNumbers) + 2 * sizeof(std::string),
              "a row's fields besides its texts belong to SheetNumbers, which an edit copies");
static_assert(std::is_trivially_copyable_v<SheetNumbers>);

// At most `limit` characters of a UTF-8 text, never cutting a character in two.
std::string Truncated(const std::string& text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Counts lead bytes only, skipping 10xxxxxx continuation bytes. Example, limit 2 on абв
        // (six bytes): the third lead byte, at offset 4, finds the count at 2, so the result is
        // the first four bytes, аб.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == limit)
            return text.substr(0, i);
    }
    return text;
}
} // namespace

const char* FieldName(Field field) {
    static constexpr std::array<const char*, kFieldCount> names{
        "Name", "Size", "AmountS", "AmountN", "PriceS", "PriceN", "Summa", "Id", "Weight"};
    return names[static_cast<std::size_t>(field)];
}

std::optional<double> SheetNumbers::*NumberMember(Field field) {
    switch (field) {
    case Field::AmountS:
        return &SheetNumbers::AmountS;
    case Field::AmountN:
        return &SheetNumbers::AmountN;
    case Field::PriceS:
        return &SheetNumbers::PriceS;
    case Field::PriceN:
        return &SheetNumbers::PriceN;
    case Field::Summa:
        return &SheetNumbers::Summa;
    case Field::Weight:
        return &SheetNumbers::Weight;
    default:
        // ThrowNotAFloatField never returns, so this branch needs no return value.
        ThrowNotAFloatField(field);
    }
}

void ThrowNotAFloatField(Field field) {
    throw std::invalid_argument(std::string("Field '") + FieldName(field) + "' is not a float field");
}

// The rows follow catalog order, which RowOf relies on when it looks for id n in row n - 1.
void DsMaterial::SeedSheet() {
    for (const MaterialRecord& material : MaterialCatalog) {
        SheetRow row;
        row.Name = Truncated(std::string(material.name), 80);
        row.Size = Truncated(std::string(material.sizeText), 30);
        row.Id = material.id;
        m_rows.push_back(std::move(row));
    }
    m_state = State::Browse;
    m_eof = false;
    // On an empty catalog this asks for row -1, which is already current, so nothing is announced.
    SetCurrent(RecordCount() - 1); // appending leaves the cursor on the last row
}

template <class F> void DsMaterial::Notify(F&& f) {
    if (!m_viewEnabled)
        return;
    // Iterates over a copy so that an observer can remove itself during the call; an observer
    // added during the call is first told on the next Notify.
    const auto observers = m_observers; // an observer may remove itself
    for (SheetObserver* o : observers)
        f(*o);
}

void DsMaterial::AnnounceCurrent() {
    const int row = m_current;
    Notify([row](SheetObserver& o) { o.CurrentRowChanged(row); });
}

void DsMaterial::AnnounceRow(int row) {
    Notify([row](SheetObserver& o) { o.RowChanged(row); });
}

void DsMaterial::ThrowEmptySheet() {
    throw std::logic_error("Cannot edit an empty sheet");
}

void DsMaterial::ThrowNoCurrentRow() {
    throw std::logic_error("The sheet has no current row");
}

void DsMaterial::First() {
    // Any open edit is posted or cancelled before the cursor moves; on an empty sheet only Eof
    // changes.
    CheckBrowseMode();
    m_eof = m_rows.empty();
    if (!m_rows.empty())
        SetCurrent(0);
}

void DsMaterial::MoveTo(int row) {
    // The range is checked before the open edit is completed, so a bad row throws with the edit
    // still open.
    if (row < 0 || row >= RecordCount())
        throw std::out_of_range("Row " + std::to_string(row) + " is not in the sheet");
    CheckBrowseMode();
    m_eof = false;
    SetCurrent(row);
}

void DsMaterial::GotoBookmark(Bookmark mark) {
    // Unlike MoveTo, a mark out of range, such as -1 from an empty sheet, is ignored without an
    // error.
    if (mark < 0 || mark >= RecordCount())
        return;
    CheckBrowseMode();
    m_eof = false;
    SetCurrent(mark);
}

void DsMaterial::Cancel() {
    if (m_state != State::Edit)
        return;
    // The row goes back to what was stored: its numbers, and its texts when they were changed.
    SheetRow& open = m_rows[static_cast<std::size_t>(m_current)];
    static_cast<SheetNumbers&>(open) = m_saved;
    // Edited texts are put back only when they were changed; EditTexts saved them in m_saved
    // before they changed.
    if (m_textsEdited) {
        open.Name = m_saved.Name;
        open.Size = m_saved.Size;
    }
    m_state = State::Browse;
    m_modified = false;
    const int row = m_current;
    Notify([row](SheetObserver& o) { o.RowChanged(row); });
}

void DsMaterial::CompleteEdit() {
    // m_modified is set by any setter or by OpenRow, even when the value written equals the old
    // one.
    if (m_modified)
        Post();
    else
        Cancel();
}

double DsMaterial::StoredSum(Field field) const {
    // The field is looked up once; the loop holds no call, so the sum stays in a register.
    std::optional<double> SheetNumbers::*const number = NumberMember(field);
    // m_rows already holds the open edit's changes, so the open row is read from m_saved. When no
    // edit is open, the row count is used as a row number that never matches. Example: PriceS
    // stored as 10, empty and 5, with row 0 open and set to 12, sums to 15.
    const std::size_t open = m_state == State::Edit ? static_cast<std::size_t>(m_current) : m_rows.size();
    double total = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        total +=
            ((row == open ? static_cast<const SheetNumbers&>(m_saved) : m_rows[row]).*number).value_or(0.0);
    return total;
}

const SheetRow& DsMaterial::SavedOpenRow() const {
    // Const but fills the mutable copy. The row's texts are still the stored ones here, because
    // EditTexts calls this before any text changes.
    if (!m_savedHasTexts) {
        const SheetRow& open = m_rows[static_cast<std::size_t>(m_current)];
        m_saved.Name = open.Name;
        m_saved.Size = open.Size;
        m_savedHasTexts = true;
    }
    return m_saved;
}

bool DsMaterial::IsNull(Field field) const {
    // An empty text counts as null; the Id never does; a number is null when it holds no value.
    switch (field) {
    case Field::Name:
        return CurrentBuffer().Name.empty();
    case Field::Size:
        return CurrentBuffer().Size.empty();
    case Field::Id:
        return false;
    default:
        return !CurrentBuffer().Number(field).has_value();
    }
}

std::string DsMaterial::AsText(Field field) const {
    const SheetRow& row = CurrentBuffer();
    switch (field) {
    case Field::Name:
        return row.Name;
    case Field::Size:
        return row.Size;
    case Field::Id:
        return std::to_string(row.Id);
    default: {
        const auto& v = row.Number(field);
        // Numbers are shown with a point separator; an empty number gives an empty text.
        return v ? FormatGeneral(*v) : std::string();
    }
    }
}

SheetRow& DsMaterial::EditTexts() {
    // The call order matters: the texts must be saved before the caller changes them through the
    // returned row.
    SavedOpenRow(); // the texts as stored, before they change
    m_textsEdited = true;
    return m_rows[static_cast<std::size_t>(m_current)];
}

void DsMaterial::SetValue(Field field, std::optional<double> value) {
    Writable().Number(field) = value;
}

void DsMaterial::SetText(Field field, const std::string& text) {
    // Outside an edit, Writable throws before any text is touched; the texts are cut to 80 and 30
    // characters.
    Writable();
    if (field == Field::Name)
        EditTexts().Name = Truncated(text, 80);
    else if (field == Field::Size)
        EditTexts().Size = Truncated(text, 30);
    else
        throw std::invalid_argument(std::string("Field '") + FieldName(field) + "' is not a text field");
}

void DsMaterial::SetViewEnabled(bool enabled) {
    if (enabled == m_viewEnabled)
        return;
    m_viewEnabled = enabled;
    // While the switch was off, SetCurrent and Post announced nothing. The flag is set before
    // Notify so that the redraw and the current row reach the observers.
    if (enabled) {
        const int row = m_current;
        Notify([row](SheetObserver& o) {
            o.AllRowsChanged();
            o.CurrentRowChanged(row);
        });
    }
}

void DsMaterial::AddObserver(SheetObserver* observer) {
    // A second add is ignored, so each observer is told once per change.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DsMaterial::RemoveObserver(SheetObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

} // namespace calc
