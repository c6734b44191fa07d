#pragma once
// The preview of a price list import, a window of the quote book's family: what the import changes,
// material by material (the old price and the new one), the lines of the file it cannot use and why,
// and what it keeps. Nothing is applied here: the caller applies the prices only when the user agrees
// («Применить»); cancelling, Esc or closing the window applies nothing.
//
// The caller reads the file (model::ReadPriceListFile, prices::ReadPriceListCsv); Ask() shows the
// preview against the prices new calculations start from and gives the prices after the import when
// the user agreed.

#include <QDialog>
#include <QString>

#include <optional>

#include "prices/price_list_csv.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace shell {

class PriceImportDialog : public QDialog {
    Q_OBJECT
  public:
    enum Column { ColName, ColSize, ColBefore, ColAfter, ColumnCount };

    // `fileName` is named in the window; prices are shown with `decimalSeparator`. A file whose one
    // price column says neither per m2 nor per sheet is asked about (PriceKind()); the answer shows
    // its changes against `current`, and nothing can be applied before it.
    PriceImportDialog(const QString& fileName, const prices::PriceListImport& import,
                      const prices::PriceListPreview& preview, char decimalSeparator,
                      QWidget* parent = nullptr, const prices::PriceTable& current = {});

    // The import as the user answered about its price column.
    const prices::PriceListImport& Import() const { return m_import; }

    // Shows the preview of `import` over `current` modally; the prices after the import when the user
    // agreed, nothing otherwise (cancelled, or nothing to apply).
    static std::optional<prices::PriceTable> Ask(QWidget* parent, const QString& fileName,
                                                 const prices::PriceTable& current,
                                                 const prices::PriceListImport& import,
                                                 char decimalSeparator);

    QLabel* Summary() const { return m_summary; }
    QTableWidget* Changes() const { return m_changes; }
    QListWidget* Problems() const { return m_problems; }
    QListWidget* Notes() const { return m_notes; }
    QPushButton* ApplyButton() const { return m_apply; }
    // The choice of the unknown price column's kind («за м2», «за лист»); null when the file says.
    QComboBox* PriceKind() const { return m_priceKind; }
    // «Не используются столбцы: …»; hidden when every column is used.
    QLabel* IgnoredColumns() const { return m_ignored; }

  private:
    // «Применить» and «Отмена»; the default is «Применить» when there is `anything` to apply.
    QDialogButtonBox* AnswerButtons(bool anything);
    // Shows `preview` of the import as it now stands.
    void ShowPreview(const prices::PriceListPreview& preview);

    prices::PriceListImport m_import;
    prices::PriceTable m_current;
    char m_decimalSeparator = ',';
    QComboBox* m_priceKind = nullptr;
    QLabel* m_ignored = nullptr;
    QWidget* m_stretch = nullptr; // takes the table's room while it is hidden

    QLabel* m_summary = nullptr;
    QTableWidget* m_changes = nullptr;
    QListWidget* m_problems = nullptr;
    QListWidget* m_notes = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace shell
