// main_form_timing: two figures of the calculation window, headless (offscreen), in one process.
//
// Opening: from construction to the first recalculation done and painted, against a baseline window
// that holds the same widgets and nothing else. The two are opened alternately over N runs after a
// warm-up; the medians and their ratio are printed (target: at most 1.3).
//
// Keystroke: one digit typed into a dimension edit of a filled window (EdRoofL, with the roof's
// materials chosen and prices given), from the key press sent through the application to the grid's
// repaint after the recalculation. Digits and Backspace alternate so the text stays within the edit's
// five places; the median and the 90th percentile over K digits are printed (target: under 2 ms).
//
// The baseline follows the window: it is copied from the real window's widget tree, walked once at the
// start (class, geometry, font, palette, texts, the grid's cells and titles), and built from Qt's own
// classes with the same settings: QLabel, QFrame, QGroupBox, QLineEdit with the same input mask, a
// QComboBox with a read-only field (as the selectors are built: given a field, no completer), QSpinBox,
// QCheckBox, QPushButton with the same icons, and a QTableView over a QStandardItemModel holding the
// grid's cells with their fonts and colours. None of the window's own classes, logic or model is in
// it. A widget class the copy does not know ends the harness with a message.
//
// The processor time the GUI thread spent is printed beside each wall-clock median: on a machine busy
// with other work it is the steadier figure.
//
// The window's first recalculation runs on the one-shot 100 ms tick of Timer1. That wait is idle time
// by design, so the measured figure fires the tick at once; the run with the real wait is reported too.
//
//   main_form_timing [--runs N] [--keystrokes K] [--inventory]
//   --inventory prints the copied widget tree and ends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/main_form.h"
#include "storage/form_storage.h"
#include "support/sheet_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
    double wall = 0; // ms
    double cpu = 0;  // ms of the GUI thread
};

// The value at `fraction` (0.5: the median) of the sorted values.
double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
    return Percentile(values, 0.5);
}

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "main_form_timing: %s\n", qPrintable(message));
    std::exit(1);
}

