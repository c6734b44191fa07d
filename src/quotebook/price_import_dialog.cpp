/*
 * Shows what loading a price list would change before anything is applied: a caption naming the
 * file, a summary, a table of changed prices, the columns left unused, and lists of skipped and
 * noted lines. When the file's single price column has no known kind, a combo box asks for it, and
 * each choice rebuilds the preview from the import as read and the prices the dialog was given
 * (m_current), replacing m_import. ShowPreview relies on m_apply from AnswerButtons and on
 * m_stretch from the constructor, so it runs only after construction. Ask runs the dialog modally
 * and checks the answered import again before returning a new table.
 */
#include "quotebook/price_import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "typefaces/typefaces.h"
#include "widgets/ui_style.h"

namespace shell {

namespace {

// Headings indexed by PriceImportDialog's column numbers; ChangesTable reads ColumnCount entries
// from here, so the two counts must agree.
const char* const kTitles[] = {"Наименование", "Размер", "Было", "Станет"};

// At most this many lines of a list show at once; the rest scroll.
constexpr int kListLines = 5;

// The flags leave out Qt::ItemIsEditable, so cells can be selected but never edited.
QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Built from pointer and size, so the view need not end in a zero byte.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(typefaces::WindowFont(13, true));
    return label;
}

// A list of the file's lines with their words, as high as its lines up to kListLines.
QListWidget* LineList(const char* name, const std::vector<prices::PriceListNote>& notes, const QColor& colour,
                      QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setWordWrap(true);
    for (const prices::PriceListNote& note : notes) {
        auto* item = new QListWidgetItem(prices::LineText(note), list);
        item->setForeground(colour);
    }
    // At least one line even for an empty list, and never more than kListLines: fifty notes still
    // give five lines, the rest scrolling.
    const int lines = std::clamp(static_cast<int>(notes.size()), 1, kListLines);
    // Each line is the font's spacing plus 4 pixels, then both frames and 4 more: spacing 16,
    // frame 1 and three notes give 3×20 + 2 + 4 = 66 pixels.
    list->setFixedHeight(lines * (list->fontMetrics().lineSpacing() + 4) + 2 * list->frameWidth() + 4);
    return list;
}

// The file's name, with its encoding and field separator when it could be read.
QString FileCaption(const QString& fileName, const prices::PriceListImport& import) {
    const QString name = QStringLiteral("«%1»").arg(QFileInfo(fileName).fileName());
    // A tab has no visible character, so it is named in words; any other separator is shown
    // quoted.
    const QString separator = import.separator == '\t'
                                  ? QStringLiteral("табуляцию")
                                  : QStringLiteral("«%1»").arg(QLatin1Char(import.separator));
    // Cases in order: a refused file shows only its name, a workbook names its chosen sheet, and a
    // text file names its encoding and separator.
    if (!import.refusal.isEmpty())
        return QStringLiteral("Прайс-лист %1").arg(name);
    // import.sheet indexes sheets; value() gives an empty name instead of failing when the index
    // is out of range.
    if (!import.sheets.isEmpty())
        return QStringLiteral("Прайс-лист %1: книга Excel, лист «%2»")
            .arg(name, import.sheets.value(import.sheet));
    return QStringLiteral("Прайс-лист %1: %2, поля через %3").arg(name, import.encoding, separator);
}

// What the import would do, or why it cannot.
QString SummaryText(const prices::PriceListImport& import, const prices::PriceListPreview& preview) {
    // The checks run in order, so a refusal outweighs an empty file, an empty file outweighs the
    // price-kind question, and only then are the preview's counts reported.
    if (!import.refusal.isEmpty())
        return QStringLiteral("Файл нельзя загрузить: %1.").arg(import.refusal);
    if (import.lines.empty())
        return QStringLiteral("В файле нет ни одной строки, которую можно использовать.");
    // Reports lines with prices rather than changes, since no change is shown until a kind is
    // chosen.
    if (import.PriceKindAsked())
        return QStringLiteral("В файле один столбец цен, «%1»: выберите, за что эта цена - за м2 или за "
                              "лист. Строк с ценами: %2.")
            .arg(import.askedPriceColumn)
            .arg(import.lines.size());
    // Both counts are still given, as in "те же цены (12). Не указаны в файле: 3."
    if (preview.changes.empty())
        return QStringLiteral("Цены не изменятся: в файле те же цены (%1). Не указаны в файле: %2.")
            .arg(preview.unchanged)
            .arg(preview.notInFile);
    return QStringLiteral("Изменятся цены: %1. Без изменений: %2. Не указаны в файле (цены "
                          "прежние): %3.")
        .arg(preview.changes.size())
        .arg(preview.unchanged)
        .arg(preview.notInFile);
}

// The changed prices, material by material, the new price in bold; hidden when none changes.
void FillChanges(QTableWidget* changes, const prices::PriceListPreview& preview, char decimalSeparator) {
    // The row count follows each preview, so a later call with fewer changes drops the old rows
    // and an empty preview leaves none.
    changes->setRowCount(static_cast<int>(preview.changes.size()));
    QFont bold = changes->font();
    bold.setBold(true);
    for (int row = 0; row < changes->rowCount(); ++row) {
        const prices::PriceChange& change = preview.changes[static_cast<std::size_t>(row)];
        // change.material indexes the catalogue, which gives the name and size; the prices come
        // from the change itself.
        const calc::MaterialRecord& material = calc::MaterialCatalog[change.material];
        changes->setItem(row, PriceImportDialog::ColName, Item(Text(material.name)));
        changes->setItem(row, PriceImportDialog::ColSize, Item(Text(material.sizeText)));
        changes->setItem(row, PriceImportDialog::ColBefore,
                         Item(prices::PricesText(change.before, decimalSeparator)));
        QTableWidgetItem* after = Item(prices::PricesText(change.after, decimalSeparator));
        after->setFont(bold);
        changes->setItem(row, PriceImportDialog::ColAfter, after);
    }
    // Hidden rather than left empty, and shown again when a later preview brings changes.
    changes->setVisible(!preview.changes.empty());
}

// Built once; ShowPreview refills this same table through FillChanges.
QTableWidget* ChangesTable(const prices::PriceListPreview& preview, char decimalSeparator, QWidget* parent) {
    auto* changes = new QTableWidget(0, PriceImportDialog::ColumnCount, parent);
    changes->setObjectName(QStringLiteral("PriceChanges"));
    for (int c = 0; c < PriceImportDialog::ColumnCount; ++c)
        changes->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kTitles[c])));
    // The constructor sets the dialog's font before building the table, so the table takes that
    // font.
    changes->setFont(parent->font());
    FillChanges(changes, preview, decimalSeparator);
    changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    changes->setSelectionMode(QAbstractItemView::SingleSelection);
    changes->setTabKeyNavigation(false);
    changes->verticalHeader()->hide();
    // The name column takes whatever width the three fixed columns leave.
    changes->horizontalHeader()->setSectionResizeMode(PriceImportDialog::ColName, QHeaderView::Stretch);
    changes->setColumnWidth(PriceImportDialog::ColSize, 120);
    changes->setColumnWidth(PriceImportDialog::ColBefore, 150);
    changes->setColumnWidth(PriceImportDialog::ColAfter, 150);
    return changes;
}

} // namespace

