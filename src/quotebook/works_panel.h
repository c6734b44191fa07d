#pragma once
// The works and the discount of the quote the calculation window shows, in the quote book: a table of
// works (chosen from the shop's list or typed, with a quantity, a unit and a price per unit; the line's
// sum beside), the discount in percent on the materials, the works or both, and the totals down to the
// total to pay. Every change goes to the quote session at once (the quote is then changed, as any input
// makes it); the panel follows the session when another quote is shown. A new calculation has works
// and a discount too: they are saved with it, and kept with it when the window closes.

#include <QWidget>

#include "calc/works.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quotes {
class QuoteSession;
}

namespace shell {

class QuoteWorksPanel : public QWidget {
    Q_OBJECT
  public:
    enum Column { ColName, ColQuantity, ColUnit, ColPrice, ColSum, ColumnCount };

    QuoteWorksPanel(quotes::QuoteSession& session, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    QDoubleSpinBox* DiscountPercent() const { return m_percent; }
    QComboBox* DiscountBase() const { return m_base; }
    QLabel* Totals() const { return m_totals; }

    // Adds a work line (at the end) and hands it to the session.
    void AddWork(const calc::WorkLine& line);
    // The works and the discount as the panel shows them.
    calc::QuoteWorks Shown() const;
    // The shop's list of works in its own window.
    void EditShopWorks();

  private:
    void BuildTable();
    // «Добавить работу», «Удалить работу» and «Список работ...», which it gives.
    QPushButton* BuildButtons();
    // The discount's percent and base, and their label, which it gives.
    QLabel* BuildDiscount();
    void Load();
    void Commit();
    void ShowTotals();
    void SetRow(int row, const calc::WorkLine& line);
    void FillAddMenu();
    QString Number(double value, int decimals) const;

    quotes::QuoteSession& m_session;
    char m_separator;
    bool m_loading = false;
    QTableWidget* m_table = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QWidget* m_discount = nullptr; // the discount's label, percent and base
    QDoubleSpinBox* m_percent = nullptr;
    QComboBox* m_base = nullptr;
    QLabel* m_totals = nullptr;
};

// "1 234,50"-free texts of the totals: "Материалы 2270,70 · Работы 9173,22 · Скидка −1144,39 · Итого
// к оплате 10299,53" (works and discount only when there are).
QString TotalsText(const calc::QuoteWorks& works, const calc::QuoteTotals& totals, char decimalSeparator);

} // namespace shell