// Fires Timer1's tick at once instead of waiting its 100 ms.
void FireOpeningTick(TMainForm* window) {
    auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
    if (timer == nullptr)
        Fail(QStringLiteral("the calculation window has no Timer1"));
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// ---------------------------------------------------------------- the baseline: the same widgets

// The cells and titles of the grid, with the roles a view reads to paint them.
struct TableCopy {
    static constexpr int kRoles[] = {Qt::DisplayRole, Qt::FontRole, Qt::BackgroundRole, Qt::ForegroundRole,
                                     Qt::TextAlignmentRole};
    int rows = 0;
    int columns = 0;
    std::vector<std::map<int, QVariant>> cells; // row by row
    std::vector<Qt::ItemFlags> flags;
    std::vector<std::map<int, QVariant>> columnTitles;
    std::vector<std::map<int, QVariant>> rowTitles;
    std::vector<int> columnWidths;
    QFrame::Shape frameShape = QFrame::StyledPanel;
    QAbstractItemView::SelectionMode selectionMode = QAbstractItemView::ExtendedSelection;
    QAbstractItemView::SelectionBehavior selectionBehavior = QAbstractItemView::SelectItems;
    QAbstractItemView::EditTriggers editTriggers;
    bool tabKeyNavigation = false;
    bool wordWrap = true;
    Qt::TextElideMode elideMode = Qt::ElideRight;
    QHeaderView::ResizeMode columnResizeMode = QHeaderView::Interactive;
    QHeaderView::ResizeMode rowResizeMode = QHeaderView::Interactive;
    bool highlightColumnTitles = true;
    std::optional<int> columnTitleHeight; // fixed
    std::optional<int> rowTitleWidth;     // fixed
    int rowHeight = 0;
    int minimumRowHeight = 0;
    Qt::Alignment columnTitleAlignment;
    Qt::Alignment rowTitleAlignment;
    int currentRow = -1;
    int currentColumn = -1;
};

// One widget of the window as the baseline builds it from Qt's own class of that kind.
struct WidgetCopy {
    enum class Kind { Plain, Frame, Label, Group, LineEdit, Selector, SpinBox, CheckBox, Button, Table };
    Kind kind = Kind::Plain;
    QString qtClass; // the Qt class the copy is made of
    QRect geometry;
    bool hidden = false;
    bool autoFillBackground = false;
    std::optional<QFont> font;       // where the window sets one of its own
    std::optional<QPalette> palette; // where the window sets one of its own
    QString text;                    // label, group title, field, check box, button caption
    // QFrame and QLabel
    QFrame::Shape frameShape = QFrame::NoFrame;
    QFrame::Shadow frameShadow = QFrame::Plain;
    int lineWidth = 1;
    Qt::Alignment alignment;
    bool wordWrap = false;
    int indent = -1;
    // QLineEdit
    QString inputMask;
    int maxLength = 32767;
    bool readOnly = false;
    // QComboBox
    QStringList items;
    int currentIndex = -1;
    int maxVisibleItems = 10;
    // QSpinBox
    int minimum = 0;
    int maximum = 99;
    int value = 0;
    // QCheckBox, QPushButton
    bool checked = false;
    QIcon icon;
    QSize iconSize;
    bool autoDefault = false;
    std::shared_ptr<TableCopy> table;
    bool focused = false;
    std::vector<WidgetCopy> children;
};

// The window itself: a dialog with the same flags, caption, icon, size and font.
struct WindowCopy {
    Qt::WindowFlags flags;
    QString title;
    QIcon icon;
    QPoint position;
    QSize size;
    QFont font;
    std::vector<WidgetCopy> children;
};

std::map<QString, int> g_inventoryCount; // Qt class -> widgets copied

std::shared_ptr<TableCopy> CopyTable(const QTableView* view) {
    auto copy = std::make_shared<TableCopy>();
    const QAbstractItemModel* model = view->model();
    copy->rows = model->rowCount();
    copy->columns = model->columnCount();
    for (int r = 0; r < copy->rows; ++r) {
        for (int c = 0; c < copy->columns; ++c) {
            const QModelIndex index = model->index(r, c);
            std::map<int, QVariant> cell;
            for (int role : TableCopy::kRoles)
                if (const QVariant value = model->data(index, role); value.isValid())
                    cell[role] = value;
            copy->cells.push_back(cell);
            copy->flags.push_back(model->flags(index));
        }
    }
    auto titles = [model](int count, Qt::Orientation orientation) {
        std::vector<std::map<int, QVariant>> result;
        for (int s = 0; s < count; ++s) {
            std::map<int, QVariant> title;
            for (int role : TableCopy::kRoles)
                if (const QVariant value = model->headerData(s, orientation, role); value.isValid())
                    title[role] = value;
            result.push_back(title);
        }
        return result;
    };
    copy->columnTitles = titles(copy->columns, Qt::Horizontal);
    copy->rowTitles = titles(copy->rows, Qt::Vertical);
    for (int c = 0; c < copy->columns; ++c)
        copy->columnWidths.push_back(view->columnWidth(c));
    copy->frameShape = view->frameShape();
    copy->selectionMode = view->selectionMode();
    copy->selectionBehavior = view->selectionBehavior();
    copy->editTriggers = view->editTriggers();
    copy->tabKeyNavigation = view->tabKeyNavigation();
    copy->wordWrap = view->wordWrap();
    copy->elideMode = view->textElideMode();
    const QHeaderView* columns = view->horizontalHeader();
    const QHeaderView* rows = view->verticalHeader();
    if (copy->columns > 0)
        copy->columnResizeMode = columns->sectionResizeMode(0);
    if (copy->rows > 0)
        copy->rowResizeMode = rows->sectionResizeMode(0);
    copy->highlightColumnTitles = columns->highlightSections();
    if (columns->minimumHeight() == columns->maximumHeight())
        copy->columnTitleHeight = columns->minimumHeight();
    if (rows->minimumWidth() == rows->maximumWidth())
        copy->rowTitleWidth = rows->minimumWidth();
    copy->rowHeight = rows->defaultSectionSize();
    copy->minimumRowHeight = rows->minimumSectionSize();
    copy->columnTitleAlignment = columns->defaultAlignment();
    copy->rowTitleAlignment = rows->defaultAlignment();
    copy->currentRow = view->currentIndex().row();
    copy->currentColumn = view->currentIndex().column();
    return copy;
}

std::vector<WidgetCopy> CopyChildren(const QWidget* parent);

WidgetCopy CopyWidget(const QWidget* widget) {
    WidgetCopy copy;
    copy.geometry = widget->geometry();
    copy.hidden = widget->isHidden();
    copy.autoFillBackground = widget->autoFillBackground();
    if (widget->testAttribute(Qt::WA_SetFont))
        copy.font = widget->font();
    if (widget->testAttribute(Qt::WA_SetPalette))
        copy.palette = widget->palette();
    copy.focused = widget->hasFocus();
    bool children = false; // whether the copy holds copies of the widget's children
    if (auto* view = qobject_cast<const QTableView*>(widget)) {
        copy.kind = WidgetCopy::Kind::Table;
        copy.qtClass = QStringLiteral("QTableView");
        copy.table = CopyTable(view);
    } else if (auto* box = qobject_cast<const QComboBox*>(widget)) {
        copy.kind = WidgetCopy::Kind::Selector;
        copy.qtClass = QStringLiteral("QComboBox");
        if (box->lineEdit() == nullptr || !box->lineEdit()->isReadOnly() || box->completer() != nullptr)
            Fail(QStringLiteral("%1: the copy knows selectors with a read-only field and no completer")
                     .arg(widget->objectName()));
        for (int i = 0; i < box->count(); ++i)
            copy.items << box->itemText(i);
        copy.currentIndex = box->currentIndex();
        copy.text = box->currentText();
        copy.maxVisibleItems = box->maxVisibleItems();
    } else if (auto* counter = qobject_cast<const QSpinBox*>(widget)) {
        copy.kind = WidgetCopy::Kind::SpinBox;
        copy.qtClass = QStringLiteral("QSpinBox");
        copy.minimum = counter->minimum();
        copy.maximum = counter->maximum();
        copy.value = counter->value();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        copy.kind = WidgetCopy::Kind::LineEdit;
        copy.qtClass = QStringLiteral("QLineEdit");
        copy.inputMask = edit->inputMask();
        copy.maxLength = edit->maxLength();
        copy.text = edit->text();
        copy.readOnly = edit->isReadOnly();
    } else if (auto* check = qobject_cast<const QCheckBox*>(widget)) {
        copy.kind = WidgetCopy::Kind::CheckBox;
        copy.qtClass = QStringLiteral("QCheckBox");
        copy.text = check->text();
        copy.checked = check->isChecked();
    } else if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        copy.kind = WidgetCopy::Kind::Button;
        copy.qtClass = QStringLiteral("QPushButton");
        copy.text = button->text();
        copy.icon = button->icon();
        copy.iconSize = button->iconSize();
        copy.autoDefault = button->autoDefault();
    } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        copy.kind = WidgetCopy::Kind::Group;
        copy.qtClass = QStringLiteral("QGroupBox");
        copy.text = group->title();
        children = true;
    } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
        copy.kind = WidgetCopy::Kind::Label;
        copy.qtClass = QStringLiteral("QLabel");
        copy.text = label->text();
        copy.frameShape = label->frameShape();
        copy.frameShadow = label->frameShadow();
        copy.lineWidth = label->lineWidth();
        copy.alignment = label->alignment();
        copy.wordWrap = label->wordWrap();
        copy.indent = label->indent();
        children = true;
    } else if (auto* frame = qobject_cast<const QFrame*>(widget);
               frame != nullptr && std::strcmp(widget->metaObject()->className(), "QFrame") == 0) {
        copy.kind = WidgetCopy::Kind::Frame;
        copy.qtClass = QStringLiteral("QFrame");
        copy.frameShape = frame->frameShape();
        copy.frameShadow = frame->frameShadow();
        copy.lineWidth = frame->lineWidth();
        children = true;
    } else if (std::strcmp(widget->metaObject()->className(), "QWidget") == 0) {
        copy.kind = WidgetCopy::Kind::Plain;
        copy.qtClass = QStringLiteral("QWidget");
        children = true;
    } else {
        Fail(QStringLiteral("the baseline has no copy of %1 (%2)")
                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName()));
    }
    ++g_inventoryCount[copy.qtClass];
    if (children)
        copy.children = CopyChildren(widget);
    return copy;
}