// m_current stays as given so that every price-kind choice is previewed against the same prices;
// m_import starts as the file's import.
PriceImportDialog::PriceImportDialog(const QString& fileName, const prices::PriceListImport& import,
                                     const prices::PriceListPreview& preview, char decimalSeparator,
                                     QWidget* parent, const prices::PriceTable& current)
    : QDialog(parent), m_import(import), m_current(current), m_decimalSeparator(decimalSeparator) {
    setObjectName(QStringLiteral("PriceImport"));
    setWindowTitle(QStringLiteral("Загрузка прайс-листа"));
    setFont(typefaces::WindowFont(13));
    resize(760, 460);

    auto* file = new QLabel(this);
    file->setObjectName(QStringLiteral("PriceImportFile"));
    file->setFont(typefaces::WindowFont(13, true));
    {
        QPalette p = file->palette();
        p.setColor(QPalette::WindowText, kNavy);
        file->setPalette(p);
    }
    // The caption shows only the file name; the tooltip carries the full path.
    file->setText(FileCaption(fileName, import));
    file->setToolTip(fileName);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("PriceImportSummary"));
    m_summary->setWordWrap(true);
    m_summary->setText(SummaryText(import, preview));

    m_changes = ChangesTable(preview, decimalSeparator, this);

    // The columns the import does not use, so that a price column under an unexpected name is seen.
    m_ignored = new QLabel(this);
    m_ignored->setObjectName(QStringLiteral("PriceImportIgnored"));
    m_ignored->setWordWrap(true);
    QStringList ignored;
    for (const QString& column : import.ignoredColumns)
        ignored << QStringLiteral("«%1»").arg(column);
    // The text is set even with no columns; the label is hidden then, and for a refused file too.
    m_ignored->setText(
        QStringLiteral("Не используются столбцы: %1.").arg(ignored.join(QStringLiteral(", "))));
    m_ignored->setVisible(import.refusal.isEmpty() && !ignored.isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(m_summary);
    layout->addWidget(m_ignored);
    // The price-kind row exists only for a file not refused whose single price column still has no
    // kind, so m_priceKind stays null otherwise.
    if (import.refusal.isEmpty() && import.PriceKindAsked()) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Цена в столбце «%1»:").arg(import.askedPriceColumn), this);
        m_priceKind = new QComboBox(this);
        m_priceKind->setObjectName(QStringLiteral("PriceImportKind"));
        // The first entry carries no data: choosing it gives an invalid QVariant, which restores
        // the import as read and leaves the question open.
        m_priceKind->addItem(QStringLiteral("выберите..."));
        m_priceKind->addItem(prices::PriceKindText(prices::PriceKind::PerM2),
                             static_cast<int>(prices::PriceKind::PerM2));
        m_priceKind->addItem(prices::PriceKindText(prices::PriceKind::PerSheet),
                             static_cast<int>(prices::PriceKind::PerSheet));
        label->setBuddy(m_priceKind);
        row->addWidget(label);
        row->addWidget(m_priceKind);
        row->addStretch(1);
        layout->addLayout(row);
        // The import as read is captured by value, so each choice starts from the file's import
        // rather than from an earlier choice.
        connect(m_priceKind, &QComboBox::currentIndexChanged, this, [this, import](int index) {
            const QVariant kind = m_priceKind->itemData(index);
            m_import = kind.isValid()
                           ? prices::WithPriceKind(import, static_cast<prices::PriceKind>(kind.toInt()))
                           : import;
            // Summary, table, stretch and Apply button all follow the new preview.
            ShowPreview(prices::PreviewImport(m_current, m_import));
        });
    }
    // Stretch 1 lets the table take the spare height when it is shown.
    layout->addWidget(m_changes, 1);

    // The lines the import skips and the notes on those it takes, each list under its heading and
    // shown only when it has lines.
    const struct {
        QListWidget** list;
        const char* name;
        const std::vector<prices::PriceListNote>& lines;
        QColor colour;
        QString heading;
    } lists[] = {
        {&m_problems, "PriceImportProblems", import.problems, kRed,
         QStringLiteral("Строки, которые нельзя использовать (при загрузке пропускаются):")},
        {&m_notes, "PriceImportNotes", import.notes, kBlack, QStringLiteral("Замечания:")},
    };
    for (const auto& l : lists) {
        *l.list = LineList(l.name, l.lines, l.colour, this);
        QLabel* heading = Heading(l.heading, this);
        layout->addWidget(heading);
        layout->addWidget(*l.list);
        // An empty list is created and hidden, not skipped, so neither member is ever null after
        // construction.
        heading->setVisible(!l.lines.empty());
        (*l.list)->setVisible(!l.lines.empty());
    }
    // While a kind is asked the table starts empty and hidden; m_stretch takes its room and
    // ShowPreview shows it again whenever a choice brings no change.
    if (m_priceKind != nullptr) {
        // Nothing is shown as a change before the user says what the prices are.
        FillChanges(m_changes, {}, decimalSeparator);
        m_stretch = new QWidget(this);
        layout->addWidget(m_stretch, 1);
    } else if (preview.changes.empty()) {
        // With no question and no changes the table is hidden, and a plain stretch fills the space
        // it would take.
        layout->addStretch(1);
    }

    // Apply starts enabled only for an import that can be applied and would change a price;
    // otherwise Cancel is the default button.
    const bool usable = import.refusal.isEmpty() && !import.lines.empty() && !import.PriceKindAsked();
    layout->addWidget(AnswerButtons(usable && !preview.changes.empty()));
    // A file refused whole has nothing to show but why: the window is no larger than that.
    if (!import.refusal.isEmpty())
        resize(560, sizeHint().height());
}

