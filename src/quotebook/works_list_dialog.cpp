/*
 * Edits the workshop's list of works, each a name, a unit and an optional price per unit, in a
 * table, and stores the list with the quote book when OK is pressed. The constructor builds the
 * table, the side buttons and the notes, then reads the stored list; a list that is damaged or
 * cannot be read clears m_writable, which disables OK and keeps accept from storing. Export,
 * import and saving all take the rows through Shown, which checks them and turns them back into
 * ShopWorks. The limit note follows the table's row count through its model's signals.
 */
#include "quotebook/works_list_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

#include "calc/number_format.h"
#include "calc/works.h"
#include "model/price_list_file.h"
#include "model/shop_lists.h"
#include "model/shop_works.h"
#include "storage/quote_file.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/ui_style.h"

namespace shell {

ShopWorksDialog::ShopWorksDialog(char decimalSeparator, QWidget* parent)
    : QDialog(parent), m_separator(decimalSeparator) {
    setObjectName(QStringLiteral("ShopWorksDialog"));
    setWindowTitle(QStringLiteral("Список работ"));
    resize(560, 420);

    auto* intro = new QLabel(QStringLiteral("Работы мастерской: из них выбираются работы расчета. Цена - за "
                                            "единицу; без цены работа добавляется с ценой 0."),
                             this);
    intro->setWordWrap(true);
    // m_problem is red and stays hidden unless ReadStoredList finds the stored list damaged or
    // unreadable.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ShopWorksProblem"));
    m_problem->setWordWrap(true);
    {
        QPalette p = m_problem->palette();
        p.setColor(QPalette::WindowText, kRed);
        m_problem->setPalette(p);
    }
    m_problem->hide();

    // BuildTable must run before LimitNote, which connects to m_table's model.
    BuildTable();
    QPushButton* add = nullptr;
    QVBoxLayout* side = SideButtons(&add);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that ReadStoredList, called at the end, can disable it.
    m_ok = box->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("ОК"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // accepted goes to the overridden accept, which checks and stores the list before closing.
    connect(box, &QDialogButtonBox::accepted, this, &ShopWorksDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ShopWorksDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_table, 1);
    middle->addLayout(side);
    QLabel* limitNote = LimitNote(add);
    m_ignored = new QLabel(this);
    m_ignored->setObjectName(QStringLiteral("ShopWorksIgnored"));
    m_ignored->setWordWrap(true);
    m_ignored->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_problem);
    layout->addWidget(limitNote);
    layout->addWidget(m_ignored);
    layout->addLayout(middle, 1);
    layout->addWidget(box);

    // Read last: it uses m_problem, m_ok and the table built above.
    ReadStoredList();
}

void ShopWorksDialog::BuildTable() {
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("ShopWorksTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Работа"), QStringLiteral("Ед."), QStringLiteral("Цена за единицу")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves the focus out of the table instead of from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_table->setColumnWidth(ColUnit, 70);
    m_table->setColumnWidth(ColPrice, 130);
}

QVBoxLayout* ShopWorksDialog::SideButtons(QPushButton** add) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The list's own commands, then, below a gap, the file's.
    const struct {
        const char* name;
        QString caption;
        std::function<void()> action;
    } commands[] = {
        {"BuAddShopWork", QStringLiteral("Добавить"), [this] { AddRow(); }},
        {"BuRemoveShopWork", QStringLiteral("Удалить"),
         [this] {
             // With no current row (-1) nothing is removed.
             if (m_table->currentRow() >= 0)
                 m_table->removeRow(m_table->currentRow());
         }},
        {"BuShopWorkUp", QStringLiteral("Выше"), [this] { Move(-1); }},
        {"BuShopWorkDown", QStringLiteral("Ниже"), [this] { Move(1); }},
        {"BuExportShopWorks", QStringLiteral("Экспорт CSV..."),
         [this, documents] {
             // Suggests a file in the user's documents folder; a cancelled dialog gives an empty
             // name, and nothing is written.
             const QString file = QFileDialog::getSaveFileName(
                 this, QStringLiteral("Экспорт списка работ"), documents + QStringLiteral("/работы.csv"),
                 QStringLiteral("CSV (*.csv);;Книги Excel (*.xlsx)"));
             if (!file.isEmpty())
                 ExportTo(file);
         }},
        {"BuImportShopWorks", QStringLiteral("Импорт CSV..."),
         [this, documents] {
             const QString file =
                 QFileDialog::getOpenFileName(this, QStringLiteral("Импорт списка работ"), documents,
                                              QStringLiteral("Таблицы (*.csv *.xlsx *.txt);;Все файлы (*)"));
             if (!file.isEmpty())
                 ImportFrom(file);
         }},
    };
    // The first four commands work on the list; a stretch before the fifth pushes the file
    // commands to the bottom.
    constexpr std::size_t kListCommands = 4;
    auto* side = new QVBoxLayout;
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        auto* button = new QPushButton(commands[i].caption, this);
        button->setObjectName(QString::fromLatin1(commands[i].name));
        // A side button with the focus does not become the button that Enter presses.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, commands[i].action);
        if (i == kListCommands)
            side->addStretch(1);
        side->addWidget(button);
        // The «Добавить» button is handed back for LimitNote to switch off at the limit.
        if (i == 0)
            *add = button;
    }
    return side;
}

