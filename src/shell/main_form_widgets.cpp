#include "shell/main_form_widgets.h"

#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>

#include <vector>

#include "calc/inputs.h"
#include "calc/number_format.h"
#include "calc/sheet.h"
#include "prices/price_rules.h"
#include "shell/sheet_table_model.h"

namespace shell {

namespace {
constexpr int kDimensionPlaces = 5;
const QString kMaskShown = QStringLiteral("00000;_");
const QString kMaskHidden = QStringLiteral("00000; ");

// A palette equal in every colour to `palette`, the same for the whole run.
//
// Qt's styles keep what they draw of combo boxes, spin boxes, buttons and header sections as pictures in
// the pixmap cache, under a key made of the palette's cacheKey(). That key is new for every palette a
// widget resolves: its own palette, one inherited from a parent that has a palette of its own, and the
// palette a header makes for a section with a colour of its own on every paint. Qt 6.4's pixmap cache
// keeps every key it was given in its index for good, even once the picture is dropped (clear() included),
// so a window built anew each time left some sixty keys behind, about 19 KB. With one palette object for
// each set of colours, the keys repeat and the cache finds what it drew before.
QPalette StablePalette(const QPalette& palette) {
    static std::vector<QPalette> shared; // one for each set of colours the window draws with: a handful
    constexpr std::size_t kMaxShared = 64;
    for (const QPalette& candidate : shared) {
        if (candidate == palette) {
            QPalette same = candidate;
            same.setCurrentColorGroup(palette.currentColorGroup());
            return same;
        }
    }
    if (shared.size() < kMaxShared)
        shared.push_back(palette);
    return palette;
}
} // namespace

// ---------------------------------------------------------------- DimensionEdit

DimensionEdit::DimensionEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(kMaskHidden);
    setMaxLength(kDimensionPlaces);
}

std::string DimensionEdit::MaskedText() const {
    // Unfilled places show as the mask's blank character ("_" while editing).
    std::string shown;
    for (const QChar c : displayText())
        shown += c.isDigit() && c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : ' ';
    return calc::MaskDimensionText(shown);
}

void DimensionEdit::SetMaskedText(const std::string& text) {
    // Digits keep their places; anything else is an unfilled place.
    const QString places = QString::fromStdString(calc::MaskDimensionText(text));
    // setText leaves the cursor behind the last place, where nothing more can be typed.
    const int cursor = cursorPosition();
    setText(places);
    setCursorPosition(calc::Trim(text).empty() ? 0 : cursor);
}

void DimensionEdit::SetBlankShown(bool shown) {
    const std::string held = MaskedText();
    const QSignalBlocker block(this);
    setInputMask(shown ? kMaskShown : kMaskHidden);
    SetMaskedText(held);
}

void DimensionEdit::focusInEvent(QFocusEvent* event) {
    // Back from the edit's own context menu: the user never left it.
    if (event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    SetBlankShown(true);
    QLineEdit::focusInEvent(event);
    // After the mouse press has placed the cursor: select the whole text so typing replaces it.
    m_entering = true;
    QTimer::singleShot(0, this, [this] {
        if (m_entering && hasFocus())
            Enter();
    });
}

void DimensionEdit::Enter() {
    m_entering = false;
    emit entered();
}

void DimensionEdit::contextMenuEvent(QContextMenuEvent* event) {
    // A right click that brought the focus opens the menu before the text is selected: the menu's
    // commands would be set for no selection while the selection shows.
    if (m_entering && hasFocus())
        Enter();
    QLineEdit::contextMenuEvent(event);
}

void DimensionEdit::focusOutEvent(QFocusEvent* event) {
    // A popup of the edit's own (its context menu) takes the focus for a while: the edit keeps its
    // text and selection for the menu's commands, and is not left.
    if (event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_entering = false;
    QLineEdit::focusOutEvent(event);
    SetBlankShown(false);
    emit exited();
}

void DimensionEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    Enter();
}

void DimensionEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && !calc::EdKeyPressAccepts(MaskedText(), text.at(0).unicode())) {
        event->accept(); // a dimension cannot start with a zero
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- SelectorBox

namespace {

// The open list's rows: kRowHeight pixels each, whatever the style would make of them.
class SelectorRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), SelectorBox::kRowHeight};
    }
};

// A completer that no field keeps: one for the run, gone with the application object.
QCompleter* PlaceholderCompleter() {
    static QPointer<QCompleter> completer;
    if (completer.isNull())
        completer = new QCompleter(QCoreApplication::instance());
    return completer;
}

bool IsRefusedCharacter(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && !calc::CbKeyPressAccepts(text.at(0).unicode());
}

} // namespace

SelectorBox::SelectorBox(QWidget* parent) : QComboBox(parent) {
    // The field is given here rather than by setEditable(), which would also build the open list's
    // window at once; it is built when the list is first opened (showPopup). The field only shows the
    // choice: no completer. The combo box gives a field that comes without one a completer of its own,
    // which indexes the items and costs more than the rest of the selector; this field comes with the
    // run's placeholder and hands it back at once.
    auto* field = new QLineEdit(this);
    field->setCompleter(PlaceholderCompleter());
    setLineEdit(field);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    field->setReadOnly(true);
    field->installEventFilter(this);
    setMaxVisibleItems(12);
}

