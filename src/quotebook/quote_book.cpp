/*
 * Shows the quote session's journal as a sortable, filterable table and runs commands on the file
 * of the selected row. The session's index feeds a QuoteListModel, which a QuoteListFilter sorts
 * and filters for the table. The selection's file, read by SelectedFile(), is what each row
 * command acts on and what turns its buttons on or off. The status line and the selection follow
 * the session's and the index's signals. A folder watcher, debounced by a single-shot timer, and
 * every return to the window make the index look at the folder again. The window is placed once,
 * on its first show, from the saved geometry or beside the calculation window.
 */
#include "quotebook/quote_book.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "calc/number_format.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_list.h"
#include "quotebook/quote_send.h"
#include "quotebook/shop_prices.h"
#include "quotebook/works_panel.h"
#include "quotebook/workshop_details_dialog.h"
#include "quotes/quote_session.h"
#include "screen/screen_fit.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/ui_style.h"

namespace shell {

namespace {
// The size the window is given before it is shown; Placed() may then replace it with the saved
// geometry, and the final fit to the screen is left to screen::FitResizableWindow.
constexpr QSize kDesignedSize(800, 640);
// Each directory report restarts the single-shot timer, so a burst of reports within 250 ms of
// each other ends in one refresh of the index.
constexpr int kFolderSettleMs = 250;
} // namespace

// The build order matters: BuildFilter makes m_items and m_sorted, which BuildList sets on the
// table. CommandRow connects to the table's selection model, which exists only after setModel.
// LayOut needs the filter and the button row, and UpdateButtons at the end needs the buttons
// CommandRow kept.
QuoteBook::QuoteBook(quotes::QuoteSession& session, QWidget* calculation, const QByteArray& placement)
    // A dialog's type, so that the desktop keeps the book above the calculation window it belongs to
    // (X window managers are told so only for dialogs), with a window's buttons.
    : QWidget(calculation, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_session(session), m_calculation(calculation), m_placement(placement) {
    setObjectName(QStringLiteral("QuoteBook"));
    // The window is destroyed once closed; closeEvent emits closedAt with the geometry before
    // that, and that geometry can come back as `placement` for the next book.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Журнал расчетов"));
    setFont(typefaces::WindowFont(13));
    resize(kDesignedSize);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("QuoteStatus"));
    m_status->setFont(typefaces::WindowFont(13, true));
    m_status->setTextFormat(Qt::PlainText);
    {
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, kNavy);
        m_status->setPalette(p);
    }
    m_reading = new QLabel(this);
    m_reading->setObjectName(QStringLiteral("QuoteReading"));

    QLabel* filterLabel = BuildFilter();
    BuildList();
    QHBoxLayout* buttons = CommandRow();
    AddShortcuts();
    LayOut(filterLabel, buttons);
    FollowTheBook();

    // Debounces the watcher: WatchFolder's connection only starts this timer, and the refresh runs
    // when it fires.
    m_folderChanged.setSingleShot(true);
    m_folderChanged.setInterval(kFolderSettleMs);
    // A reported change may be a file written in place, which moves no time of the folder.
    connect(&m_folderChanged, &QTimer::timeout, this,
            [this] { m_session.Index().Refresh(quotes::QuoteIndex::Look::Always); });
    // Does nothing while the folder does not exist; the entriesChanged handler calls it again
    // later.
    WatchFolder();
    m_session.Index().Refresh();
    ShowState();
    // Selects the quote the session has open, if the list holds it and the filter shows it.
    if (m_session.Quote())
        Select(m_session.Quote()->file);
    UpdateButtons();
}

