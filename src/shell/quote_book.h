#pragma once
// The quote book «Журнал расчётов»: the quotes kept in the user's documents (folder «Расчёты»), listed
// with number, date, customer, car and total, sortable and filtered; and what a workshop does with
// them from here: a new calculation, saving the one shown, opening one, a PDF of one, deleting one.
// The calculation window that opened the book does the work (TMainForm's quote commands); the book
// shows which quote the window shows and whether it has changed since it was saved.
//
// QuoteDetailsDialog asks for a quote's customer, phone, car, plate or VIN and note when it is saved.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "storage/quote_file.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TMainForm;

namespace shell {

class QuoteBook : public QWidget {
    Q_OBJECT
  public:
    enum Column { ColNumber, ColDate, ColCustomer, ColCar, ColTotal, ColumnCount };

    // A window of its own, closed (and freed) with the calculation window.
    QuoteBook(TMainForm* calculation, const QString& folder);

    QString Folder() const { return m_folder; }
    // The quote file of the selected row; empty without a selection.
    QString SelectedFile() const;
    // Selects the row of `file`, if it is listed.
    void Select(const QString& file);
    QTableView* List() const { return m_list; }
    QLineEdit* Filter() const { return m_filter; }
    QLabel* Status() const { return m_status; }

  public slots:
    // Reads the folder again.
    void Reload();
    // Tells which quote the calculation window shows and whether it has changed.
    void ShowState();

  private:
    void Open();
    void Save();
    void ExportPdf();
    void Delete();
    void UpdateButtons();

    QPointer<TMainForm> m_calculation;
    QString m_folder;
    QLabel* m_status = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableView* m_list = nullptr;
    QStandardItemModel* m_items = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QPushButton* m_buOpen = nullptr;
    QPushButton* m_buPdf = nullptr;
    QPushButton* m_buDelete = nullptr;
};

class QuoteDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `details` (a quote's customer, phone, car, plate and note) for editing.
    QuoteDetailsDialog(const storage::QuoteHeader& details, QWidget* parent = nullptr);
    // The header given, with the fields as edited.
    storage::QuoteHeader Details() const;

  private:
    storage::QuoteHeader m_details;
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_car = nullptr;
    QLineEdit* m_plate = nullptr;
    QPlainTextEdit* m_note = nullptr;
};

} // namespace shell
