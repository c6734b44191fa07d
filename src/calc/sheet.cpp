#include "calc/sheet.h"

#include <algorithm>

#include "calc/number_format.h"

namespace calc {

namespace {
// Everything of a row but its two texts.
void CopyValues(const SheetRow& from, SheetRow& to) {
    static_assert(sizeof(SheetRow) == 2 * sizeof(std::string) + 6 * sizeof(std::optional<double>) + 8,
                  "a new field of SheetRow must be copied here");
    to.AmountS = from.AmountS;
    to.AmountN = from.AmountN;
    to.PriceS = from.PriceS;
    to.PriceN = from.PriceN;
    to.Summa = from.Summa;
    to.Id = from.Id;
    to.Weight = from.Weight;
}

// At most `limit` characters of a UTF-8 text, never cutting a character in two.
std::string Truncated(const std::string& text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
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

void ThrowNotAFloatField(Field field) {
    throw std::invalid_argument(std::string("Field '") + FieldName(field) + "' is not a float field");
}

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
    SetCurrent(RecordCount() - 1); // appending leaves the cursor on the last row
}

template <class F> void DsMaterial::Notify(F&& f) {
    if (!m_viewEnabled)
        return;
    const auto observers = m_observers; // an observer may remove itself
    for (SheetObserver* o : observers)
        f(*o);
}

void DsMaterial::AnnounceCurrent() {
    const int row = m_current;
    Notify([row](SheetObserver& o) { o.CurrentRowChanged(row); });
}

void DsMaterial::First() {
    CheckBrowseMode();
    m_eof = m_rows.empty();
    if (!m_rows.empty())
        SetCurrent(0);
}

void DsMaterial::MoveTo(int row) {
    if (row < 0 || row >= RecordCount())
        throw std::out_of_range("Row " + std::to_string(row) + " is not in the sheet");
    CheckBrowseMode();
    m_eof = false;
    SetCurrent(row);
}

bool DsMaterial::LocateMaterialRow(const MaterialRecord* material) {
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

int DsMaterial::RowOf(std::int32_t id) const {
    // The rows are seeded in catalog order with distinct ids, so the row of id n is row n - 1 unless
    // an edit changed that row's Id.
    const auto seeded = static_cast<std::size_t>(id) - 1;
    if (seeded < m_rows.size() && m_rows[seeded].Id == id)
        return static_cast<int>(seeded);
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [id](const SheetRow& r) { return r.Id == id; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void DsMaterial::GotoBookmark(Bookmark mark) {
    if (mark < 0 || mark >= RecordCount())
        return;
    CheckBrowseMode();
    m_eof = false;
    SetCurrent(mark);
}

void DsMaterial::Edit() {
    if (m_state == State::Edit)
        return;
    if (m_current < 0)
        throw std::logic_error("Cannot edit an empty sheet");
    if (BeforeEdit)
        BeforeEdit(*this);
    CopyValues(m_rows[static_cast<std::size_t>(m_current)], m_buffer);
    m_bufferHasTexts = false;
    m_textsEdited = false;
    m_state = State::Edit;
    m_modified = false;
}

void DsMaterial::Post() {
    if (m_state != State::Edit)
        return;
    if (BeforePost)
        BeforePost(*this); // may still change fields of the row being posted
    SheetRow& stored = m_rows[static_cast<std::size_t>(m_current)];
    CopyValues(m_buffer, stored);
    if (m_textsEdited) {
        stored.Name = m_buffer.Name;
        stored.Size = m_buffer.Size;
    }
    m_state = State::Browse;
    m_modified = false;
    const int row = m_current;
    Notify([row](SheetObserver& o) { o.RowChanged(row); });
    if (AfterPost)
        AfterPost(*this);
}

void DsMaterial::Cancel() {
    if (m_state != State::Edit)
        return;
    m_state = State::Browse;
    m_modified = false;
    const int row = m_current;
    Notify([row](SheetObserver& o) { o.RowChanged(row); });
}

void DsMaterial::CompleteEdit() {
    if (m_modified)
        Post();
    else
        Cancel();
}

const SheetRow& DsMaterial::StoredCurrent() const {
    if (m_current < 0)
        throw std::logic_error("The sheet has no current row");
    return m_rows[static_cast<std::size_t>(m_current)];
}

void DsMaterial::TakeTexts() const {
    if (m_bufferHasTexts)
        return;
    const SheetRow& stored = m_rows[static_cast<std::size_t>(m_current)];
    m_buffer.Name = stored.Name;
    m_buffer.Size = stored.Size;
    m_bufferHasTexts = true;
}

const SheetRow& DsMaterial::CurrentBuffer() const {
    if (m_state != State::Edit)
        return StoredCurrent();
    TakeTexts();
    return m_buffer;
}

bool DsMaterial::IsNull(Field field) const {
    switch (field) {
    case Field::Name:
        return CurrentBuffer().Name.empty();
    case Field::Size:
        return CurrentBuffer().Size.empty();
    case Field::Id:
        return false;
    default:
        return !CurrentValues().Number(field).has_value();
    }
}

std::string DsMaterial::AsText(Field field) const {
    const SheetRow& row = field == Field::Name || field == Field::Size ? CurrentBuffer() : CurrentValues();
    switch (field) {
    case Field::Name:
        return row.Name;
    case Field::Size:
        return row.Size;
    case Field::Id:
        return std::to_string(row.Id);
    default: {
        const auto& v = row.Number(field);
        return v ? FormatGeneral(*v) : std::string();
    }
    }
}

SheetRow& DsMaterial::EditTexts() {
    TakeTexts();
    m_textsEdited = true;
    return m_buffer;
}

void DsMaterial::SetValue(Field field, std::optional<double> value) {
    Writable().Number(field) = value;
}

void DsMaterial::SetText(Field field, const std::string& text) {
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
    if (enabled) {
        const int row = m_current;
        Notify([row](SheetObserver& o) {
            o.AllRowsChanged();
            o.CurrentRowChanged(row);
        });
    }
}

void DsMaterial::AddObserver(SheetObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DsMaterial::RemoveObserver(SheetObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

} // namespace calc