QLabel* QuoteBook::BuildFilter() {
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("QuoteFilter"));
    m_filter->setPlaceholderText(
        QStringLiteral("номер, дата, заказчик, автомобиль, телефон, госномер, примечание"));
    m_filter->setClearButtonEnabled(true);
    // The book's eventFilter takes Down and Enter from here into the list.
    m_filter->installEventFilter(this);
    auto* filterLabel = new QLabel(QStringLiteral("&Найти:"), this);
    filterLabel->setBuddy(m_filter);

    m_items = new QuoteListModel(m_session.Index(), m_session.Model().DecimalSeparator(), this);
    m_sorted = new QuoteListFilter(this);
    m_sorted->setSourceModel(m_items);
    // Each keystroke filters the proxy at once; Select() then finds nothing for rows the text
    // hides.
    connect(m_filter, &QLineEdit::textChanged, m_sorted, &QuoteListFilter::SetText);
    return filterLabel;
}

void QuoteBook::BuildList() {
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("QuoteList"));
    m_list->setModel(m_sorted);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(QuoteListModel::ColNumber, Qt::DescendingOrder); // the newest first
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of moving from cell to cell, so focus can go on to the buttons.
    m_list->setTabKeyNavigation(false);
    m_list->verticalHeader()->hide();
    // The customer and car columns share the width that is left over; number, date and total keep
    // fixed widths.
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setSectionResizeMode(QuoteListModel::ColCustomer, QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionResizeMode(QuoteListModel::ColCar, QHeaderView::Stretch);
    m_list->setColumnWidth(QuoteListModel::ColNumber, 110);
    m_list->setColumnWidth(QuoteListModel::ColDate, 90);
    m_list->setColumnWidth(QuoteListModel::ColTotal, 100);
    // The book's eventFilter makes Enter open the selected quote and Delete remove it.
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { Open(); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ListMenu(at); });
}

QHBoxLayout* QuoteBook::CommandRow() {
    // Left to right under the list; those the selection turns on and off are kept.
    const struct {
        QPushButton** keep;
        const char* name;
        QString caption;
        QString tip;
        std::function<void()> action;
    } commands[] = {
        {nullptr, "BuNewQuote", QStringLiteral("Новый"),
         QStringLiteral("Новый расчет: пустой автомобиль, цены для новых расчетов"),
         [this] { StartNewCalculation(m_session, this); }},
        {&m_buNewLike, "BuNewLikeQuote", QStringLiteral("Новый по образцу"),
         QStringLiteral("Новый расчет того же автомобиля: его размеры, материалы и опции, цены для новых "
                        "расчетов, без заказчика (Ctrl+Shift+N)"),
         [this] { NewLike(); }},
        {nullptr, "BuSaveQuote", QStringLiteral("Сохранить"),
         QStringLiteral("Сохранить показанный расчет (Ctrl+S)"), [this] { SaveShownQuote(m_session, this); }},
        {nullptr, "BuSaveQuoteAsNew", QStringLiteral("Сохранить как новый"),
         QStringLiteral("Тот же автомобиль под новым номером, для другого заказчика (Ctrl+Shift+S)"),
         [this] { SaveShownAsNew(m_session, this); }},
        {&m_buOpen, "BuOpenQuote", QStringLiteral("Открыть"), QStringLiteral("Открыть расчет (Enter)"),
         [this] { Open(); }},
        {&m_buPdf, "BuQuotePdf", QStringLiteral("PDF..."), QString(), [this] { ExportPdf(); }},
        {&m_buSend, "BuSendQuote", QStringLiteral("Отправить..."),
         QStringLiteral("Смета в PDF рядом с расчетом - в почтовую программу или в папку"),
         [this] { Send(); }},
        {&m_buDelete, "BuDeleteQuote", QStringLiteral("Удалить"),
         QStringLiteral("Переместить расчет в корзину (Delete)"), [this] { Delete(); }},
    };
    auto* row = new QHBoxLayout;
    for (const auto& command : commands) {
        auto* button = new QPushButton(command.caption, this);
        button->setObjectName(QString::fromLatin1(command.name));
        button->setAutoDefault(false);
        // The PDF command has an empty tip, so it gets no tooltip.
        if (!command.tip.isEmpty())
            button->setToolTip(command.tip);
        connect(button, &QPushButton::clicked, this, command.action);
        if (command.keep != nullptr)
            *command.keep = button;
        row->addWidget(button);
    }
    // Needs the selection model that m_list got when BuildList set its model.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    return row;
}

