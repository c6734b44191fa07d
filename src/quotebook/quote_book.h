#pragma once
// The quote book «Журнал расчетов»: the quotes kept in the user's documents (folder «Расчёты»), listed
// with number, date, customer, car and total to pay, sorted and filtered; and what a workshop does with them
// from here: a new calculation, saving the one shown (again, or as a new quote), opening one, a PDF
// of one, deleting one; under the list, the shown quote's works, discount and total to pay
// (works_panel.h). It talks to the calculation window's quote session only, and shows which
// quote the window shows and whether it has changed. The list follows the folder as other copies of
// the program save into it (a folder watch, and a look when the window is activated).
//
// Keys: Enter opens the selected quote, Delete deletes it, Esc closes the book, Ctrl+F finds, Ctrl+S
// and Ctrl+Shift+S save as the calculation window's keys do, Ctrl+Shift+N starts a new calculation like
// the selected quote («Новый по образцу»). The button «Цены» holds the commands on the shop's price
// list (the prices new calculations start from): from the shown calculation, onto the shown quote, to
// and from a CSV file.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QFileSystemWatcher;
class QHBoxLayout;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace quotes {
class QuoteSession;
}

namespace shell {

class QuoteListModel;
class QuoteListFilter;
class QuoteWorksPanel;

class QuoteBook : public QWidget {
    Q_OBJECT
  public:
    // A window of its own, above `calculation` (which owns it and closes it), over `session`, which
    // outlives it. `placement` is where it stood last (saveGeometry()), or empty.
    QuoteBook(quotes::QuoteSession& session, QWidget* calculation, const QByteArray& placement = {});
    ~QuoteBook() override;

    // The quote file of the selected row; empty without a selection.
    QString SelectedFile() const;
    // Selects the row of `file`, if it is listed.
    void Select(const QString& file);
    QTableView* List() const { return m_list; }
    QLineEdit* Filter() const { return m_filter; }
    QLabel* Status() const { return m_status; }
    QMenu* PricesMenu() const { return m_pricesMenu; }
    // The shown quote's works, discount and totals.
    QuoteWorksPanel* Works() const { return m_works; }
    // Where the book stands now, for the next time it opens.
    QByteArray Placement() const;

  signals:
    // The book was closed where it stood: `placement` is for its next opening.
    void closedAt(const QByteArray& placement);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The parts of the window, built in the order the keys move through them.
    QLabel* BuildFilter(); // gives the filter's label
    void BuildList();
    QHBoxLayout* CommandRow();
    void AddShortcuts();
    void LayOut(QLabel* filterLabel, QHBoxLayout* buttons);
    // The list and the status follow the book's folder and the quote shown.
    void FollowTheBook();
    void ShowState();
    void Open();
    void ExportPdf();
    void Send(); // «Отправить...»: the selected quote's estimate
    void EditWorkshopDetails();
    void NewLike();
    void ListMenu(const QPoint& at);
    QPushButton* MakePricesButton();
    void ExportPrices();
    void ImportPrices();
    void Delete(); // the selected quote; its neighbour is selected in its place
    void UpdateButtons();
    void WatchFolder();
    void Placed();

    quotes::QuoteSession& m_session;
    QPointer<QWidget> m_calculation;
    QByteArray m_placement;
    bool m_placed = false;
    QLabel* m_status = nullptr;
    QLabel* m_reading = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableView* m_list = nullptr;
    QuoteListModel* m_items = nullptr;
    QuoteListFilter* m_sorted = nullptr;
    QuoteWorksPanel* m_works = nullptr;
    QPushButton* m_buOpen = nullptr;
    QPushButton* m_buNewLike = nullptr;
    QMenu* m_pricesMenu = nullptr;
    QAction* m_recalculate = nullptr;
    QPushButton* m_buPdf = nullptr;
    QPushButton* m_buSend = nullptr;
    QPushButton* m_buDelete = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_folderChanged; // a burst of changes is looked at once
};

} // namespace shell
