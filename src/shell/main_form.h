#pragma once
// The calculation window TMainForm: inputs on the left, the sheet's grid, totals and notes on the right.
// Widgets only: every input is a view of one value of model::MainFormModel, which recalculates. The
// controls carry their names as object names ("EdRoofL", "CbRoofVibro", "SpNumDoors", "ChSeal",
// "GrMain", "StSumma", "StAllWeight", "BuPrint", "BuHelp", "BuClear").

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

#include "model/main_form_model.h"
#include "shell/help_form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
namespace quotes {
class QuoteSession;
}
namespace shell {
class QuoteBook;
class DimensionEdit;
class DoorCounter;
class SelectorBox;
class SheetGrid;
class SheetTableModel;
class PriceDelegate;
} // namespace shell

class TMainForm : public QDialog {
    Q_OBJECT
  public:
    // Builds the window, seeds the sheet and wires the inputs; the stored inputs come back when it is
    // first shown, and the first tick of Timer1 applies them.
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    model::MainFormModel& Model() { return m_model; }
    shell::SheetGrid* Grid() const { return m_grid; }

    // The help window BuHelp keeps open, if any.
    THelpForm* HelpForm() const { return m_helpForm.data(); }

    // --- quotes: the book «Журнал расчетов» (main_form_quotes.cpp) ---
    // The window's quote session: what it shows as a quote, and every command on the book's quotes.
    quotes::QuoteSession& Session() { return *m_session; }
    // The book this window keeps open, if any (one at a time, modeless).
    shell::QuoteBook* QuoteBookWindow() const;
    // Shows the quote `file` once the window has opened (a quote named on the command line).
    void OpenQuoteWhenOpened(const QString& file) { m_quoteToOpen = file; }

  public slots:
    // Every way of closing ends here: the price list is built and the inputs are stored.
    void done(int result) override;
    void BuHelpClick();
    void BuClearClick();
    void BuPrintClick();
    // «Журнал», Ctrl+J and the heading band's menu: opens the quote book, or brings it to the front.
    void BuQuoteBookClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void BuildLayout();
    // The parts of the layout, in the order the widgets are stacked (main_form_layout.cpp).
    QLabel* BuildTitle();
    void BuildPartGroup(QWidget* group, calc::DimensionId length, calc::DimensionId width,
                        const calc::SelectorId (&layers)[3]);
    void BuildDoorGroup(QWidget* group);
    void BuildOptionGroup(QWidget* group);
    void BuildLayerSelectors(QWidget* group, const calc::SelectorId (&layers)[3]);
    void BuildSelector(QWidget* group, calc::SelectorId id, int x, int y, int width);
    void BuildCommandButtons(QWidget* inputSide);
    void BuildGrid(QWidget* resultSide);
    QFrame* BuildTotals(QWidget* resultSide);
    void BuildNotes(QWidget* resultSide);
    void SetTabOrder();
    void WireInputs();
    void Timer1Timer();
    bool FormCloseQuery();
    void RestoreStoredState();
    void RestoreCalculationWorks(const storage::FormStorage& storage);
    void StoreState();
    // The shop's lists of the book's folder taken when the window opens (main_form_quotes.cpp).
    void TakeShopListsOfTheBook();
    // Shows the model's inputs in the widgets without raising their change events.
    void ShowInputs();
    void ShowTotals();
    void FollowSheetRow(int row);
    // Runs a handler; an exception is shown in the application's error box and the window goes on.
    void Guarded(const std::function<void()>& handler);
    void WireQuoteCommands(QWidget* heading, QWidget* totals);
    // The caption: the version caption, and the quote shown ("… — № 2026-002", "*" while changed).
    void ShowQuoteInCaption();
    // The quote that was shown when the window last closed, shown again (quietly skipped when gone).
    void ReopenQuote(const QString& file);

    model::MainFormModel m_model;
    // Everything the window shows, the grid's adapter of the model included. Declared after the model,
    // it is destroyed before it: no widget outlives the model it is bound to.
    QWidget m_content{this};
    std::array<shell::DimensionEdit*, calc::kDimensionCount> m_edits{};
    std::array<shell::SelectorBox*, calc::kSelectorCount> m_selectors{};
    std::array<QCheckBox*, calc::kOptionCount> m_options{};
    shell::DoorCounter* m_doors = nullptr;
    shell::SheetGrid* m_grid = nullptr;
    shell::SheetTableModel* m_table = nullptr;
    shell::PriceDelegate* m_delegate = nullptr;
    QLabel* m_stSumma = nullptr;
    QLabel* m_stAllWeight = nullptr;
    QPushButton* m_buHelp = nullptr;
    QPushButton* m_buClear = nullptr;
    QPushButton* m_buPrint = nullptr;
    QPushButton* m_buQuoteBook = nullptr;
    QTimer m_timer1{this}; // a child, so it can be found by its name
    QPointer<THelpForm> m_helpForm;
    std::unique_ptr<quotes::QuoteSession> m_session;
    QPointer<shell::QuoteBook> m_quoteBook;
    QByteArray m_quoteBookPlacement; // where the book stood when it was last closed
    QString m_captionBase;
    QString m_quoteToOpen;
    QString m_quoteToReopen; // the quote shown when the window last closed
    bool m_restored = false;
    bool m_stored = false;
    bool m_storeAllowed = true;          // false when the stored file could not be opened
    bool m_storeCalculationWorks = true; // false when their stored section could not be read
    bool m_followingSheet = false;
};
