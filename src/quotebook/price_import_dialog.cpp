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
    const QString name = QStringLiteral("«%1»").arg(QFileInfo(fileName).fileName());
    file->setText(import.refusal.isEmpty()
                      ? QStringLiteral("Прайс-лист %1: %2, поля через «%3»")
                            .arg(name, import.encoding, QString(QLatin1Char(import.separator)))
                      : QStringLiteral("Прайс-лист %1").arg(name));
    file->setToolTip(fileName);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("PriceImportSummary"));
    m_summary->setWordWrap(true);
    const bool usable = import.refusal.isEmpty() && !import.lines.empty();
    if (!import.refusal.isEmpty())
        m_summary->setText(QStringLiteral("Файл нельзя загрузить: %1.").arg(import.refusal));
    else if (!usable)
        m_summary->setText(QStringLiteral("В файле нет ни одной строки, которую можно использовать."));
    else if (preview.changes.empty())
        m_summary->setText(
            QStringLiteral("Цены не изменятся: в файле те же цены (%1). Не указаны в файле: %2.")
                .arg(preview.unchanged)
                .arg(preview.notInFile));
    else
        m_summary->setText(QStringLiteral("Изменятся цены: %1. Без изменений: %2. Не указаны в файле (цены "
                                          "прежние): %3.")
                               .arg(preview.changes.size())
                               .arg(preview.unchanged)
                               .arg(preview.notInFile));

    m_changes = new QTableWidget(static_cast<int>(preview.changes.size()), ColumnCount, this);
    m_changes->setObjectName(QStringLiteral("PriceChanges"));
    for (int c = 0; c < ColumnCount; ++c)
        m_changes->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kTitles[c])));
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < m_changes->rowCount(); ++row) {
        const prices::PriceChange& change = preview.changes[static_cast<std::size_t>(row)];
        const calc::MaterialRecord& material = calc::MaterialCatalog[change.material];
        m_changes->setItem(row, ColName, Item(Text(material.name)));
        m_changes->setItem(row, ColSize, Item(Text(material.sizeText)));
        m_changes->setItem(row, ColBefore, Item(prices::PricesText(change.before, decimalSeparator)));
        QTableWidgetItem* after = Item(prices::PricesText(change.after, decimalSeparator));
        after->setFont(bold);
        m_changes->setItem(row, ColAfter, after);
    }
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_changes->setTabKeyNavigation(false);
    m_changes->verticalHeader()->hide();
    m_changes->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_changes->setColumnWidth(ColSize, 120);
    m_changes->setColumnWidth(ColBefore, 150);
    m_changes->setColumnWidth(ColAfter, 150);
    m_changes->setVisible(!preview.changes.empty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addWidget(m_summary);
    layout->addWidget(m_changes, 1);

    m_problems = LineList("PriceImportProblems", import.problems, kRed, this);
    QLabel* problemsHeading =
        Heading(QStringLiteral("Строки, которые нельзя использовать (при загрузке пропускаются):"), this);
    layout->addWidget(problemsHeading);
    layout->addWidget(m_problems);
    problemsHeading->setVisible(!import.problems.empty());
    m_problems->setVisible(!import.problems.empty());

    m_notes = LineList("PriceImportNotes", import.notes, kBlack, this);
    QLabel* notesHeading = Heading(QStringLiteral("Замечания:"), this);
    layout->addWidget(notesHeading);
    layout->addWidget(m_notes);
    notesHeading->setVisible(!import.notes.empty());
    m_notes->setVisible(!import.notes.empty());
    if (preview.changes.empty())
        layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("BuApplyPrices"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BuCancelPrices"));
    const bool anything = usable && !preview.changes.empty();
    m_apply->setEnabled(anything);
    QPushButton* defaultButton = anything ? m_apply : cancel;
    defaultButton->setDefault(true);
    defaultButton->setFocus(); // not the list's first cell, which would look chosen
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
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