std::vector<WidgetCopy> CopyChildren(const QWidget* parent) {
    std::vector<WidgetCopy> copies;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isWindow())
            copies.push_back(CopyWidget(widget));
    }
    return copies;
}

// Walks the calculation window as it stands once opened (the harness opens it on empty stored inputs).
WindowCopy CopyCalculationWindow() {
    auto* window = new TMainForm;
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        Fail(QStringLiteral("the calculation window was not shown"));
    FireOpeningTick(window);
    window->repaint();
    WindowCopy copy;
    copy.flags = window->windowFlags();
    copy.title = window->windowTitle();
    copy.icon = window->windowIcon();
    copy.position = window->pos();
    copy.size = window->size();
    copy.font = window->font();
    copy.children = CopyChildren(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return copy;
}

QStandardItemModel* BuildTableModel(const TableCopy& copy, QObject* parent) {
    auto* model = new QStandardItemModel(copy.rows, copy.columns, parent);
    for (int r = 0; r < copy.rows; ++r) {
        for (int c = 0; c < copy.columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(r * copy.columns + c);
            auto* item = new QStandardItem;
            for (const auto& [role, value] : copy.cells[at])
                item->setData(value, role);
            item->setFlags(copy.flags[at]);
            model->setItem(r, c, item);
        }
    }
    for (int c = 0; c < copy.columns; ++c)
        for (const auto& [role, value] : copy.columnTitles[static_cast<std::size_t>(c)])
            model->setHeaderData(c, Qt::Horizontal, value, role);
    for (int r = 0; r < copy.rows; ++r)
        for (const auto& [role, value] : copy.rowTitles[static_cast<std::size_t>(r)])
            model->setHeaderData(r, Qt::Vertical, value, role);
    return model;
}

QTableView* BuildTable(const TableCopy& copy, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setFrameShape(copy.frameShape);
    view->setModel(BuildTableModel(copy, view));
    view->setSelectionMode(copy.selectionMode);
    view->setSelectionBehavior(copy.selectionBehavior);
    view->setEditTriggers(copy.editTriggers);
    view->setTabKeyNavigation(copy.tabKeyNavigation);
    view->setWordWrap(copy.wordWrap);
    view->setTextElideMode(copy.elideMode);
    QHeaderView* columns = view->horizontalHeader();
    QHeaderView* rows = view->verticalHeader();
    columns->setSectionResizeMode(copy.columnResizeMode);
    columns->setHighlightSections(copy.highlightColumnTitles);
    columns->setDefaultAlignment(copy.columnTitleAlignment);
    if (copy.columnTitleHeight)
        columns->setFixedHeight(*copy.columnTitleHeight);
    for (int c = 0; c < copy.columns; ++c)
        view->setColumnWidth(c, copy.columnWidths[static_cast<std::size_t>(c)]);
    rows->setSectionResizeMode(copy.rowResizeMode);
    rows->setDefaultSectionSize(copy.rowHeight);
    rows->setMinimumSectionSize(copy.minimumRowHeight);
    if (copy.rowTitleWidth)
        rows->setFixedWidth(*copy.rowTitleWidth);
    rows->setDefaultAlignment(copy.rowTitleAlignment);
    if (copy.currentRow >= 0)
        view->setCurrentIndex(view->model()->index(copy.currentRow, copy.currentColumn));
    return view;
}

// The selectors' fields come with one completer for the run and hand it back, as the window's do:
// QComboBox would otherwise give each field a completer of its own.
QCompleter* SharedCompleter() {
    static QCompleter* completer = new QCompleter(QCoreApplication::instance());
    return completer;
}

QWidget* BuildWidget(const WidgetCopy& copy, QWidget* parent, QWidget** focus) {
    QWidget* widget = nullptr;
    switch (copy.kind) {
    case WidgetCopy::Kind::Plain:
        widget = new QWidget(parent);
        break;
    case WidgetCopy::Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(copy.frameShape);
        frame->setFrameShadow(copy.frameShadow);
        frame->setLineWidth(copy.lineWidth);
        widget = frame;
        break;
    }
    case WidgetCopy::Kind::Label: {
        auto* label = new QLabel(parent);
        label->setFrameShape(copy.frameShape);
        label->setFrameShadow(copy.frameShadow);
        label->setLineWidth(copy.lineWidth);
        label->setAlignment(copy.alignment);
        label->setWordWrap(copy.wordWrap);
        label->setIndent(copy.indent);
        label->setText(copy.text);
        widget = label;
        break;
    }
    case WidgetCopy::Kind::Group:
        widget = new QGroupBox(copy.text, parent);
        break;
    case WidgetCopy::Kind::LineEdit: {
        auto* edit = new QLineEdit(parent);
        edit->setInputMask(copy.inputMask);
        edit->setMaxLength(copy.maxLength);
        edit->setText(copy.text);
        edit->setReadOnly(copy.readOnly);
        widget = edit;
        break;
    }
    case WidgetCopy::Kind::Selector: {
        auto* box = new QComboBox(parent);
        auto* field = new QLineEdit(box);
        field->setCompleter(SharedCompleter());
        box->setLineEdit(field);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        field->setReadOnly(true);
        box->setMaxVisibleItems(copy.maxVisibleItems);
        box->addItems(copy.items);
        box->setCurrentIndex(copy.currentIndex);
        if (copy.currentIndex < 0)
            box->setEditText(copy.text);
        field->setCursorPosition(0);
        widget = box;
        break;
    }
    case WidgetCopy::Kind::SpinBox: {
        auto* counter = new QSpinBox(parent);
        counter->setRange(copy.minimum, copy.maximum);
        counter->setValue(copy.value);
        widget = counter;
        break;
    }
    case WidgetCopy::Kind::CheckBox: {
        auto* check = new QCheckBox(copy.text, parent);
        check->setChecked(copy.checked);
        widget = check;
        break;
    }
    case WidgetCopy::Kind::Button: {
        auto* button = new QPushButton(copy.icon, copy.text, parent);
        button->setIconSize(copy.iconSize);
        button->setAutoDefault(copy.autoDefault);
        widget = button;
        break;
    }
    case WidgetCopy::Kind::Table:
        widget = BuildTable(*copy.table, parent);
        break;
    }
    widget->setGeometry(copy.geometry);
    if (copy.font)
        widget->setFont(*copy.font);
    if (copy.palette)
        widget->setPalette(*copy.palette);
    widget->setAutoFillBackground(copy.autoFillBackground);
    if (copy.hidden)
        widget->hide();
    if (copy.focused)
        *focus = widget;
    for (const WidgetCopy& child : copy.children)
        BuildWidget(child, widget, focus);
    return widget;
}

