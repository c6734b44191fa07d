/*
 * Keeps a table of work lines, a discount percent and base, and a totals label in step with the
 * quote session. Load copies the session's works into the widgets with m_loading raised, so the
 * change signals those writes emit do not echo back. Each user edit instead calls Commit, which
 * reads the widgets through Shown, hands them to the session and rewrites every row from what the
 * session then holds, so the line sums follow. Session signals trigger Load or ShowTotals. The add
 * button's menu is rebuilt each time it opens, from the shop's stored list of works plus a typed
 * work and the list window.
 */
#include "quotebook/works_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "calc/number_format.h"
#include "model/shop_lists.h"
#include "model/shop_works.h"
#include "quotebook/works_list_dialog.h"
#include "quotes/quote_session.h"
#include "widgets/common.h"

namespace shell {

namespace {

// The number a cell holds, apart from the text it shows.
constexpr int kValueRole = Qt::UserRole + 1;

// Quantities and prices are typed in spin boxes: only what a quote may hold can be typed.
class NumberDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // One delegate serves both numeric columns, so the column picks the decimals and the ceiling:
    // calc::kSumDecimals and 0.01 under calc::kMaxWorkPrice for a price, calc::kAmountDecimals and
    // 0.001 under calc::kMaxWorkQuantity for a quantity; the lower bound is 0 for both.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* box = new QDoubleSpinBox(parent);
        box->setObjectName(QStringLiteral("WorkNumberEditor"));
        const bool price = index.column() == QuoteWorksPanel::ColPrice;
        box->setDecimals(price ? calc::kSumDecimals : calc::kAmountDecimals);
        box->setRange(0, price ? calc::kMaxWorkPrice - 0.01 : calc::kMaxWorkQuantity - 0.001);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setFrame(false);
        return box;
    }
    // The editor starts from the number stored under kValueRole, not from the cell's text, which
    // is formatted with the shop's decimal separator.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QDoubleSpinBox*>(editor)->setValue(index.data(kValueRole).toDouble());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = static_cast<QDoubleSpinBox*>(editor);
        // interpretText takes in text still being typed before value() is read, so a number left
        // in the box without pressing Enter is kept.
        box->interpretText();
        // Only the number is written; the setData emits itemChanged, the panel then commits, and
        // SetRow rewrites the shown text from the session's line.
        model->setData(index, box->value(), kValueRole);
    }
};

} // namespace

// Each sum is formatted with calc::kSumDecimals and its '.' replaced by the separator. The
// materials and to-pay parts are always present; works appear only with at least one line, the
// discount only for a positive percent. With no lines, no discount and materials 2270.7, ',' gives
// «Материалы 2270,70 · Итого к оплате …» if kSumDecimals is 2.
QString TotalsText(const calc::QuoteWorks& works, const calc::QuoteTotals& totals, char decimalSeparator) {
    const auto sum = [decimalSeparator](double value) {
        QString text = QString::fromStdString(calc::FormatFixed(value, calc::kSumDecimals));
        return text.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
    };
    QStringList parts{QStringLiteral("Материалы %1").arg(sum(totals.materials))};
    if (!works.lines.empty())
        parts << QStringLiteral("Работы %1").arg(sum(totals.works));
    if (works.discount.percent > 0)
        parts << QStringLiteral("Скидка −%1").arg(sum(totals.discount));
    parts << QStringLiteral("Итого к оплате %1").arg(sum(totals.toPay));
    return parts.join(QStringLiteral(" · "));
}