void ShopWorksDialog::AddRow() {
    const int row = m_table->rowCount();
    // A full list gets no new row, the same limit that LimitNote shows.
    if (row >= prices::kMaxShopWorks)
        return;
    m_table->insertRow(row);
    SetRow(row, {});
    m_table->setCurrentCell(row, ColName);
    // Opens the new row's name cell for typing at once.
    m_table->editItem(m_table->item(row, ColName));
}

QLabel* ShopWorksDialog::LimitNote(QPushButton* add) {
    // A list holds at most prices::kMaxShopWorks works (a longer one would be read as damaged): at the
    // limit «Добавить» is off and a note says why.
    auto* limitNote = new QLabel(QStringLiteral("В списке %1 работ - больше в нем не бывает. Чтобы добавить "
                                                "работу, удалите ненужную.")
                                     .arg(prices::kMaxShopWorks),
                                 this);
    limitNote->setObjectName(QStringLiteral("ShopWorksLimit"));
    limitNote->setWordWrap(true);
    limitNote->hide();
    // Runs after each insert, removal or reset of the table's rows: with the limit at N, the row
    // that makes N disables «Добавить» and shows the note, and removing one row undoes both.
    const auto showLimit = [this, add, limitNote] {
        const bool full = m_table->rowCount() >= prices::kMaxShopWorks;
        add->setEnabled(!full);
        limitNote->setVisible(full);
    };
    connect(m_table->model(), &QAbstractItemModel::rowsInserted, this, showLimit);
    connect(m_table->model(), &QAbstractItemModel::rowsRemoved, this, showLimit);
    connect(m_table->model(), &QAbstractItemModel::modelReset, this, showLimit);
    return limitNote;
}

void ShopWorksDialog::ReadStoredList() {
    try {
        // The lists are opened from the quote book's folder, with a FormStorage made here.
        storage::FormStorage seat;
        const model::ShopLists lists(storage::QuoteBookFolder(), seat);
        const prices::StoredShopWorks read = lists.Works();
        // A damaged list still fills the table with what was read, but m_writable goes false, so
        // it is never written back.
        if (!read.damage.isEmpty()) {
            m_writable = false;
            // %4 comes first in the text but is the last argument: it names the kind of file, the
            // book's prices-and-works file or the settings file.
            m_problem->setText(QStringLiteral("Список работ в файле %4 %1 поврежден (%2); он не будет "
                                              "перезаписан. Исправьте или удалите раздел [%3] этого файла.")
                                   .arg(lists.FileName(), read.damage,
                                        QString::fromLatin1(prices::kShopWorksSection),
                                        lists.InBook() ? QStringLiteral("цен и работ мастерской")
                                                       : QStringLiteral("настроек")));
        }
        Show(read.works);
    } catch (const storage::StorageError& error) {
        m_writable = false;
        m_problem->setText(
            QStringLiteral("%1.\nСписок работ не будет записан.").arg(QString::fromUtf8(error.what())));
    }
    // OK is disabled here, and accept returns early on the same flag, so Enter cannot save either.
    if (!m_writable) {
        m_problem->show();
        m_ok->setEnabled(false);
    }
}