Timing TimeBaseline(const WindowCopy& copy) {
    const double cpuStart = ThreadCpuMs();
    const auto start = Clock::now();
    auto* window = new QDialog;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlags(copy.flags);
    window->setWindowTitle(copy.title);
    window->setWindowIcon(copy.icon);
    window->setFont(copy.font);
    window->setFixedSize(copy.size);
    window->move(copy.position);
    QWidget* focus = nullptr;
    for (const WidgetCopy& child : copy.children)
        BuildWidget(child, window, &focus);
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        Fail(QStringLiteral("the baseline window was not shown"));
    window->repaint();
    const auto end = Clock::now();
    const double cpuEnd = ThreadCpuMs();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {Ms(start, end), cpuEnd - cpuStart};
}

void PrintInventory(const std::vector<WidgetCopy>& copies, int depth) {
    for (const WidgetCopy& copy : copies) {
        std::printf("%*s%s %d,%d %dx%d%s%s \"%s\"\n", depth * 2, "", qPrintable(copy.qtClass),
                    copy.geometry.x(), copy.geometry.y(), copy.geometry.width(), copy.geometry.height(),
                    copy.font ? qPrintable(" font " + copy.font->toString()) : "",
                    copy.palette ? " palette" : "", qPrintable(copy.text.left(40)));
        PrintInventory(copy.children, depth + 1);
    }
}

