#include "quotebook/price_import_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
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

const char* const kTitles[] = {"Наименование", "Размер", "Было", "Станет"};

// At most this many lines of a list show at once; the rest scroll.
constexpr int kListLines = 5;

QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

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
    const int lines = std::clamp(static_cast<int>(notes.size()), 1, kListLines);
    list->setFixedHeight(lines * (list->fontMetrics().lineSpacing() + 4) + 2 * list->frameWidth() + 4);
    return list;
}

// The file's name, with its encoding and field separator when it could be read.
QString FileCaption(const QString& fileName, const prices::PriceListImport& import) {
    const QString name = QStringLiteral("«%1»").arg(QFileInfo(fileName).fileName());
    return import.refusal.isEmpty() ? QStringLiteral("Прайс-лист %1: %2, поля через «%3»")
                                          .arg(name, import.encoding, QString(QLatin1Char(import.separator)))
                                    : QStringLiteral("Прайс-лист %1").arg(name);
}

// What the import would do, or why it cannot.
QString SummaryText(const prices::PriceListImport& import, const prices::PriceListPreview& preview) {
    if (!import.refusal.isEmpty())
        return QStringLiteral("Файл нельзя загрузить: %1.").arg(import.refusal);
    if (import.lines.empty())
        return QStringLiteral("В файле нет ни одной строки, которую можно использовать.");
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
QTableWidget* ChangesTable(const prices::PriceListPreview& preview, char decimalSeparator, QWidget* parent) {
    auto* changes =
        new QTableWidget(static_cast<int>(preview.changes.size()), PriceImportDialog::ColumnCount, parent);
    changes->setObjectName(QStringLiteral("PriceChanges"));
    for (int c = 0; c < PriceImportDialog::ColumnCount; ++c)
        changes->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kTitles[c])));
    QFont bold = parent->font();
    bold.setBold(true);
    for (int row = 0; row < changes->rowCount(); ++row) {
        const prices::PriceChange& change = preview.changes[static_cast<std::size_t>(row)];
        const calc::MaterialRecord& material = calc::MaterialCatalog[change.material];
        changes->setItem(row, PriceImportDialog::ColName, Item(Text(material.name)));
        changes->setItem(row, PriceImportDialog::ColSize, Item(Text(material.sizeText)));
        changes->setItem(row, PriceImportDialog::ColBefore,
                         Item(prices::PricesText(change.before, decimalSeparator)));
        QTableWidgetItem* after = Item(prices::PricesText(change.after, decimalSeparator));
        after->setFont(bold);
        changes->setItem(row, PriceImportDialog::ColAfter, after);
    }
    changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    changes->setSelectionMode(QAbstractItemView::SingleSelection);
    changes->setTabKeyNavigation(false);
    changes->verticalHeader()->hide();
    changes->horizontalHeader()->setSectionResizeMode(PriceImportDialog::ColName, QHeaderView::Stretch);
    changes->setColumnWidth(PriceImportDialog::ColSize, 120);
    changes->setColumnWidth(PriceImportDialog::ColBefore, 150);
    changes->setColumnWidth(PriceImportDialog::ColAfter, 150);
    changes->setVisible(!preview.changes.empty());
    return changes;
}

} // namespace

PriceImportDialog::PriceImportDialog(const QString& fileName, const prices::PriceListImport& import,
                                     const prices::PriceListPreview& preview, char decimalSeparator,
                                     QWidget* parent)
    : QDialog(parent) {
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
    file->setText(FileCaption(fileName, import));
    file->setToolTip(fileName);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("PriceImportSummary"));
    m_summary->setWordWrap(true);
    m_summary->setText(SummaryText(import, preview));

    m_changes = ChangesTable(preview, decimalSeparator, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(m_summary);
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
        heading->setVisible(!l.lines.empty());
        (*l.list)->setVisible(!l.lines.empty());
    }
    if (preview.changes.empty())
        layout->addStretch(1);

    const bool usable = import.refusal.isEmpty() && !import.lines.empty();
    layout->addWidget(AnswerButtons(usable && !preview.changes.empty()));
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

std::optional<prices::PriceTable> PriceImportDialog::Ask(QWidget* parent, const QString& fileName,
                                                         const prices::PriceTable& current,
                                                         const prices::PriceListImport& import,
                                                         char decimalSeparator) {
    const prices::PriceListPreview preview = prices::PreviewImport(current, import);
    PriceImportDialog dialog(fileName, import, preview, decimalSeparator, parent);
    if (dialog.exec() != QDialog::Accepted || !import.refusal.isEmpty() || preview.changes.empty())
        return std::nullopt;
    return prices::WithImport(current, import);
}

} // namespace shell