// The shortcuts belong to this window, so they work from whichever child has focus. Escape goes
// through close(), so closeEvent still reports the placement.
void QuoteBook::AddShortcuts() {
    const struct {
        QKeySequence key;
        std::function<void()> action;
    } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveShownQuote(m_session, this); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveShownAsNew(m_session, this); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { NewLike(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] {
             // Focuses the search and selects its text, so that typing replaces the last search.
             m_filter->setFocus(Qt::ShortcutFocusReason);
             m_filter->selectAll();
         }},
        {QKeySequence(Qt::Key_Escape), [this] { close(); }},
    };
    for (const auto& k : keys) {
        auto* shortcut = new QShortcut(k.key, this);
        connect(shortcut, &QShortcut::activated, this, k.action);
    }
}

void QuoteBook::LayOut(QLabel* filterLabel, QHBoxLayout* buttons) {
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    // The stretch pushes the prices and details buttons to the right end, after the selection
    // commands.
    buttons->addStretch(1);
    buttons->addWidget(MakePricesButton());
    auto* details = new QPushButton(QStringLiteral("Реквизиты..."), this);
    details->setObjectName(QStringLiteral("BuWorkshopDetails"));
    details->setAutoDefault(false);
    details->setToolTip(
        QStringLiteral("Реквизиты мастерской для сметы: название, адрес, ИНН, логотип, подпись"));
    connect(details, &QPushButton::clicked, this, [this] { EditWorkshopDetails(); });
    buttons->addWidget(details);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_reading);
    // The shown quote's works and discount under the list.
    m_works = new QuoteWorksPanel(m_session, this);
    auto* listPart = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listPart);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addLayout(filterRow);
    listLayout->addWidget(m_list, 1);
    listLayout->addLayout(buttons);
    // The list with its filter and buttons is above, the works panel below, sharing height 3 to 2.
    // Neither part can be collapsed to nothing by dragging the handle.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("QuoteBookSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(listPart);
    split->addWidget(m_works);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(statusRow);
    layout->addWidget(split, 1);
}

void QuoteBook::FollowTheBook() {
    // The list changes row by row (another copy saved, a file was read): the selection stays on its
    // quote by itself; the buttons follow a selected quote deleted.
    connect(m_sorted, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateButtons(); });
    // A new or changed entry in the index changes the reading count and the folder state shown in
    // the status.
    connect(&m_session.Index(), &quotes::QuoteIndex::entriesChanged, this, [this] {
        ShowState();
        WatchFolder(); // the folder may exist only now
    });
    connect(&m_session, &quotes::QuoteSession::stateChanged, this, [this] {
        ShowState();
        // After the session opens or saves a quote, the selection moves to it when it is listed.
        if (m_session.Quote())
            Select(m_session.Quote()->file);
    });
    // The total to pay in the status follows the works and the materials.
    connect(&m_session, &quotes::QuoteSession::worksChanged, this, [this] { ShowState(); });
    connect(&m_session, &quotes::QuoteSession::materialsMayHaveChanged, this, [this] { ShowState(); });
}

QuoteBook::~QuoteBook() = default;

void QuoteBook::WatchFolder() {
    const QString folder = m_session.Folder();
    // Only one watcher is ever made; a folder that does not exist yet is watched once a later call
    // finds it.
    if (m_watcher != nullptr || !QFileInfo(folder).isDir())
        return;
    m_watcher = new QFileSystemWatcher(this);
    if (!m_watcher->addPath(folder))
        return; // no watch to be had here: activation still looks at the folder
    // Only restarts the debounce timer; the refresh happens when it fires.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_folderChanged.start(); });
}

