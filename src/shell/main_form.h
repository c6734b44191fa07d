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

#include "model/main_form_model.h"
#include "shell/help_form.h"

class QCheckBox;
class QLabel;
class QPushButton;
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

    // --- quotes: the book «Журнал расчётов» (main_form_quotes.cpp) ---
    // The book's folder: «Расчёты» in the user's documents.
    QString QuoteFolder() const;
    // The book this window keeps open, if any (one at a time, modeless).
    shell::QuoteBook* QuoteBookWindow() const;
    // Each of these asks first, where a changed quote would be left, whether to save it; they tell the
    // user what went wrong, and lose nothing: false when cancelled or failed.
    // «Сохранить», Ctrl+S: asks for the customer and car, then saves the shown calculation as a new
    // quote, or the shown quote again in its file.
    bool SaveQuote();
    // «Новый»: the car's inputs emptied, the prices those new calculations start from.
    bool NewCalculation();
    // «Открыть»: shows the quote `file` as it was saved, with its own prices.
    bool OpenQuote(const QString& file);
    // «PDF…»: the page of the quote `file` as a PDF in `pdfFile`.
    bool ExportQuotePdf(const QString& file, const QString& pdfFile);
    // «Удалить»: the quote `file` to the desktop's trash, after a question.
    bool DeleteQuote(const QString& file);
    // Shows the quote `file` once the window has opened (a quote named on the command line).
    void OpenQuoteWhenOpened(const QString& file) { m_quoteToOpen = file; }

  public slots:
    // Every way of closing ends here: the price list is built and the inputs are stored.
    void done(int result) override;
    void BuHelpClick();
    void BuClearClick();
    void BuPrintClick();
    // Ctrl+J and the heading band's menu: opens the quote book, or brings it to the front.
    void BuQuoteBookClick();

  signals:
    // The shown quote, or whether it has changed, may be other than before.
    void quoteStateChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildLayout();
    void WireInputs();
    void Timer1Timer();
    bool FormCloseQuery();
    void RestoreStoredState();
    void StoreState();
    // Shows the model's inputs in the widgets without raising their change events.
    void ShowInputs();
    void ShowTotals();
    void FollowSheetRow(int row);
    // Runs a handler; an exception is shown in the application's error box and the window goes on.
    void Guarded(const std::function<void()>& handler);
    // Where a changed quote would be left: asks whether to save it; false when the user cancels.
    bool LeaveQuote();
    void WireQuoteCommands(QWidget* heading);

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
    QTimer m_timer1{this}; // a child, so it can be found by its name
    QPointer<THelpForm> m_helpForm;
    QPointer<shell::QuoteBook> m_quoteBook;
    QString m_quoteToOpen;
    bool m_restored = false;
    bool m_stored = false;
    bool m_storeAllowed = true; // false when the stored file could not be opened
    bool m_followingSheet = false;
};