// Called only from the combo box's handler, which exists only when m_priceKind does, so m_stretch
// and m_apply are both set by then.
void PriceImportDialog::ShowPreview(const prices::PriceListPreview& preview) {
    FillChanges(m_changes, preview, m_decimalSeparator);
    m_stretch->setVisible(preview.changes.empty());
    m_summary->setText(SummaryText(m_import, preview));
    // The placeholder entry keeps the question open, so Apply stays off even when the preview
    // lists changes.
    const bool anything = !m_import.PriceKindAsked() && !preview.changes.empty();
    m_apply->setEnabled(anything);
    m_apply->setDefault(anything);
}

QDialogButtonBox* PriceImportDialog::AnswerButtons(bool anything) {
    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("BuApplyPrices"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BuCancelPrices"));
    m_apply->setEnabled(anything);
    QPushButton* defaultButton = anything ? m_apply : cancel;
    defaultButton->setDefault(true);
    defaultButton->setFocus(); // not the list's first cell, which would look chosen
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

// Returns a table only when the dialog was accepted and the answered import can still be applied
// and changes a price; otherwise nullopt.
std::optional<prices::PriceTable> PriceImportDialog::Ask(QWidget* parent, const QString& fileName,
                                                         const prices::PriceTable& current,
                                                         const prices::PriceListImport& import,
                                                         char decimalSeparator) {
    // The first preview uses the import as read; the dialog recomputes it for each kind chosen.
    const prices::PriceListPreview preview = prices::PreviewImport(current, import);
    PriceImportDialog dialog(fileName, import, preview, decimalSeparator, parent, current);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const prices::PriceListImport& answered = dialog.Import();
    // Checked again instead of relying on the Apply button having been disabled.
    if (!answered.refusal.isEmpty() || answered.PriceKindAsked() ||
        prices::PreviewImport(current, answered).changes.empty())
        return std::nullopt;
    return prices::WithImport(current, answered);
}

} // namespace shell
