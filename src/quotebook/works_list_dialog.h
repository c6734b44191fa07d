#pragma once
// «Список работ»: the shop's list of works (prices/work_list.h), from which a quote's works are chosen:
// a name, a unit and a price per unit per line, added, changed, removed and put in order, exported to
// and imported from CSV as the price list is. «ОК» stores the list in the settings file; a settings
// file that cannot be read, or a list the program cannot have written, is said and never written.

#include <QDialog>

#include "prices/work_list.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace shell {

class ShopWorksDialog : public QDialog {
    Q_OBJECT
  public:
    enum Column { ColName, ColUnit, ColPrice, ColumnCount };

    // The user's stored list, prices shown with `decimalSeparator`.
    explicit ShopWorksDialog(char decimalSeparator, QWidget* parent = nullptr);
    ~ShopWorksDialog() override;

    QTableWidget* Table() const { return m_table; }
    // The list as the table shows it; false with the reason in `error` when a price is no price.
    bool Shown(prices::ShopWorks* works, QString* error) const;
    // Shows `works` in the table.
    void Show(const prices::ShopWorks& works);
    // Exports the list shown into `fileName`; imports one from it (every bad line said; the good ones
    // applied when the user agrees). False when nothing was done.
    bool ExportTo(const QString& fileName);
    bool ImportFrom(const QString& fileName);

    void accept() override;

  private:
    void BuildTable();
    // The buttons beside the table, in a column; `add` is «Добавить».
    QVBoxLayout* SideButtons(QPushButton** add);
    // The note shown, with «Добавить» off, while the list is full.
    QLabel* LimitNote(QPushButton* add);
    // Shows the stored list, or says why it cannot be read or written.
    void ReadStoredList();
    void AddRow();
    void Move(int by);
    void SetRow(int row, const prices::ShopWork& work);

    char m_separator;
    bool m_writable = true;
    QTableWidget* m_table = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_ignored = nullptr; // the columns of the file last imported that were not used
    QPushButton* m_ok = nullptr;
};

} // namespace shell