// Builds one status line from the session, for example "Открыт расчет <name>: <customer>, <car>
// (изменен, не сохранен); итого к оплате 1234,50". Without an open quote it names a new
// calculation, saying whether it has unsaved work.
void QuoteBook::ShowState() {
    QString text;
    if (!m_session.Quote()) {
        text = m_session.UnsavedWork() ? QStringLiteral("Новый расчет: в журнале не сохранен")
                                       : QStringLiteral("Новый расчет");
    } else {
        const storage::QuoteHeader& h = m_session.Quote()->header;
        text = QStringLiteral("Открыт расчет %1").arg(m_session.QuoteName());
        QStringList who;
        // Blank customer or car parts are dropped, so no stray comma is left; with both blank
        // there is no colon either.
        for (const QString& part : {h.customer.trimmed(), h.car.trimmed()})
            if (!part.isEmpty())
                who << part;
        if (!who.isEmpty())
            text += QStringLiteral(": ") + who.join(QStringLiteral(", "));
        if (m_session.QuoteChanged())
            text += QStringLiteral(" (изменен, не сохранен)");
        if (m_session.Elsewhere())
            text += QStringLiteral("; %1").arg(m_session.Elsewhere()->WhatHappened());
    }
    // The total to pay is shown only when the session has works.
    if (!m_session.Works().Empty()) {
        QString toPay =
            QString::fromStdString(calc::FormatFixed(m_session.Totals().toPay, calc::kSumDecimals));
        // The formatted number uses '.', which is swapped for the model's separator; with a comma
        // separator "1234.50" becomes "1234,50".
        toPay.replace(QLatin1Char('.'), QLatin1Char(m_session.Model().DecimalSeparator()));
        text += QStringLiteral("; итого к оплате %1").arg(toPay);
    }
    m_status->setText(text);
    // The reading label is emptied once no entries remain to be read.
    const int pending = m_session.Index().Pending();
    m_reading->setText(pending > 0 ? QStringLiteral("Читается журнал: осталось %1").arg(pending) : QString());
}

// Reads the file path stored under kFileRole on the number column of the one selected row. An
// empty string means nothing is selected, and each row command checks for that.
QString QuoteBook::SelectedFile() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows(QuoteListModel::ColNumber);
    return rows.isEmpty() ? QString() : rows.first().data(QuoteListModel::kFileRole).toString();
}

// Finds the file's row in the source model and maps it through the proxy. It stops quietly when
// the file is empty, is not in the index or is hidden by the filter.
void QuoteBook::Select(const QString& file) {
    if (file.isEmpty())
        return;
    const int row = m_items->RowOf(file);
    if (row < 0)
        return;
    const QModelIndex index = m_sorted->mapFromSource(m_items->index(row, QuoteListModel::ColNumber));
    if (!index.isValid())
        return; // filtered out
    m_list->selectRow(index.row());
    m_list->scrollTo(index);
}

// Only the row commands are switched; New, Save and Save as new stay enabled.
void QuoteBook::UpdateButtons() {
    const bool any = !SelectedFile().isEmpty();
    m_buOpen->setEnabled(any);
    m_buNewLike->setEnabled(any);
    m_buPdf->setEnabled(any);
    m_buSend->setEnabled(any);
    m_buDelete->setEnabled(any);
}

void QuoteBook::Open() {
    const QString file = SelectedFile();
    if (!file.isEmpty())
        OpenQuoteFile(m_session, file, this);
}

void QuoteBook::NewLike() {
    const QString file = SelectedFile();
    if (!file.isEmpty())
        StartNewCalculationLike(m_session, file, this);
}

