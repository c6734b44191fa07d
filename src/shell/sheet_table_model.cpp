/*
 * Presents the calculation's material sheet as a seven-column Qt table model: name and size as
 * text, and the amounts, prices and sum as numbers written with the user's decimal separator. It
 * observes the sheet from the constructor until the destructor, and turns the sheet's notices into
 * Qt signals for one changed row, all rows changed and a moved current row. m_announced keeps a
 * copy of each row as it was last announced, so a recalculation signals only the cells whose shown
 * value differs. Only the two price columns are editable, and an edit reaches the model through
 * RunGuarded.
 */
#include "shell/sheet_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "calc/number_format.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/ui_style.h"

namespace shell {

namespace {
// The three tables are indexed by column number in the order of the model's columns; FieldOf and
// ColumnWidth index them directly, so they expect a column from 0 to 6.
constexpr calc::Field kFields[] = {calc::Field::Name,    calc::Field::Size,   calc::Field::AmountS,
                                   calc::Field::AmountN, calc::Field::PriceS, calc::Field::PriceN,
                                   calc::Field::Summa};
constexpr int kWidths[] = {162, 85, 57, 54, 74, 79, 88};
const char* const kTitles[] = {"НАИМЕНОВАНИЕ", "Размер",       "Кол. м2", "Кол. лист",
                               "ЦЕНА за м2",   "ЦЕНА за лист", "СУММА"};

// Whether the two rows show the same in `column`.
bool SameCell(const calc::SheetRow& a, const calc::SheetRow& b, int column) {
    // Name and size compare as text; every other column compares its field's optional number, so
    // an empty value equals only another empty value.
    if (column == SheetTableModel::ColName)
        return a.Name == b.Name;
    if (column == SheetTableModel::ColSize)
        return a.Size == b.Size;
    return a.Number(kFields[column]) == b.Number(kFields[column]);
}
} // namespace

SheetTableModel::SheetTableModel(model::MainFormModel& model, char decimalSeparator, QObject* parent)
    : QAbstractTableModel(parent), m_model(model), m_separator(decimalSeparator),
      m_cellFont(typefaces::WindowFont(11)), m_nameFont(typefaces::WindowFont(11, true)),
      m_strongTitleFont(typefaces::WindowFont(13, true)), m_indicatorFont(typefaces::WindowFont(8)) {
    m_model.Sheet().AddObserver(this);
    // The current row is taken at once, so the indicator is right before the sheet's first notice.
    m_currentRow = m_model.Sheet().RecNo();
    // Every row is copied as the grid will first show it, so the first AllRowsChanged compares
    // against what is on screen.
    for (int row = 0; row < rowCount(); ++row)
        m_announced.push_back(RowAt(row));
}

SheetTableModel::~SheetTableModel() {
    m_model.Sheet().RemoveObserver(this);
}

calc::Field SheetTableModel::FieldOf(int column) {
    return kFields[column];
}

int SheetTableModel::ColumnWidth(int column) {
    return kWidths[column];
}

int SheetTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_model.State().Sheet.RecordCount();
}

int SheetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const calc::SheetRow& SheetTableModel::RowAt(int row) const {
    const calc::DsMaterial& ds = m_model.State().Sheet;
    // The row being edited is read from its edit buffer, so a typed price shows before it is
    // posted.
    if (row == ds.RecNo() && ds.GetState() == calc::DsMaterial::State::Edit)
        return ds.CurrentBuffer(); // the row being edited shows what was typed
    return ds.Row(row);
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const calc::SheetRow& row = RowAt(index.row());
        if (column == ColName)
            return QString::fromStdString(row.Name);
        if (column == ColSize)
            return QString::fromStdString(row.Size);
        // A field with no value shows as empty text, not as zero.
        const auto& value = row.Number(FieldOf(column));
        return value ? QString::fromStdString(calc::FormatGeneral(*value, m_separator)) : QString();
    }
    case Qt::FontRole:
        return column == ColName ? m_nameFont : m_cellFont;
    case Qt::BackgroundRole:
        if (column == ColName || column == ColSumma)
            return QBrush(shell::kLightCyan);
        // Cells other than name and sum follow the application palette, so they change when the
        // palette changes.
        return QBrush(QGuiApplication::palette().color(QPalette::Base));
    case Qt::ForegroundRole:
        return QBrush(
            QGuiApplication::palette().color(column == ColAmountN ? QPalette::WindowText : QPalette::Text));
    case Qt::TextAlignmentRole:
        if (column == ColName || column == ColSize)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The row indicator: a marker on the current row.
        if (role == Qt::DisplayRole)
            return section == m_currentRow ? QStringLiteral("▶") : QString();
        if (role == Qt::FontRole)
            return m_indicatorFont;
        return {};
    }
    // Sections outside the seven columns have no title.
    if (section < 0 || section >= ColumnCount)
        return {};
    const bool strong = section == ColName || section == ColSumma;
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(kTitles[section]);
    case Qt::FontRole:
        return strong ? m_strongTitleFont : m_cellFont;
    case Qt::ForegroundRole:
        return QBrush(strong ? shell::kNavy : shell::kBlue);
    default:
        return {};
    }
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColPriceS || index.column() == ColPriceN)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edit-role writes into the price columns get through; anything else is refused without
    // touching the model.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    std::optional<double> price;
    if (value.isValid() && !value.isNull())
        price = value.toDouble();
    // The grid calls in from Qt's event loop: a refusal is shown and goes no further.
    bool edited = false;
    shell::RunGuarded([&] {
        m_model.EditPrice(index.row(), FieldOf(index.column()), price);
        // This runs only after EditPrice returns, so an edit that RunGuarded stops makes setData
        // return false.
        edited = true;
    });
    // The row is announced either way, so after a refusal the grid shows the price the model kept.
    AnnounceRow(index.row());
    return edited;
}

void SheetTableModel::AnnounceRow(int row) {
    // at() needs the row to be in the snapshot, which the constructor and AllRowsChanged size to
    // the row count.
    m_announced.at(static_cast<std::size_t>(row)) = RowAt(row);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SheetTableModel::RowChanged(int row) {
    // The row is announced before sheetChanged, so listeners of sheetChanged find the grid already
    // told.
    AnnounceRow(row);
    emit sheetChanged();
}

void SheetTableModel::AllRowsChanged() {
    // A recalculation writes every row, and most keep their values. Told of a range of cells, the grid
    // would repaint all of it; told of one cell at a time, it repaints those.
    m_announced.resize(static_cast<std::size_t>(rowCount()));
    // Rows added by the resize start as default rows, so each of their cells that differs from a
    // default row is announced.
    for (int row = 0; row < rowCount(); ++row) {
        const calc::SheetRow& now = RowAt(row);
        calc::SheetRow& announced = m_announced[static_cast<std::size_t>(row)];
        if (now == announced)
            continue;
        for (int column = 0; column < ColumnCount; ++column)
            if (!SameCell(now, announced, column))
                emit dataChanged(index(row, column), index(row, column));
        // The snapshot takes the new row only after its cells are announced, so the next
        // recalculation compares against it.
        announced = now;
    }
    emit sheetChanged();
}

void SheetTableModel::CurrentRowChanged(int row) {
    // The old and the new indicator rows are repainted; -1 on either side stands for no row and is
    // skipped. currentRowMoved is sent even when the row stays the same.
    const int old = m_currentRow;
    m_currentRow = row;
    if (old != row) {
        if (old >= 0)
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit currentRowMoved(row);
}

} // namespace shell