// ---------------------------------------------------------------- the calculation window

// With `waitForTick` the window's own 100 ms timer delivers the tick; otherwise it is fired at once.
Timing TimeMainForm(bool waitForTick) {
    const double cpuStart = ThreadCpuMs();
    const auto start = Clock::now();
    auto* window = new TMainForm;
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        Fail(QStringLiteral("the calculation window was not shown"));
    if (waitForTick) {
        while (!window->Model().Ready())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        FireOpeningTick(window);
    }
    window->repaint();
    const auto end = Clock::now();
    const double cpuEnd = ThreadCpuMs();
    if (!window->Model().Ready())
        Fail(QStringLiteral("the calculation window did not become ready"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {Ms(start, end), cpuEnd - cpuStart};
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int Count() const { return m_count; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

  private:
    int m_count = 0;
};

struct KeystrokeTimings {
    std::vector<double> digits;     // ms, wall clock
    std::vector<double> digitsCpu;  // ms of the GUI thread
    std::vector<double> backspaces; // ms, wall clock
};

// Types `count` digits into EdRoofL of a window opened on the filled stored inputs, each followed by a
// Backspace, and times each key from its press to the end of the grid's repaint.
KeystrokeTimings TimeKeystrokes(int count) {
    storage::FormStorage storage;
    storage.Store(testsupport::kFilledStoredValues);
    auto* window = new TMainForm;
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        Fail(QStringLiteral("the calculation window was not shown"));
    FireOpeningTick(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 5000))
        Fail(QStringLiteral("the calculation window did not become active"));
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("EdRoofL"));
    if (edit == nullptr)
        Fail(QStringLiteral("the calculation window has no EdRoofL"));
    edit->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents(); // the edit selects its text once it has the focus
    const QString opened = edit->text();
    edit->deselect();
    edit->setCursorPosition(int(opened.size())); // behind the digits, where the next one goes
    const std::string openedCost = window->Model().CostTotalText();
    auto* grid = window->findChild<QTableView*>(QStringLiteral("GrMain"));
    if (grid == nullptr)
        Fail(QStringLiteral("the calculation window has no GrMain"));
    auto* counter = new PaintCounter(grid->viewport());
    QCoreApplication::processEvents();

    // One key through the application's event path, then the events until the grid has painted.
    auto time = [&](Qt::Key key, double* cpu) {
        const int painted = counter->Count();
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        QTest::keyClick(edit, key);
        const auto deadline = start + std::chrono::seconds(2);
        while (counter->Count() == painted && Clock::now() < deadline)
            QCoreApplication::processEvents();
        const auto end = Clock::now();
        if (counter->Count() == painted)
            Fail(QStringLiteral("the grid was not repainted after a keystroke"));
        if (cpu != nullptr)
            *cpu = ThreadCpuMs() - cpuStart;
        return Ms(start, end);
    };
    KeystrokeTimings timings;
    std::string typedCost;
    for (int i = 0; i < count; ++i) {
        const auto digit = static_cast<Qt::Key>(Qt::Key_1 + i % 9);
        double cpu = 0;
        timings.digits.push_back(time(digit, &cpu));
        timings.digitsCpu.push_back(cpu);
        if (i == 0)
            typedCost = window->Model().CostTotalText();
        timings.backspaces.push_back(time(Qt::Key_Backspace, nullptr));
    }
    // The keys reached the sheet: a fifth digit changed the total, and the text is back as it opened.
    if (typedCost == openedCost)
        Fail(QStringLiteral("a typed digit did not change the total cost"));
    if (edit->text() != opened)
        Fail(QStringLiteral("EdRoofL ended as \"%1\", not \"%2\"").arg(edit->text(), opened));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return timings;
}

// Qt's headless platform, unless another is asked for, on one screen of a desktop's size: the offscreen
// platform's own screen (800 x 600) is smaller than the window, which would then be wrapped into a
// scrolling area every time it opens.
void UseDesktopSizedScreen(const QString& folder) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    const QString path = folder + QStringLiteral("/screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"windowFrameMargins": false, "screens": [{"name": "Desktop", "x": 0, "y": 0,)"
                   R"( "width": 1920, "height": 1080, "logicalDpi": 96}]})") < 0)
        Fail(QStringLiteral("cannot write %1").arg(path));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace

int main(int argc, char** argv) {
    int runs = 21;
    int keystrokes = 200;
    bool inventory = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keystrokes") == 0 && i + 1 < argc)
            keystrokes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--inventory") == 0)
            inventory = true;
    }
    QTemporaryDir config; // the window stores its inputs when it closes: never into the user's settings
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    UseDesktopSizedScreen(config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);

    const WindowCopy copy = CopyCalculationWindow(); // also the warm-up: fonts, styles, the platform
    if (inventory) {
        PrintInventory(copy.children, 0);
        return 0;
    }
    TimeBaseline(copy);
    TimeMainForm(false);
    std::vector<double> baseline, mainForm, withTick, baselineCpu, mainFormCpu;
    for (int i = 0; i < runs; ++i) {
        const Timing bare = TimeBaseline(copy);
        const Timing calculation = TimeMainForm(false);
        baseline.push_back(bare.wall);
        baselineCpu.push_back(bare.cpu);
        mainForm.push_back(calculation.wall);
        mainFormCpu.push_back(calculation.cpu);
    }
    for (int i = 0; i < std::min(runs, 5); ++i)
        withTick.push_back(TimeMainForm(true).wall);
    const KeystrokeTimings typed = TimeKeystrokes(keystrokes);

    QString widgets;
    int widgetCount = 0;
    for (const auto& [qtClass, count] : g_inventoryCount) {
        widgets += QStringLiteral("%1%2 %3").arg(widgets.isEmpty() ? "" : ", ").arg(count).arg(qtClass);
        widgetCount += count;
    }
    const double b = Median(baseline);
    const double m = Median(mainForm);
    std::printf("runs: %d\n", runs);
    std::printf("baseline: same widgets (%d, copied from the calculation window: %s)\n", widgetCount,
                qPrintable(widgets));
    std::printf("baseline window, constructed to painted: %.2f ms (median; CPU %.2f ms)\n", b,
                Median(baselineCpu));
    std::printf(
        "calculation window, constructed to first recalculation painted: %.2f ms (median; CPU %.2f ms)\n", m,
        Median(mainFormCpu));
    std::printf("ratio: %.2f (target <= 1.3); of CPU time: %.2f\n", m / b,
                Median(mainFormCpu) / Median(baselineCpu));
    std::printf("calculation window with Timer1's real 100 ms wait: %.2f ms (median of %zu)\n",
                Median(withTick), withTick.size());
    std::printf("keystroke to repaint: %.3f ms (median of %zu digits typed into EdRoofL; 90th percentile "
                "%.3f ms; CPU %.3f ms; target < 2 ms)\n",
                Median(typed.digits), typed.digits.size(), Percentile(typed.digits, 0.9),
                Median(typed.digitsCpu));
    std::printf("Backspace to repaint: %.3f ms (median of %zu; 90th percentile %.3f ms)\n",
                Median(typed.backspaces), typed.backspaces.size(), Percentile(typed.backspaces, 0.9));
    return 0;
}