// The separator is read once from the session's model and used for every number the panel shows;
// the builders create m_add, m_remove, m_percent and m_base, which must exist before they are laid
// out below.
QuoteWorksPanel::QuoteWorksPanel(quotes::QuoteSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_separator(session.Model().DecimalSeparator()) {
    setObjectName(QStringLiteral("QuoteWorks"));
    BuildTable();
    QPushButton* shopWorks = BuildButtons();
    QLabel* discountLabel = BuildDiscount();

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("WorksTotals"));
    m_totals->setTextFormat(Qt::PlainText);
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_discount = new QWidget(this);
    auto* discount = new QHBoxLayout(m_discount);
    discount->setContentsMargins(0, 0, 0, 0);
    // The discount's label, percent and base are reparented into m_discount so the three sit
    // together as one widget in the button row.
    discountLabel->setParent(m_discount);
    m_percent->setParent(m_discount);
    m_base->setParent(m_discount);
    discount->addWidget(discountLabel);
    discount->addWidget(m_percent);
    discount->addWidget(m_base);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(shopWorks);
    buttons->addStretch(1);
    buttons->addWidget(m_discount);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_totals);

    // A newly shown quote, or a change of the session's state, reloads every widget from the
    // session.
    connect(&m_session, &quotes::QuoteSession::shownReplaced, this, [this] { Load(); });
    // A change that came from this panel's Commit leaves the table equal to the session's works,
    // so only the totals are redrawn; a change made elsewhere reloads the table first.
    connect(&m_session, &quotes::QuoteSession::worksChanged, this, [this] {
        if (Shown() != m_session.Works())
            Load();
        ShowTotals();
    });
    connect(&m_session, &quotes::QuoteSession::stateChanged, this, [this] { Load(); });
    // Materials alter the totals but not the table.
    connect(&m_session, &quotes::QuoteSession::materialsMayHaveChanged, this, [this] { ShowTotals(); });
    Load();
}

void QuoteWorksPanel::BuildTable() {
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("WorksTable"));
    // The labels follow the Column enum's order: name, quantity, unit, price, sum.
    m_table->setHorizontalHeaderLabels({QStringLiteral("Работа"), QStringLiteral("Кол-во"),
                                        QStringLiteral("Ед."), QStringLiteral("Цена"),
                                        QStringLiteral("Сумма")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    m_table->setColumnWidth(ColQuantity, 80);
    m_table->setColumnWidth(ColUnit, 60);
    m_table->setColumnWidth(ColPrice, 100);
    m_table->setColumnWidth(ColSum, 100);
    auto* numbers = new NumberDelegate(m_table);
    m_table->setItemDelegateForColumn(ColQuantity, numbers);
    m_table->setItemDelegateForColumn(ColPrice, numbers);
    // Every item edit commits, except those made by Load, Commit and AddWork themselves, which
    // raise m_loading; without the guard their writes would call Commit again from inside Commit.
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            Commit();
    });
}

QPushButton* QuoteWorksPanel::BuildButtons() {
    const auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        // The buttons do not take Enter as default buttons, so Enter pressed in a cell does not
        // click one.
        button->setAutoDefault(false);
        return button;
    };
    m_add = makeButton("BuAddWork", QStringLiteral("Добавить работу"));
    auto* menu = new QMenu(m_add);
    menu->setObjectName(QStringLiteral("AddWorkMenu"));
    m_add->setMenu(menu);
    // The menu is refilled at each opening, so changes to the stored list show without rebuilding
    // the panel.
    connect(menu, &QMenu::aboutToShow, this, [this] { FillAddMenu(); });
    m_remove = makeButton("BuRemoveWork", QStringLiteral("Удалить работу"));
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // With no current row the index is -1 and nothing is removed.
        const int row = m_table->currentRow();
        if (row < 0)
            return;
        m_table->removeRow(row);
        // removeRow emits no itemChanged, so the commit is called here.
        Commit();
    });
    QPushButton* shopWorks = makeButton("BuShopWorks", QStringLiteral("Список работ..."));
    shopWorks->setToolTip(QStringLiteral("Работы мастерской с ценами, из которых выбираются работы расчета"));
    connect(shopWorks, &QPushButton::clicked, this, [this] { EditShopWorks(); });
    return shopWorks;
}

