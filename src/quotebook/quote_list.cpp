#include "quotebook/quote_list.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>

namespace shell {

namespace {

const char* const kTitles[] = {"Номер", "Дата", "Заказчик", "Автомобиль", "Сумма"};
const QColor kProblem(0xB0, 0x00, 0x00);

QString NumberShown(const quotes::QuoteEntry& e) {
    return e.Number().isEmpty() ? QFileInfo(e.file).completeBaseName() : e.Number().toString();
}

// What the customer pays: the total to pay of a quote with works or a discount, the materials' total
// of a quote of materials alone (which is all it charges).
QStringView TotalToPay(const quotes::QuoteEntry& e) {
    return e.TotalToPay().isEmpty() ? e.TotalCost() : e.TotalToPay();
}

// A sum as the list shows it, with the window's decimal separator.
QString SumText(QStringView sum, QChar separator) {
    return sum.toString().replace(QLatin1Char('.'), separator);
}

} // namespace

QString ConditionText(const quotes::QuoteEntry& entry) {
    using Condition = quotes::QuoteEntry::Condition;
    switch (entry.condition) {
    case Condition::Good:
        return {};
    case Condition::Damaged:
        return QStringLiteral("расчет поврежден");
    case Condition::Newer:
        return QStringLiteral("создан более новой версией программы");
    case Condition::Unreadable:
        return QStringLiteral("нет доступа к файлу");
    case Condition::TotalsDiffer:
        return QStringLiteral("изменен вне программы или поврежден");
    }
    return {};
}

QuoteListModel::QuoteListModel(const quotes::QuoteIndex& index, char decimalSeparator, QObject* parent)
    : QAbstractTableModel(parent), m_index(index), m_separator(QLatin1Char(decimalSeparator)) {
    // Row by row, never a reset: the view keeps its selection, its current row and where it is
    // scrolled to while other seats save and delete quotes (the sorting proxy keeps its order).
    connect(&m_index, &quotes::QuoteIndex::entriesAboutToBeAdded, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&m_index, &quotes::QuoteIndex::entriesAdded, this, [this] { endInsertRows(); });
    connect(&m_index, &quotes::QuoteIndex::entriesAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&m_index, &quotes::QuoteIndex::entriesRemoved, this, [this] { endRemoveRows(); });
    connect(&m_index, &quotes::QuoteIndex::entryChanged, this,
            [this](int at) { emit dataChanged(this->index(at, 0), this->index(at, ColumnCount - 1)); });
}

int QuoteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_index.Entries().size());
}

int QuoteListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const quotes::QuoteEntry& QuoteListModel::Entry(int row) const {
    return m_index.Entries()[static_cast<std::size_t>(row)];
}

int QuoteListModel::RowOf(const QString& file) const {
    const quotes::QuoteEntry* entry = m_index.Find(file);
    return entry == nullptr ? -1 : static_cast<int>(entry - m_index.Entries().data());
}

QVariant QuoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const quotes::QuoteEntry& e = Entry(index.row());
    const bool headerRead = e.condition == quotes::QuoteEntry::Condition::Good ||
                            e.condition == quotes::QuoteEntry::Condition::TotalsDiffer;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColNumber:
            return NumberShown(e);
        case ColDate:
            return e.Date().toString(QStringLiteral("dd.MM.yyyy"));
        case ColCustomer:
            return headerRead ? e.Customer().toString() : ConditionText(e);
        case ColCar:
            return e.Car().toString();
        case ColTotal:
            return SumText(TotalToPay(e), m_separator);
        }
        return {};
    case Qt::ToolTipRole: {
        QStringList tip;
        if (!e.Trusted())
            tip << ConditionText(e) + QStringLiteral(": ") + e.Problem().toString();
        if (e.duplicateNumber)
            tip << QStringLiteral("Номер %1 есть и у другого расчета в этой папке.").arg(e.Number());
        if (headerRead) {
            for (const auto& [label, text] : {std::pair{QStringLiteral("Телефон"), e.Phone()},
                                              std::pair{QStringLiteral("Госномер или VIN"), e.Plate()},
                                              std::pair{QStringLiteral("Примечание"), e.Note()}})
                if (!text.isEmpty())
                    tip << label + QStringLiteral(": ") + text.toString();
        }
        if (headerRead && index.column() == ColTotal && !e.TotalToPay().isEmpty()) {
            // The sum listed is the total to pay; what it is made of, as the quote recorded it.
            for (const auto& [label, text] : {std::pair{QStringLiteral("Материалы"), e.TotalCost()},
                                              std::pair{QStringLiteral("Работы"), e.TotalWorks()},
                                              std::pair{QStringLiteral("Скидка"), e.TotalDiscount()},
                                              std::pair{QStringLiteral("Итого к оплате"), e.TotalToPay()}})
                tip << label + QStringLiteral(": ") + SumText(text, m_separator);
        }
        tip << QFileInfo(e.file).fileName();
        return tip.join(QLatin1Char('\n'));
    }
    case Qt::ForegroundRole:
        if (!e.Trusted() || e.duplicateNumber)
            return kProblem;
        return {};
    case Qt::DecorationRole:
        if (index.column() == ColNumber && (!e.Trusted() || e.duplicateNumber))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColTotal)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case kFileRole:
        return e.file;
    }
    return {};
}

