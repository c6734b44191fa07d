/*
 * Builds the quote book window and the dialog that asks for a quote's details. The book reads each
 * quote file of its folder into a QStandardItemModel, one row per file. Each cell carries a sort
 * key under kSortRole, and the number cell also carries the file's path under kFileRole. A
 * QSortFilterProxyModel between the items and the table sorts by that key and filters on every
 * column as the filter edit changes. The buttons act on the selected row's file through the
 * calculation window; that window is held by a QPointer and may be gone, so each command checks it
 * first.
 */
#include "shell/quote_book.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "shell/main_form.h"
#include "shell/ui_style.h"
#include "typefaces/typefaces.h"

namespace shell {

namespace {

// Custom roles start past Qt::UserRole, so no role that Qt's views read is overwritten: the file
// role holds the quote's path, and the sort role holds the key the proxy sorts by.
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

// Titles in the order of the Column enum; the constructor reads ColumnCount of them, so the list
// and the enum must stay the same length.
const char* const kTitles[] = {"Номер", "Дата", "Заказчик", "Автомобиль", "Сумма"};

// A read-only cell. Without a sort key it sorts by its lower-cased text, so case does not split
// equal names. Totals pass a double so they sort by value: as text, "900.00" would sort after
// "1200.00".
QStandardItem* Item(const QString& text, const QVariant& sortKey = {}) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortKey.isValid() ? sortKey : QVariant(text.toLower()), kSortRole);
    return item;
}

// A total as the window showed it ("1234.50"), with the user's decimal separator.
QString TotalText(const QString& stored, QChar separator) {
    // Works on a copy, so the stored header keeps its '.'; with ',' as the separator, "1234.50"
    // becomes "1234,50".
    QString text = stored;
    return text.replace(QLatin1Char('.'), separator);
}

} // namespace

QuoteBook::QuoteBook(TMainForm* calculation, const QString& folder)
    : QWidget(calculation, Qt::Window), m_calculation(calculation), m_folder(folder) {
    setObjectName(QStringLiteral("QuoteBook"));
    // Closing the book frees it, so the next opening builds it again and reads the folder afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Журнал расчётов"));
    setFont(typefaces::WindowFont(13));
    resize(760, 440);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("QuoteStatus"));
    m_status->setFont(typefaces::WindowFont(13, true));
    {
        // Only the status label gets the navy text; the rest of the window keeps the palette it
        // inherits.
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, kNavy);
        m_status->setPalette(p);
    }

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("QuoteFilter"));
    m_filter->setPlaceholderText(QStringLiteral("номер, дата, заказчик, автомобиль"));
    m_filter->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("&Найти:"), this);
    filterLabel->setBuddy(m_filter);

    m_items = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c)
        m_items->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kTitles[c]));
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_items);
    m_sorted->setSortRole(kSortRole);
    // With -1, a row passes when any column contains the filter text; setFilterFixedString takes
    // the text literally, not as a pattern.
    m_sorted->setFilterKeyColumn(-1);
    m_sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(m_filter, &QLineEdit::textChanged, m_sorted, &QSortFilterProxyModel::setFilterFixedString);

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("QuoteList"));
    m_list->setModel(m_sorted);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(ColNumber, Qt::DescendingOrder); // the newest first
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited here; a double-click opens the quote instead.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTabKeyNavigation(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(false);
    // Customer and car share whatever width the fixed number, date and total columns leave.
    m_list->horizontalHeader()->setSectionResizeMode(ColCustomer, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(ColCar, QHeaderView::Stretch);
    m_list->setColumnWidth(ColNumber, 90);
    m_list->setColumnWidth(ColDate, 90);
    m_list->setColumnWidth(ColTotal, 100);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { Open(); });

    auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* buNew = makeButton("BuNewQuote", QStringLiteral("Новый"));
    QPushButton* buSave = makeButton("BuSaveQuote", QStringLiteral("Сохранить"));
    m_buOpen = makeButton("BuOpenQuote", QStringLiteral("Открыть"));
    m_buPdf = makeButton("BuQuotePdf", QStringLiteral("PDF..."));
    m_buDelete = makeButton("BuDeleteQuote", QStringLiteral("Удалить"));
    connect(buNew, &QPushButton::clicked, this, [this] {
        if (m_calculation)
            m_calculation->NewCalculation();
    });
    connect(buSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_buOpen, &QPushButton::clicked, this, [this] { Open(); });
    connect(m_buPdf, &QPushButton::clicked, this, [this] { ExportPdf(); });
    connect(m_buDelete, &QPushButton::clicked, this, [this] { Delete(); });
    // Open, PDF and Delete follow the selection: they are enabled only while a row is selected.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {buNew, buSave, m_buOpen, m_buPdf, m_buDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(filterRow);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // Reload fills the list and sets the buttons; ShowState fills the status line.
    Reload();
    ShowState();
}