void SelectorBox::ShowChoice(int index, const QString& text) {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(text);
    lineEdit()->setCursorPosition(0); // the start of a text longer than the field
}

bool SelectorBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        // The selector keeps the focus (the field's focus goes to it), and the arrow keys choose there;
        // keys it hands on to the field, or any sent to the field itself, stop here if they are
        // characters.
        if (event->type() == QEvent::KeyPress && IsRefusedCharacter(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::MouseButtonPress) {
            showPopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void SelectorBox::showPopup() {
    if (dynamic_cast<SelectorRowDelegate*>(itemDelegate()) == nullptr) {
        setItemDelegate(new SelectorRowDelegate(this));
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
    }
    QComboBox::showPopup();
}

void SelectorBox::keyPressEvent(QKeyEvent* event) {
    // Typed characters would choose an item by its first letters: nothing can be typed here.
    if (IsRefusedCharacter(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void SelectorBox::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    option->palette = StablePalette(option->palette);
}

// ---------------------------------------------------------------- DoorCounter

DoorCounter::DoorCounter(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (typed.trimmed().isEmpty()) {
            emit countTyped(minimum());
            return;
        }
        QString text = typed;
        int position = lineEdit()->cursorPosition();
        if (validate(text, position) == QValidator::Acceptable)
            emit countTyped(valueFromText(text));
    });
}

void DoorCounter::fixup(QString& input) const {
    if (input.trimmed().isEmpty())
        input = textFromValue(minimum());
    else
        QSpinBox::fixup(input);
}

void DoorCounter::initStyleOption(QStyleOptionSpinBox* option) const {
    QSpinBox::initStyleOption(option);
    option->palette = StablePalette(option->palette);
}

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void CommandButton::initStyleOption(QStyleOptionButton* option) const {
    QPushButton::initStyleOption(option);
    option->palette = StablePalette(option->palette);
}

// ---------------------------------------------------------------- GroupFrame

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;
    // An etched frame: a dark line with a light one beside it.
    const QRect frame = rect().adjusted(0, lineY, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    // The caption on the top line, on the group's own background.
    const int left = 8;
    const QRect captionRect(left, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    p.fillRect(captionRect, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(captionRect, Qt::AlignCenter, title());
}

// ---------------------------------------------------------------- SheetHeader

SheetHeader::SheetHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    // as the table view sets up its own headers
    setSectionsClickable(true);
    setHighlightSections(true);
}

void SheetHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->palette = StablePalette(option->palette);
}

// ---------------------------------------------------------------- SheetGrid

SheetGrid::SheetGrid(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new SheetHeader(Qt::Horizontal, this));
    setVerticalHeader(new SheetHeader(Qt::Vertical, this));
}

void SheetGrid::keyboardSearch(const QString&) {
    // A key that opens no editor moves nowhere.
}

bool SheetGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The view opens the editor of a selected cell that was clicked only once the double-click time has
    // passed, and meanwhile gives typed keys to no cell (they went to the type-ahead search, which moved
    // the current cell, and the editor opened there). Opened at once, the editor takes them.
    if (trigger == SelectedClicked && (editTriggers() & SelectedClicked))
        trigger = AllEditTriggers;
    return QTableView::edit(index, trigger, event);
}

void SheetGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat() && !IsEditing() && currentIndex().isValid())
        emit deleteReleased(currentIndex().column());
}

void SheetGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (!IsEditing())
        emit focusLeft();
}

// ---------------------------------------------------------------- PriceDelegate

namespace {
class PriceEditor : public QLineEdit {
  public:
    PriceEditor(char separator, QWidget* parent) : QLineEdit(parent), m_separator(separator) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (text.size() == 1 && text.at(0).unicode() >= 0x20) {
            const QChar c = text.at(0);
            const bool allowed = c.isDigit() && c.unicode() < 0x80;
            if (!(allowed || c == QChar::fromLatin1(m_separator) || c == u'+' || c == u'-')) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
    }

  private:
    char m_separator;
};
} // namespace

PriceDelegate::PriceDelegate(char decimalSeparator, QObject* parent)
    : QStyledItemDelegate(parent), m_separator(decimalSeparator) {}

QWidget* PriceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    auto* editor = new PriceEditor(m_separator, parent); // owned by the view
    editor->setFont(index.data(Qt::FontRole).value<QFont>());
    editor->setFrame(false);
    m_editor = editor;
    return editor;
}

void PriceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (text.trimmed().isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    const auto value = calc::ParseNumber(text.toStdString(), m_separator);
    if (!value || !prices::IsAcceptablePrice(*value)) {
        const char* field = calc::FieldName(SheetTableModel::FieldOf(index.column()));
        emit refused(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                         .arg(text, QString::fromLatin1(field)));
        return;
    }
    model->setData(index, *value, Qt::EditRole);
}

void PriceDelegate::CommitOpenEditor() {
    if (m_editor) {
        QLineEdit* editor = m_editor;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace shell