QLabel* QuoteWorksPanel::BuildDiscount() {
    m_percent = new QDoubleSpinBox(this);
    m_percent->setObjectName(QStringLiteral("EdDiscount"));
    m_percent->setRange(0, calc::kMaxDiscountPercent);
    m_percent->setDecimals(2);
    m_percent->setSuffix(QStringLiteral(" %"));
    // valueChanged fires when editing ends or an arrow is used, not on each keystroke, so
    // half-typed percents are not committed.
    m_percent->setKeyboardTracking(false);
    m_base = new QComboBox(this);
    m_base->setObjectName(QStringLiteral("CbDiscountBase"));
    // What the discount is taken off.
    const struct {
        const char* text;
        calc::DiscountBase base;
    } bases[] = {{"на материалы", calc::DiscountBase::Materials},
                 {"на работы", calc::DiscountBase::Works},
                 {"на материалы и работы", calc::DiscountBase::Both}};
    for (const auto& b : bases)
        m_base->addItem(QString::fromUtf8(b.text), static_cast<int>(b.base));
    connect(m_percent, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_loading)
            Commit();
    });
    connect(m_base, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            Commit();
    });
    auto* discountLabel = new QLabel(QStringLiteral("С&кидка:"), this);
    discountLabel->setBuddy(m_percent);
    return discountLabel;
}

// A negative decimals selects general formatting, which places the separator itself; fixed
// formatting writes '.', replaced afterwards. Number(12.5, 2) with ',' gives «12,50».
QString QuoteWorksPanel::Number(double value, int decimals) const {
    QString text = decimals < 0 ? QString::fromStdString(calc::FormatGeneral(value, m_separator))
                                : QString::fromStdString(calc::FormatFixed(value, decimals));
    if (decimals >= 0)
        text.replace(QLatin1Char('.'), QLatin1Char(m_separator));
    return text;
}

// Items are created where missing; each numeric cell holds its number under kValueRole beside its
// formatted text, and callers raise m_loading because each write emits itemChanged.
void QuoteWorksPanel::SetRow(int row, const calc::WorkLine& line) {
    auto item = [this, row](int column) {
        QTableWidgetItem* it = m_table->item(row, column);
        if (it == nullptr) {
            it = new QTableWidgetItem;
            m_table->setItem(row, column, it);
        }
        return it;
    };
    item(ColName)->setText(QString::fromStdString(line.name));
    item(ColUnit)->setText(QString::fromStdString(line.unit));
    item(ColQuantity)->setData(kValueRole, line.quantity);
    item(ColQuantity)->setText(Number(line.quantity, -1));
    item(ColPrice)->setData(kValueRole, line.price);
    item(ColPrice)->setText(Number(line.price, calc::kSumDecimals));
    QTableWidgetItem* sum = item(ColSum);
    // The sum cell is read-only: it is derived by calc::LineSum from quantity and price.
    sum->setFlags(sum->flags() & ~Qt::ItemIsEditable);
    sum->setText(Number(calc::LineSum(line), calc::kSumDecimals));
    for (int column : {ColQuantity, ColPrice, ColSum})
        item(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Name and unit are read trimmed, numbers from kValueRole rather than the shown text; a missing
// item leaves that field at its WorkLine default.
calc::QuoteWorks QuoteWorksPanel::Shown() const {
    calc::QuoteWorks works;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem* it = m_table->item(row, column);
            return it != nullptr ? it : nullptr;
        };
        calc::WorkLine line;
        if (const QTableWidgetItem* it = text(ColName))
            line.name = it->text().trimmed().toStdString();
        if (const QTableWidgetItem* it = text(ColUnit))
            line.unit = it->text().trimmed().toStdString();
        if (const QTableWidgetItem* it = text(ColQuantity))
            line.quantity = it->data(kValueRole).toDouble();
        if (const QTableWidgetItem* it = text(ColPrice))
            line.price = it->data(kValueRole).toDouble();
        works.lines.push_back(std::move(line));
    }
    works.discount.percent = m_percent->value();
    works.discount.base = static_cast<calc::DiscountBase>(m_base->currentData().toInt());
    return works;
}