void QuoteBook::Reload() {
    // The selection is remembered by file path rather than by row, because every row is removed
    // and read again and the sorted order can change.
    const QString selected = SelectedFile();
    m_items->removeRows(0, m_items->rowCount());
    // The totals take the calculation window's decimal separator; once that window is gone they
    // keep '.'.
    const QChar separator =
        m_calculation ? QChar::fromLatin1(m_calculation->Model().DecimalSeparator()) : QLatin1Char('.');
    for (const QString& file : storage::QuoteFiles(m_folder)) {
        QList<QStandardItem*> row;
        try {
            const storage::Quote quote = storage::ReadQuote(file);
            const storage::QuoteHeader& h = quote.header;
            // A quote with no number is listed under its file name without the last suffix, e.g.
            // "q-17.quote" shows as "q-17"; the date sorts by its ISO text, which orders like the
            // date itself.
            row << Item(h.number.isEmpty() ? QFileInfo(file).completeBaseName() : h.number)
                << Item(h.date.toString(QStringLiteral("dd.MM.yyyy")), h.date.toString(Qt::ISODate))
                << Item(h.customer) << Item(h.car)
                << Item(TotalText(h.totalCost, separator), h.totalCost.toDouble());
            // Only the total is right-aligned, so the amounts line up by their last digits.
            row[ColTotal]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } catch (const storage::StorageError& error) {
            // A damaged quote is listed, so that the user sees it and can delete it; it opens with the
            // reason why it cannot.
            row << Item(QFileInfo(file).completeBaseName()) << Item(QString())
                << Item(QStringLiteral("файл поврежден")) << Item(QString()) << Item(QString(), -1.0);
            for (QStandardItem* item : row)
                item->setToolTip(QString::fromUtf8(error.what()));
        }
        // Both branches put the path on the number cell; SelectedFile and Select read it only from
        // that column.
        row[ColNumber]->setData(file, kFileRole);
        m_items->appendRow(row);
    }
    // If the remembered file is no longer listed, nothing is selected, and UpdateButtons then
    // disables the file commands.
    Select(selected);
    UpdateButtons();
}

void QuoteBook::ShowState() {
    if (!m_calculation)
        return;
    // The status text names the quote and, after a colon, its customer and car, each trimmed and
    // left out when empty, joined by a comma; a changed quote gets the note that it is not saved.
    const auto& quote = m_calculation->Model().Quote();
    QString text;
    if (!quote) {
        text = QStringLiteral("Новый расчет: в журнале не сохранен");
    } else {
        const storage::QuoteHeader& h = quote->header;
        // A quote without a number is named by its file name, suffix included.
        text = h.number.isEmpty() ? QStringLiteral("Открыт «%1»").arg(QFileInfo(quote->file).fileName())
                                  : QStringLiteral("Открыт расчет № %1").arg(h.number);
        QStringList who;
        for (const QString& part : {h.customer.trimmed(), h.car.trimmed()})
            if (!part.isEmpty())
                who << part;
        if (!who.isEmpty())
            text += QStringLiteral(": ") + who.join(QStringLiteral(", "));
        if (m_calculation->Model().QuoteChanged())
            text += QStringLiteral(" (изменен, не сохранен)");
    }
    m_status->setText(text);
}

QString QuoteBook::SelectedFile() const {
    // The table allows one selected row at most, so the first row given is the selection; the
    // proxy index still reaches kFileRole through the source item.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows(ColNumber);
    return rows.isEmpty() ? QString() : rows.first().data(kFileRole).toString();
}

