#pragma once
// The quote book's list: the entries of the session's index as a table (number, date, customer, car,
// total to pay) for a QTableView, sorted as people expect (numbers by year and count, names in Russian
// order) and filtered by a text found in any of a quote's details, letter case and ё/е aside. The rows
// are the index's entries in their places; the model tells each change of them as rows added, removed
// or changed.

#include <QAbstractTableModel>
#include <QCollator>
#include <QSortFilterProxyModel>

#include "quotes/quote_index.h"

namespace shell {

class QuoteListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ColNumber, ColDate, ColCustomer, ColCar, ColTotal, ColumnCount };
    // The quote file of a row.
    static constexpr int kFileRole = Qt::UserRole + 1;

    // Follows `index`, which outlives the model.
    QuoteListModel(const quotes::QuoteIndex& index, char decimalSeparator, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const quotes::QuoteEntry& Entry(int row) const;
    // The row of `file`; -1 when it is not listed.
    int RowOf(const QString& file) const;
    const quotes::QuoteIndex& Index() const { return m_index; }

  private:
    const quotes::QuoteIndex& m_index;
    QChar m_separator;
};

class QuoteListFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit QuoteListFilter(QObject* parent = nullptr);
    // Shows the quotes found by `text` (all for an empty one).
    void SetText(const QString& text);
    // Takes a QuoteListModel.
    void setSourceModel(QAbstractItemModel* source) override;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const QuoteListModel* List() const;
    // Rows the list gets while its book is being read, or many at once, go to its end unsorted, and
    // the whole list is sorted once the book is read (see setSourceModel).
    void HoldOrderWhileReading(int rows);
    void SortOnceRead();
    QString m_folded;
    bool m_held = false; // rows were put at the end unsorted
    QMetaObject::Connection m_reading[2];
    QCollator m_collator;
};

// The short text the list shows for a quote that cannot be trusted, and the longer one of its tip.
QString ConditionText(const quotes::QuoteEntry& entry);

} // namespace shell
