#pragma once
// The calculation window's own input widgets: the five-place millimetre edit, the selector that
// cannot be typed into, the door counter, the command buttons, and the grid with its price editor.
//
// The widgets that Qt's styles draw from cached pictures (selectors, the door counter, buttons, the grid's
// titles) are drawn with a palette shared by the whole run (StablePalette): the cache keys those pictures
// by the palette's identity, and every window built anew would otherwise add keys that are never dropped.

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>

#include <string>

namespace shell {

// A masked edit of five optional digit places. Unfilled places show as "_" while the edit has the
// focus. MaskedText() gives the text the way the calculation reads it: an unfilled place between
// digits is a blank, unfilled places at the end stand as leading blanks ("1_2__" is "  1 2").
class DimensionEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit DimensionEdit(QWidget* parent = nullptr);

    std::string MaskedText() const;
    void SetMaskedText(const std::string& text);

  signals:
    void entered(); // got the focus, or was clicked
    void exited();  // lost the focus

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void SetBlankShown(bool shown);
    void Enter();

    bool m_entering = false; // got the focus; `entered` is still to come
};

// A layer selector: a drop-down list with an edit field that shows the choice, 16-pixel rows in the
// open list. Nothing can be typed into the field; the arrow keys and the list change the choice, and only
// the user's choices are reported (activated). A text that names none of the items (a stored choice the
// list no longer has) shows in the field as it is, with nothing chosen. A click into the field opens the
// list, as one on the arrow does.
class SelectorBox : public QComboBox {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 16;

    explicit SelectorBox(QWidget* parent = nullptr);
    void ShowChoice(int index, const QString& text); // the model's choice, without a change event
    void showPopup() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void initStyleOption(QStyleOptionComboBox* option) const override;
};

// The door counter. A text the user empties reads as the minimum at once (countTyped), and shows as the
// minimum once the counter loses the focus. QSpinBox itself reports nothing for an empty text: its value
// stays the last whole number typed.
class DoorCounter : public QSpinBox {
    Q_OBJECT
  public:
    explicit DoorCounter(QWidget* parent = nullptr);

  signals:
    // The user's typing changed the text to one that reads as `count` (an empty text: the minimum).
    void countTyped(int count);

  protected:
    void fixup(QString& input) const override;
    void initStyleOption(QStyleOptionSpinBox* option) const override;
};

// A command button (Справка, Очистить, Печать).
class CommandButton : public QPushButton {
    Q_OBJECT
  public:
    CommandButton(const QString& caption, QWidget* parent = nullptr);

  protected:
    void initStyleOption(QStyleOptionButton* option) const override;
};

// A group box whose caption stands on the frame's top line, the inside left to its controls (the
// controls are placed from the group's top-left corner). Drawn by hand: a style sheet would do the
// same at several times the cost of building the window.
class GroupFrame : public QGroupBox {
    Q_OBJECT
  public:
    GroupFrame(const QString& caption, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The grid's column titles and row indicator. The titles' colours come from the model.
class SheetHeader : public QHeaderView {
    Q_OBJECT
  public:
    SheetHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

// The grid with the Delete-key handling of the price cells. A click on the cell that is selected already
// opens its editor at once, so that a price typed right after the click goes into that cell; there is
// no type-ahead search that would move to another row.
class SheetGrid : public QTableView {
    Q_OBJECT
  public:
    explicit SheetGrid(QWidget* parent = nullptr);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    using QTableView::edit;
    void keyboardSearch(const QString& search) override;

  signals:
    void deleteReleased(int column); // Delete released with no cell editor open
    void focusLeft();

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The price editor: digits, the user's decimal separator, "+" and "-"; other characters are refused
// with a beep. A text that is no number is refused with the sheet's message, and the field keeps its
// value.
class PriceDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    PriceDelegate(char decimalSeparator, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Commits the open editor, if any (before the window closes or prints).
    void CommitOpenEditor();

  signals:
    void refused(const QString& message) const;

  private:
    char m_separator;
    mutable QPointer<QLineEdit> m_editor;
};

} // namespace shell