void ShopWorksDialog::SetRow(int row, const prices::ShopWork& work) {
    // With no price the cell is empty; a price is written with the dialog's decimal separator.
    const QString price =
        work.price ? QString::fromStdString(calc::FormatGeneral(*work.price, m_separator)) : QString();
    m_table->setItem(row, ColName, new QTableWidgetItem(work.name));
    m_table->setItem(row, ColUnit, new QTableWidgetItem(work.unit));
    auto* priceItem = new QTableWidgetItem(price);
    priceItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setItem(row, ColPrice, priceItem);
}

ShopWorksDialog::~ShopWorksDialog() {
    // The table's model is reset while the dialog's widgets are taken down: the limit is not shown on
    // a dialog being destroyed.
    disconnect(m_table->model(), nullptr, this, nullptr);
}

void ShopWorksDialog::Show(const prices::ShopWorks& works) {
    // setRowCount drops the rows beyond the count and adds empty ones, which SetRow then fills;
    // these row changes update the limit note.
    m_table->setRowCount(static_cast<int>(works.size()));
    for (std::size_t i = 0; i < works.size(); ++i)
        SetRow(static_cast<int>(i), works[i]);
}

bool ShopWorksDialog::Shown(prices::ShopWorks* works, QString* error) const {
    // Cleared first, so after a failed check works holds only the rows before the bad one.
    works->clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem* it = m_table->item(row, column);
            // A cell never given an item reads as empty; simplified trims the text and collapses
            // inner whitespace, so "  a   b " becomes "a b".
            return it != nullptr ? it->text().simplified() : QString();
        };
        prices::ShopWork work{text(ColName), text(ColUnit), std::nullopt};
        const QString price = text(ColPrice);
        if (work.name.isEmpty() && work.unit.isEmpty() && price.isEmpty())
            continue; // a line added and left empty
        // A unit or a price without a name is refused, naming the row counted from 1.
        if (work.name.isEmpty()) {
            *error = QStringLiteral("Строка %1: не указана работа.").arg(row + 1);
            return false;
        }
        const std::optional<prices::Cell> cell = prices::ReadCell(price);
        // A cell that does not read, or a value the works check rejects, refuses the row; a cell
        // without a value passes, and the work is kept without a price.
        if (!cell || (cell->value && !calc::IsAcceptableWorkPrice(*cell->value))) {
            *error =
                QStringLiteral("Строка %1 («%2»): цена «%3» - не цена.").arg(row + 1).arg(work.name, price);
            return false;
        }
        work.price = cell->value;
        works->push_back(std::move(work));
    }
    return true;
}

void ShopWorksDialog::Move(int by) {
    const int row = m_table->currentRow();
    const int to = row + by;
    // Nothing moves up from the first row or down from the last: row 0 with by -1 gives to -1.
    if (row < 0 || to < 0 || to >= m_table->rowCount())
        return;
    for (int column = 0; column < ColumnCount; ++column) {
        // Both items are taken out before either is set back, since setItem on a cell that still
        // held one would replace and delete it.
        QTableWidgetItem* a = m_table->takeItem(row, column);
        QTableWidgetItem* b = m_table->takeItem(to, column);
        m_table->setItem(row, column, b);
        m_table->setItem(to, column, a);
    }
    // The current cell follows the moved work and keeps its column.
    m_table->setCurrentCell(to, m_table->currentColumn());
}