// A right click selects the row under the cursor first, so the menu acts on it. A click below the
// rows keeps the current selection, and the menu still opens when there is one.
void QuoteBook::ListMenu(const QPoint& at) {
    const QModelIndex row = m_list->indexAt(at);
    if (row.isValid())
        m_list->selectRow(row.row());
    if (SelectedFile().isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("QuoteMenu"));
    // The keys are shown in the menu as hints; in the list itself eventFilter and AddShortcuts
    // serve them.
    menu.addAction(QStringLiteral("Открыть"), QKeySequence(Qt::Key_Return), this, [this] { Open(); });
    menu.addAction(QStringLiteral("Новый по образцу"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this,
                   [this] { NewLike(); });
    menu.addAction(QStringLiteral("PDF..."), this, [this] { ExportPdf(); });
    menu.addAction(QStringLiteral("Отправить..."), this, [this] { Send(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), this, [this] { Delete(); });
    // Blocks until the menu is closed; the menu lives on the stack and is destroyed on return.
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

QPushButton* QuoteBook::MakePricesButton() {
    auto* button = new QPushButton(QStringLiteral("Цены"), this);
    button->setObjectName(QStringLiteral("BuShopPrices"));
    button->setAutoDefault(false);
    button->setToolTip(
        QStringLiteral("Цены для новых расчетов: из показанного расчета, в файл CSV, из файла"));
    // Parented to the button, so it is deleted with it; setMenu below makes the button open it.
    m_pricesMenu = new QMenu(button);
    m_pricesMenu->setObjectName(QStringLiteral("ShopPricesMenu"));
    m_pricesMenu->setFont(font());
    // Adds an action with an object name and returns it, so that the caller can keep it, as with
    // m_recalculate.
    auto add = [this](const char* name, const QString& text, auto action) {
        QAction* a = m_pricesMenu->addAction(text, this, action);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    add("ActMakeShopPrices", QStringLiteral("Сделать цены этого расчета ценами для новых"),
        [this] { MakeShownPricesShopPrices(m_session, this); });
    m_recalculate = add("ActRecalculateByShopPrices", QStringLiteral("Пересчитать по текущим ценам"),
                        [this] { RecalculateByShopPrices(m_session, this); });
    m_pricesMenu->addSeparator();
    add("ActExportPrices", QStringLiteral("Экспорт цен..."), [this] { ExportPrices(); });
    add("ActImportPrices", QStringLiteral("Импорт цен..."), [this] { ImportPrices(); });
    // Checked anew each time the menu opens, since the session may have opened or closed a quote
    // in between.
    connect(m_pricesMenu, &QMenu::aboutToShow, this, [this] {
        // A new calculation has the shop's prices already; a shown quote may be given them.
        m_recalculate->setEnabled(m_session.Quote().has_value());
    });
    button->setMenu(m_pricesMenu);
    return button;
}

void QuoteBook::ExportPrices() {
    // The export is offered in the journal's folder under a default name.
    const QString suggested = QDir(m_session.Folder()).filePath(QStringLiteral("Цены.csv"));
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт цен"), suggested,
                                     QStringLiteral("Таблицы CSV (*.csv);;Книги Excel (*.xlsx)"));
    if (!file.isEmpty())
        ExportShopPrices(m_session, file);
}

void QuoteBook::ImportPrices() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Импорт цен"), m_session.Folder(),
                                     QStringLiteral("Таблицы (*.csv *.xlsx *.txt);;Все файлы (*)"));
    if (!file.isEmpty())
        ImportShopPrices(m_session, file, this);
}

void QuoteBook::ExportPdf() {
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    // The PDF is offered beside the quote file under its complete base name, so "folder/17.q"
    // suggests "folder/17.pdf".
    const QString suggested =
        QFileInfo(file).absoluteDir().filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
    const QString pdf = QFileDialog::getSaveFileName(this, QStringLiteral("PDF расчета"), suggested,
                                                     QStringLiteral("Документы PDF (*.pdf)"));
    if (!pdf.isEmpty())
        WriteQuotePdf(m_session, file, pdf);
}

void QuoteBook::Send() {
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    RunGuarded([&] {
        // An empty outcome from SendQuote shows nothing.
        if (const std::optional<print::SendOutcome> outcome = SendQuote(m_session, file))
            ShowSendOutcome(*outcome, this);
    });
}

void QuoteBook::EditWorkshopDetails() {
    RunGuarded([&] {
        WorkshopDetailsDialog dialog(m_session.Folder(), this);
        dialog.exec();
    });
}

void QuoteBook::Delete() {
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    // The row is taken before deleting, because the deleted quote's row is gone from the model
    // afterwards.
    const int row = m_list->selectionModel()->selectedRows().value(0).row();
    // Nothing more is done when the deletion did not happen or the file is still listed.
    if (!DeleteQuoteFile(m_session, file, this) || m_items->RowOf(file) >= 0)
        return;
    // Its neighbour is selected in its place: the next quote, or the one before it at the end.
    const int rows = m_sorted->rowCount();
    // When the selection went nowhere by itself, the same row number is selected, clamped to the
    // last row. With 5 rows, deleting row 4 leaves 4 rows, and min(4, 3) selects row 3, the quote
    // before it. Deleting row 2 selects the new row 2, which was the next quote.
    if (rows > 0 && SelectedFile().isEmpty())
        m_list->selectRow(std::min(row, rows - 1));
}

bool QuoteBook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        // From the search into the list: Down (or Enter) goes to the first quote found, selected.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool down =
            key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only unmodified keys are taken, and only when the filter leaves at least one row.
        if (down && key->modifiers() == Qt::NoModifier && m_sorted->rowCount() > 0) {
            // An existing selection on the current row is kept; otherwise the first row is
            // selected.
            if (SelectedFile().isEmpty() ||
                !m_list->selectionModel()->isRowSelected(m_list->currentIndex().row()))
                m_list->selectRow(0);
            m_list->setFocus(Qt::TabFocusReason);
            // Consumed, so that the line edit does not also handle Enter.
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, which is why that modifier is allowed
        // too.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Open();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                Delete();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The bytes of saveGeometry; they come back as `placement` when the next book is made.
QByteArray QuoteBook::Placement() const {
    return saveGeometry();
}

void QuoteBook::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The book is placed on its first show only; later shows keep where the user put it.
    if (!m_placed)
        Placed();
}

// Where the book opens: where it stood last, kept on the screen; the first time beside the calculation
// window where the screen has room, else over the right of its sheet, clear of its inputs and buttons.
void QuoteBook::Placed() {
    m_placed = true;
    screen::StandAbove(this, m_calculation);
    // A saved placement is used when it can be restored; otherwise a place is worked out from the
    // calculation window.
    if (!m_placement.isEmpty() && screen::RestoreResizablePlacement(this, m_placement))
        return;
    QPoint place = pos();
    if (m_calculation) {
        const QRect beside = m_calculation->frameGeometry();
        const QRect available = screen::AvailableAreaFor(beside);
        const QSize frame = frameGeometry().size();
        // Tried in order, and the first whose whole frame fits in the available area wins, else
        // the third. With the calculation frame at left 100, top 100, right 899, bottom 699, and
        // an 800×640 book, "below" at (100, 700) reaches down to 1339 and fails on a 1080-high
        // screen. "To the right" at (900, 100) fits a 1920-wide screen and is taken. The fallback
        // would be (100, 160).
        const QPoint candidates[] = {
            {beside.left(), beside.bottom() + 1},                    // below
            {beside.right() + 1, beside.top()},                      // to the right
            {beside.right() - frame.width() + 1, beside.top() + 60}, // over the sheet's right
        };
        place = candidates[2];
        for (const QPoint& at : candidates)
            if (available.contains(QRect(at, frame))) {
                place = at;
                break;
            }
    }
    screen::FitResizableWindow(this, place);
}

void QuoteBook::closeEvent(QCloseEvent* event) {
    // Emitted before the base close, while the geometry is still that of the visible window.
    emit closedAt(Placement());
    QWidget::closeEvent(event);
}

void QuoteBook::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another copy of the program may have saved into a folder whose changes are not reported (a
    // network share): the book looks again whenever the user comes back to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_session.Index().Refresh();
        // And the quote shown may have been saved or deleted there (the status line says so).
        QTimer::singleShot(0, this, [this] {
            if (isActiveWindow() && QApplication::activeModalWidget() == nullptr)
                LookAtShownQuoteElsewhere(m_session, this);
        });
    }
}

} // namespace shell