void QuoteBook::Select(const QString& file) {
    if (file.isEmpty())
        return;
    // Only rows that the filter lets through are searched, so a hidden row is not selected.
    for (int row = 0; row < m_sorted->rowCount(); ++row) {
        const QModelIndex index = m_sorted->index(row, ColNumber);
        // Comparing QFileInfo objects compares the files' locations rather than the strings, so
        // two spellings of the same path still match.
        if (QFileInfo(index.data(kFileRole).toString()) == QFileInfo(file)) {
            m_list->selectRow(row);
            m_list->scrollTo(index);
            return;
        }
    }
}

void QuoteBook::UpdateButtons() {
    const bool any = !SelectedFile().isEmpty();
    m_buOpen->setEnabled(any);
    m_buPdf->setEnabled(any);
    m_buDelete->setEnabled(any);
}

void QuoteBook::Open() {
    const QString file = SelectedFile();
    if (!file.isEmpty() && m_calculation)
        m_calculation->OpenQuote(file);
}

void QuoteBook::Save() {
    // Nothing changes when the window is gone or SaveQuote reports that nothing was saved.
    if (!m_calculation || !m_calculation->SaveQuote())
        return;
    Reload();
    // After saving, the saved quote's file is selected; it can be a file that was not listed
    // before.
    if (m_calculation->Model().Quote())
        Select(m_calculation->Model().Quote()->file);
}

void QuoteBook::ExportPdf() {
    const QString file = SelectedFile();
    if (file.isEmpty() || !m_calculation)
        return;
    // The PDF is offered beside the quote under the same base name, e.g. ".../q-17.quote" gives
    // ".../q-17.pdf".
    const QString suggested =
        QFileInfo(file).absoluteDir().filePath(QFileInfo(file).completeBaseName() + ".pdf");
    const QString pdf = QFileDialog::getSaveFileName(this, QStringLiteral("PDF расчета"), suggested,
                                                     QStringLiteral("Документы PDF (*.pdf)"));
    // The dialog returns an empty name when it is cancelled, and then nothing is exported.
    if (!pdf.isEmpty())
        m_calculation->ExportQuotePdf(file, pdf);
}

void QuoteBook::Delete() {
    const QString file = SelectedFile();
    if (file.isEmpty() || !m_calculation)
        return;
    // The list is read again only when the window reports the quote deleted.
    if (m_calculation->DeleteQuote(file))
        Reload();
}

// ---------------------------------------------------------------- QuoteDetailsDialog

QuoteDetailsDialog::QuoteDetailsDialog(const storage::QuoteHeader& details, QWidget* parent)
    : QDialog(parent), m_details(details) {
    setObjectName(QStringLiteral("QuoteDetails"));
    // The title carries the quote's number when it has one.
    setWindowTitle(details.number.isEmpty() ? QStringLiteral("Сохранить расчет")
                                            : QStringLiteral("Сохранить расчет № %1").arg(details.number));
    setFont(typefaces::WindowFont(13));
    auto makeEdit = [this](const char* name, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(320);
        return edit;
    };
    m_customer = makeEdit("EdCustomer", details.customer);
    m_phone = makeEdit("EdPhone", details.phone);
    m_car = makeEdit("EdCar", details.car);
    m_plate = makeEdit("EdPlate", details.plate);
    m_note = new QPlainTextEdit(details.note, this);
    m_note->setObjectName(QStringLiteral("EdNote"));
    // Tab moves to the buttons instead of typing a tab character into the note.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(72);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Заказчик:"), m_customer);
    form->addRow(QStringLiteral("&Телефон:"), m_phone);
    form->addRow(QStringLiteral("&Автомобиль:"), m_car);
    form->addRow(QStringLiteral("&Госномер или VIN:"), m_plate);
    form->addRow(QStringLiteral("&Примечание:"), m_note);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Enter in any of the line edits presses Save.
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_customer->setFocus();
}

// Starts from the header given, so the fields the dialog does not show pass through unchanged; the
// edited fields are trimmed of surrounding blanks.
storage::QuoteHeader QuoteDetailsDialog::Details() const {
    storage::QuoteHeader details = m_details;
    details.customer = m_customer->text().trimmed();
    details.phone = m_phone->text().trimmed();
    details.car = m_car->text().trimmed();
    details.plate = m_plate->text().trimmed();
    details.note = m_note->toPlainText().trimmed();
    return details;
}

} // namespace shell