QVariant QuoteListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(kTitles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QuoteListFilter::QuoteListFilter(QObject* parent)
    : QSortFilterProxyModel(parent), m_collator(QLocale(QLocale::Russian, QLocale::Russia)) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

const QuoteListModel* QuoteListFilter::List() const {
    return static_cast<const QuoteListModel*>(sourceModel());
}

// A sorting proxy puts each row it gets where it belongs, telling the view of every run of rows it
// puts in one place, and each such run costs a pass over all its rows: the batches of a first reading
// of thousands of quotes land all over the list, and their runs made the opening grow with the square
// of the quotes. Rows that come while the book is read, or a batch of many, are put at the end as they
// come (one run), and the list is sorted once when the reading is over; it keeps its selection.
constexpr int kManyRows = 32;

void QuoteListFilter::setSourceModel(QAbstractItemModel* source) {
    auto* list = qobject_cast<QuoteListModel*>(source);
    Q_ASSERT(list != nullptr);
    for (const QMetaObject::Connection& connection : m_reading)
        disconnect(connection);
    // Before the proxy's own handling of the same signal, which this connection precedes.
    m_reading[0] =
        connect(list, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) { HoldOrderWhileReading(last - first + 1); });
    QSortFilterProxyModel::setSourceModel(source);
    m_reading[1] =
        connect(&list->Index(), &quotes::QuoteIndex::entriesChanged, this, [this] { SortOnceRead(); });
}

void QuoteListFilter::HoldOrderWhileReading(int rows) {
    if (!dynamicSortFilter() || (rows < kManyRows && !List()->Index().Reading()))
        return;
    m_held = true;
    setDynamicSortFilter(false); // rows inserted meanwhile go to the end
}

void QuoteListFilter::SortOnceRead() {
    if (!m_held || List()->Index().Reading())
        return;
    m_held = false;
    setDynamicSortFilter(true); // sorts the whole list, keeping the selection
    if (!m_folded.isEmpty())
        invalidateRowsFilter(); // rows changed meanwhile are looked at again too
}

void QuoteListFilter::SetText(const QString& text) {
    const QString folded = quotes::SearchFolded(text.trimmed());
    if (folded == m_folded)
        return;
    m_folded = folded;
    invalidateRowsFilter();
}

bool QuoteListFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return quotes::Matches(List()->Entry(sourceRow), m_folded);
}

bool QuoteListFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const quotes::QuoteEntry& a = List()->Entry(left.row());
    const quotes::QuoteEntry& b = List()->Entry(right.row());
    const auto byName = [&](QStringView x, QStringView y) {
        const int order = m_collator.compare(x, y);
        return order != 0 ? order < 0 : a.file < b.file;
    };
    switch (left.column()) {
    case QuoteListModel::ColNumber: {
        // Numbered quotes by year and count; the others (settings files) after them, by name.
        if (a.NumberKey() != b.NumberKey())
            return a.NumberKey() < b.NumberKey();
        return byName(QFileInfo(a.file).fileName(), QFileInfo(b.file).fileName());
    }
    case QuoteListModel::ColDate:
        if (a.Date() != b.Date())
            return a.Date() < b.Date();
        return a.NumberKey() < b.NumberKey();
    case QuoteListModel::ColCustomer:
        return byName(left.data().toString(), right.data().toString());
    case QuoteListModel::ColCar:
        return byName(a.Car(), b.Car());
    case QuoteListModel::ColTotal: {
        const double ta = TotalToPay(a).toDouble();
        const double tb = TotalToPay(b).toDouble();
        if (ta != tb)
            return ta < tb;
        return a.NumberKey() < b.NumberKey();
    }
    }
    return false;
}

} // namespace shell