void QuoteWorksPanel::Load() {
    // The guard spans the row count, every SetRow and both discount widgets, since each emits a
    // signal that would commit a half-loaded table back to the session.
    m_loading = true;
    const calc::QuoteWorks& works = m_session.Works();
    // Shrinking the row count drops the extra rows; growing it adds empty rows that SetRow fills.
    m_table->setRowCount(static_cast<int>(works.lines.size()));
    for (std::size_t i = 0; i < works.lines.size(); ++i)
        SetRow(static_cast<int>(i), works.lines[i]);
    m_percent->setValue(works.discount.percent);
    m_base->setCurrentIndex(m_base->findData(static_cast<int>(works.discount.base)));
    m_loading = false;
    ShowTotals();
}

void QuoteWorksPanel::Commit() {
    const calc::QuoteWorks works = Shown();
    try {
        m_session.SetWorks(works);
    } catch (const std::invalid_argument&) {
        Load(); // never typed: the editors hold only what a quote may; the session's works stand
        return;
    }
    // The line sums follow their quantities and prices.
    m_loading = true;
    // Rows are rewritten from the session's lines by index, so the session must hold one line per
    // table row, in the same order.
    for (int row = 0; row < m_table->rowCount(); ++row)
        SetRow(row, m_session.Works().lines[static_cast<std::size_t>(row)]);
    m_loading = false;
    ShowTotals();
}

void QuoteWorksPanel::ShowTotals() {
    m_totals->setText(TotalsText(m_session.Works(), m_session.Totals(), m_separator));
}

void QuoteWorksPanel::AddWork(const calc::WorkLine& line) {
    // The row is inserted and filled under the guard, so it reaches the session through one Commit
    // only.
    m_loading = true;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    SetRow(row, line);
    m_loading = false;
    Commit();
    // The cursor goes to the new row's quantity once the session has the line.
    m_table->setCurrentCell(row, ColQuantity);
}

void QuoteWorksPanel::FillAddMenu() {
    QMenu* menu = m_add->menu();
    menu->clear();
    prices::ShopWorks works;
    // A storage error leaves the list empty: the menu then offers only a typed work and the list
    // window.
    try {
        storage::FormStorage seat;
        works = model::ShopLists(m_session.Folder(), seat).Works().works;
    } catch (const storage::StorageError&) {
        // The settings file cannot be read: the list window says why; a work is typed meanwhile.
    }
    for (const prices::ShopWork& work : works) {
        QString text = work.name;
        // A work without a price is listed by name alone; a priced work with no unit is shown per
        // «ед.».
        if (work.price)
            text += QStringLiteral(" — %1 за %2")
                        .arg(Number(*work.price, calc::kSumDecimals),
                             work.unit.isEmpty() ? QStringLiteral("ед.") : work.unit);
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, work] {
            // A chosen work enters with quantity 1 and the list price, or 0 without one.
            AddWork({work.name.toStdString(), work.unit.toStdString(), 1, work.price.value_or(0)});
        });
    }
    // The separator is added only when list entries precede it.
    if (!works.empty())
        menu->addSeparator();
    QAction* own = menu->addAction(QStringLiteral("Другая работа (ввести)"));
    own->setObjectName(QStringLiteral("AddOwnWork"));
    connect(own, &QAction::triggered, this, [this] {
        // AddWork puts the line last, so the last row's name cell is the one opened for typing.
        AddWork({"", "шт.", 1, 0});
        m_table->editItem(m_table->item(m_table->rowCount() - 1, ColName));
    });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Список работ...")), &QAction::triggered, this,
            [this] { EditShopWorks(); });
}

// The window is modal and its result is not read; the add menu rereads the stored list when it
// next opens, so changes made there reach it.
void QuoteWorksPanel::EditShopWorks() {
    ShopWorksDialog dialog(m_separator, this);
    dialog.exec();
}

} // namespace shell