bool ShopWorksDialog::ExportTo(const QString& fileName) {
    prices::ShopWorks works;
    QString error;
    // An invalid row stops the export with its own message, just as a failed write does.
    if (!Shown(&works, &error) || !model::WriteShopWorksFile(fileName, works, m_separator, &error)) {
        ShowError(QStringLiteral("Список работ не экспортирован.\n%1").arg(error));
        return false;
    }
    return true;
}

bool ShopWorksDialog::ImportFrom(const QString& fileName) {
    QString error;
    const std::optional<QByteArray> bytes = model::ReadPriceListFile(fileName, &error);
    if (!bytes) {
        ShowError(QStringLiteral("Список работ не импортирован: %1").arg(error));
        return false;
    }
    const prices::ShopWorksImport import = prices::ReadShopWorksCsv(*bytes);
    // A refusal rejects the whole file; problems only drop single lines.
    if (!import.refusal.isEmpty()) {
        ShowError(QStringLiteral("Список работ не импортирован: %1: %2").arg(fileName, import.refusal));
        return false;
    }
    prices::ShopWorks works;
    // The table must pass the check too, since the import is merged with what it shows.
    if (!Shown(&works, &error)) {
        ShowError(QStringLiteral("Список работ не импортирован.\n%1").arg(error));
        return false;
    }
    // The lines whose new works would not fit into the list are named with the others.
    std::vector<prices::PriceListNote> problems = import.problems;
    const std::vector<prices::PriceListNote> beyond = prices::LinesBeyondTheLimit(works, import);
    problems.insert(problems.end(), beyond.begin(), beyond.end());
    // stable_sort by line number keeps the notes of one line in the order gathered: the file's own
    // problems before those about the limit.
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const prices::PriceListNote& a, const prices::PriceListNote& b) { return a.line < b.line; });
    if (!problems.empty()) {
        QStringList lines;
        for (const prices::PriceListNote& note : problems)
            lines << prices::LineText(note);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Импорт списка работ"),
                        QStringLiteral("Эти строки файла %1 не используются:\n%2")
                            .arg(fileName, lines.join(QLatin1Char('\n'))),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("ShopWorksImportProblems"));
        // When every imported line is beyond the limit, nothing is left to apply and only Cancel
        // is offered.
        QPushButton* apply =
            import.lines.size() == beyond.size()
                ? nullptr
                : box.addButton(QStringLiteral("Применить остальные"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.exec();
        // Cancel, or closing the box, leaves the table as it was.
        if (apply == nullptr || box.clickedButton() != apply)
            return false;
    }
    // The table's works merged with the import replace the shown rows; nothing is stored until OK.
    Show(prices::WithImport(works, import));
    QStringList ignored;
    for (const QString& column : import.ignoredColumns)
        ignored << QStringLiteral("«%1»").arg(column);
    m_ignored->setText(QStringLiteral("Из файла %1 не используются столбцы: %2.")
                           .arg(QFileInfo(fileName).fileName(), ignored.join(QStringLiteral(", "))));
    // The note shows only when some column was ignored.
    m_ignored->setVisible(!ignored.isEmpty());
    return true;
}

void ShopWorksDialog::accept() {
    // A list that was not read cleanly is never overwritten, even if accept is reached while OK is
    // disabled.
    if (!m_writable)
        return;
    prices::ShopWorks works;
    QString error;
    if (!Shown(&works, &error)) {
        ShowError(QStringLiteral("Список работ не сохранен.\n%1").arg(error));
        return;
    }
    try {
        storage::FormStorage seat;
        model::ShopLists(storage::QuoteBookFolder(), seat).StoreWorks(works);
    } catch (const storage::StorageError& e) {
        ShowError(QStringLiteral("Список работ не сохранен.\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // The dialog closes only after the list is stored; after a failure it stays open with the
    // edits.
    QDialog::accept();
}

} // namespace shell
