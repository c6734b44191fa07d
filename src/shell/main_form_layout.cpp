// The calculation window's widgets, placed in pixels at 96 dpi as the window was designed. The tables
// below hold the places, captions and object names; the builders read them in the order the widgets
// are stacked (a later sibling lies on top of an earlier one).
#include "shell/main_form.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "artwork/artwork.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "typefaces/typefaces.h"
#include "widgets/ui_style.h"

using calc::DimensionId;
using calc::OptionId;
using calc::SelectorId;
using shell::CommandButton;
using shell::DimensionEdit;
using shell::DoorCounter;
using shell::GroupFrame;
using shell::PriceDelegate;
using shell::SelectorBox;
using shell::SheetGrid;
using shell::SheetTableModel;

namespace {

// The window and its three bands: the title across the top, the inputs on the left, the grid, the
// totals and the notes on the right.
constexpr QSize kWindowSize{1201, 559};
// The window's first position on the screen; a placement stored from the last run, restored on the
// first show, may move it elsewhere.
constexpr QPoint kWindowPos{49, 97};
// The three bands fill the window exactly: the title takes 41 of its 559 rows, and each side takes
// the other 518 (41 + 518 = 559). The result side starts where the input side ends, at 553 (553 +
// 648 = 1201).
constexpr QRect kTitlePlace{0, 0, 1201, 41};
constexpr QRect kInputSidePlace{0, 41, 553, 518};
constexpr QRect kResultSidePlace{553, 41, 648, 518};
// These three places are relative to the result side, not the window. They stack down it: the grid
// takes 0..324, the totals 324..365 and the notes 365..518, which is the side's height.
constexpr QRect kGridPlace{0, 0, 648, 324};
constexpr QRect kTotalsPlace{0, 324, 648, 41};
constexpr QRect kNotesPlace{0, 365, 648, 153};

// Group boxes on the input side, 537 x 65 at x 8: their names, captions and tops.
struct GroupPlace {
    const char* name;
    const char* caption;
    int top;
};
// The groups' tops step by 72 (8, 80, 152, 224, 296, 368), leaving 7 pixels between boxes 65 high.
// The last one ends at 433, above the command buttons at 464.
constexpr int kGroupLeft = 8;
constexpr int kGroupWidth = 537;
constexpr int kGroupHeight = 65;

// A body part's group: two dimension edits and the three layer selectors.
struct PartGroup {
    GroupPlace place;
    DimensionId length;
    DimensionId width;
    SelectorId layers[3]; // vibration, noise, heat
};
// Top to bottom.
constexpr PartGroup kPartGroups[] = {
    {{"GroupBox2", "Капот", 8},
     DimensionId::HoodL,
     DimensionId::HoodW,
     {SelectorId::HoodVibro, SelectorId::HoodNoise, SelectorId::HoodHeat}},
    {{"GroupBox1", "Крыша", 80},
     DimensionId::RoofL,
     DimensionId::RoofW,
     {SelectorId::RoofVibro, SelectorId::RoofNoise, SelectorId::RoofHeat}},
    {{"GroupBox3", "Крышка багажника", 152},
     DimensionId::TailGateL,
     DimensionId::TailGateW,
     {SelectorId::TailGateVibro, SelectorId::TailGateNoise, SelectorId::TailGateHeat}},
    {{"GroupBox4", "Пол и арки", 224},
     DimensionId::FloorL,
     DimensionId::FloorW,
     {SelectorId::FloorVibro, SelectorId::FloorNoise, SelectorId::FloorHeat}},
};
// Keys move through the roof before the hood, although the hood is shown first.
constexpr std::size_t kPartsInTabOrder[] = {1, 0, 2, 3};
// The door group has no dimension edits: only the counter and the same three layer columns as the
// body parts.
constexpr GroupPlace kDoorGroup{"GroupBox6", "Двери", 296};
constexpr SelectorId kDoorLayers[3] = {SelectorId::DoorVibro, SelectorId::DoorNoise, SelectorId::DoorHeat};
constexpr GroupPlace kOptionGroup{"GroupBox5", "Дополнительные опции", 368};

// Inside a group: the captions' row, and the controls' row below it.
constexpr int kCaptionTop = 16;
// Both offsets are measured from the group box's top-left corner, so they include the box's own
// caption band.
constexpr int kControlTop = 32;

// The two dimension edits (49 x 24) under their captions.
struct DimensionColumn {
    const char* caption;
    int left;
};
constexpr DimensionColumn kDimensionColumns[] = {{"Длина (мм)", 8}, {"Ширина (мм)", 88}};
constexpr QSize kDimensionEditSize{49, 24};

// The three layer selectors (24 high) under their captions; the heat selector stands a pixel lower.
struct LayerColumn {
    const char* caption;
    int left;
    int top;
    int width;
};
constexpr LayerColumn kLayerColumns[] = {
    {"Виброизоляция", 176, 32, 105}, {"Шумоизоляция", 304, 32, 97}, {"Теплоизоляция", 424, 33, 97}};
constexpr int kSelectorHeight = 24;

// The door count: its caption and the counter.
constexpr QPoint kDoorCaptionPos{16, 32};
// The counter is 30 high and starts at 24, so it spans rows 24..54 while the other groups'
// controls start at 32.
constexpr QRect kDoorCounterPlace{96, 24, 41, 30};

// The option boxes (17 high) overlap in width; the later ones lie on top, as placed.
struct OptionPlace {
    OptionId id;
    const char* caption;
    int left;
    int width;
};
constexpr OptionPlace kOptionPlaces[] = {{OptionId::Torpeda, "Торпедо", 8, 177},
                                         {OptionId::ParcelShelf, "Задняя полка", 120, 217},
                                         {OptionId::Seal, "Уплотнитель", 264, 217}};
constexpr int kOptionHeight = 17;

// The command buttons along the foot of the input side.
constexpr int kCommandTop = 464;
// The buttons run from 464 to 505, inside the input side's 518 rows.
constexpr int kCommandHeight = 41;

// The notes under the totals: a boxed title (122 x 24) and its text on the right.
struct NotePlace {
    const char* titleName;
    const char* title;
    int titleTop;
    const char* textName;
    bool seal; // the seal's long text, wrapped in a box of its own; the others share one line
    QPoint textPos;
};
// The titles step down by about 32 (16, 49, 81). Each text sits a few pixels lower than its
// title's top, so it reads centred against the 24-high box.
constexpr NotePlace kNotePlaces[] = {
    {"StaticText4", "ЗАДНЯЯ ПОЛКА", 16, "StaticText7", false, {132, 21}},
    {"StaticText3", "ТОРПЕДО", 49, "StaticText6", false, {132, 53}},
    {"StaticText5", "УПЛОТНИТЕЛЬ", 81, "StaticText8", true, {134, 80}},
};
constexpr int kNoteTitleLeft = 8;
constexpr QSize kNoteTitleSize{122, 24};
constexpr QSize kSealTextSize{427, 73};

// The shelf and torpedo notes both show this same sentence; only the seal note differs.
const QString kNoteOptions =
    QStringLiteral("В расчет берется шумоизоляционный и виброизоляционный материалы");
const QString kNoteSeal = QStringLiteral(
    "Рузелин (тканевая самоклейка 100% синтетика). Применяется для крепления проводки к кузову авто,обмотка "
    "проводки,уплотнение и обклейка стыков пластиковых панелей и элементов отделки. Расчет ~ 0,2 м2 на "
    "машину.");

// The label is sized to its text in `font` by adjustSize. Callers that need a set size, such as
// the note titles, fix it afterwards. The colour is set on the label itself, so it does not take
// the parent's text colour.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, const QFont& font,
                  const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Every call shown passes `raised` as true. Without it the panel keeps QFrame's default of no
// frame.
QFrame* MakePanel(QWidget* parent, const QRect& place, bool raised) {
    auto* panel = new QFrame(parent);
    panel->setGeometry(place);
    if (raised) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setLineWidth(1);
    }
    return panel;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

// The group's caption is navy and 13 bold. The captions inside set their own font and colour, so
// this palette does not reach them.
QGroupBox* MakeGroup(QWidget* inputSide, const GroupPlace& place) {
    auto* group = new GroupFrame(QString::fromUtf8(place.caption), inputSide);
    group->setObjectName(QString::fromLatin1(place.name));
    group->setGeometry(kGroupLeft, place.top, kGroupWidth, kGroupHeight);
    group->setFont(typefaces::WindowFont(13, true));
    SetColour(group, QPalette::WindowText, shell::kNavy);
    return group;
}

QLabel* MakeCaption(QWidget* group, const char* caption, int x, int y, const QColor& colour) {
    return MakeLabel(group, QString::fromUtf8(caption), x, y, typefaces::WindowFont(11, true), colour);
}

// The three layer captions, each over its selector's column, at the shared caption row.
void MakeLayerCaptions(QWidget* group, const QColor& colour) {
    for (const LayerColumn& column : kLayerColumns)
        MakeCaption(group, column.caption, column.left, kCaptionTop, colour);
}

} // namespace

// The order of the steps matters. Widgets made later lie on top of earlier siblings.
// WireQuoteCommands needs the title and the totals panel to exist. SetTabOrder needs every
// control. The selectors read their item lists from m_model, which is built before m_content.
void TMainForm::BuildLayout() {
    setFont(typefaces::WindowFont(11));
    // A fixed size: the window cannot be resized, though it has a maximize button.
    setFixedSize(kWindowSize);
    move(kWindowPos);
    m_content.setObjectName(QStringLiteral("Content"));
    m_content.setGeometry(QRect(QPoint(0, 0), kWindowSize));

    QLabel* title = BuildTitle();
    QFrame* inputSide = MakePanel(&m_content, kInputSidePlace, true);
    inputSide->setObjectName(QStringLiteral("Panel2"));
    // The result side is a plain widget with no frame; its grid, totals and notes panels draw
    // their own.
    auto* resultSide = new QWidget(&m_content);
    resultSide->setObjectName(QStringLiteral("Panel3"));
    resultSide->setGeometry(kResultSidePlace);

    // The four part groups, top to bottom, as kPartGroups lists them.
    for (const PartGroup& part : kPartGroups)
        BuildPartGroup(MakeGroup(inputSide, part.place), part.length, part.width, part.layers);
    BuildDoorGroup(MakeGroup(inputSide, kDoorGroup));
    BuildOptionGroup(MakeGroup(inputSide, kOptionGroup));
    BuildCommandButtons(inputSide);

    BuildGrid(resultSide);
    QFrame* totals = BuildTotals(resultSide);
    WireQuoteCommands(title, totals);
    BuildNotes(resultSide);

    SetTabOrder();
}

// autoFillBackground is what lets the Window colour paint the light cyan band; without it only the
// text colour would show.
QLabel* TMainForm::BuildTitle() {
    auto* title = new QLabel(&m_content);
    title->setObjectName(QStringLiteral("Panel1"));
    title->setGeometry(kTitlePlace);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setAlignment(Qt::AlignCenter);
    title->setAutoFillBackground(true);
    title->setFont(typefaces::WindowFont(19, true));
    {
        QPalette p = title->palette();
        p.setColor(QPalette::Window, shell::kLightCyan);
        p.setColor(QPalette::WindowText, shell::kNavy);
        title->setPalette(p);
    }
    title->setText(QStringLiteral("РАСЧЕТ СТОИМОСТИ И РАСХОДА МАТЕРИАЛОВ  \"ТОРМЕЛЬ\" НА ВАШ АВТОМОБИЛЬ"));
    return title;
}

// The items are copied once from the model's selector, with no choice shown. ShowInputs later
// shows the model's choice. The box is filed under its SelectorId's value, which WireInputs and
// ShowInputs use as the index.
void TMainForm::BuildSelector(QWidget* group, SelectorId id, int x, int y, int width) {
    auto* box = new SelectorBox(group);
    box->setObjectName(QString::fromLatin1(calc::SelectorName(id)));
    box->setGeometry(x, y, width, kSelectorHeight);
    box->setFont(typefaces::WindowFont(13));
    for (const calc::SelectorItem& item : m_model.Inputs().Selector(id).items)
        box->addItem(QString::fromStdString(item.text));
    box->ShowChoice(-1, QString());
    m_selectors[static_cast<std::size_t>(id)] = box;
}

void TMainForm::BuildLayerSelectors(QWidget* group, const calc::SelectorId (&layers)[3]) {
    for (std::size_t i = 0; i < std::size(kLayerColumns); ++i)
        BuildSelector(group, layers[i], kLayerColumns[i].left, kLayerColumns[i].top, kLayerColumns[i].width);
}

// The captions take the window's text colour rather than the group's navy, because MakeLabel sets
// the colour on each label.
void TMainForm::BuildPartGroup(QWidget* group, DimensionId length, DimensionId width,
                               const calc::SelectorId (&layers)[3]) {
    const QColor windowText = palette().color(QPalette::WindowText);
    for (const DimensionColumn& column : kDimensionColumns)
        MakeCaption(group, column.caption, column.left, kCaptionTop, windowText);
    MakeLayerCaptions(group, windowText);
    // `ids[i]` goes under `kDimensionColumns[i]`, so the length stands left of the width.
    const DimensionId ids[] = {length, width};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        auto* edit = new DimensionEdit(group);
        edit->setObjectName(QString::fromLatin1(calc::DimensionName(ids[i])));
        edit->setGeometry(QRect(QPoint(kDimensionColumns[i].left, kControlTop), kDimensionEditSize));
        edit->setFont(typefaces::WindowFont(13));
        // Filed by DimensionId, which is how WireInputs and ShowInputs find each edit.
        m_edits[static_cast<std::size_t>(ids[i])] = edit;
    }
    BuildLayerSelectors(group, layers);
}

void TMainForm::BuildDoorGroup(QWidget* group) {
    const QColor windowText = palette().color(QPalette::WindowText);
    MakeCaption(group, "Количество", kDoorCaptionPos.x(), kDoorCaptionPos.y(), windowText)
        ->setObjectName("Label23");
    m_doors = new DoorCounter(group);
    m_doors->setObjectName(QStringLiteral("SpNumDoors"));
    m_doors->setGeometry(kDoorCounterPlace);
    // The counter's range is the model's door limits, so the arrows cannot step outside them.
    m_doors->setRange(calc::kMinDoors, calc::kMaxDoors);
    m_doors->setSingleStep(1);
    m_doors->setFont(typefaces::WindowFont(16, true));
    // The counter's digits are black; the group's caption above them stays navy.
    SetColour(m_doors, QPalette::Text, shell::kBlack);
    MakeLayerCaptions(group, windowText);
    BuildLayerSelectors(group, kDoorLayers);
}

// The boxes are made in kOptionPlaces order, which decides which one lies on top where they
// overlap.
void TMainForm::BuildOptionGroup(QWidget* group) {
    for (const OptionPlace& o : kOptionPlaces) {
        auto* box = new QCheckBox(QString::fromUtf8(o.caption), group);
        box->setObjectName(QString::fromLatin1(calc::OptionName(o.id)));
        box->setGeometry(o.left, kControlTop, o.width, kOptionHeight);
        box->setFont(typefaces::WindowFont(13, true));
        SetColour(box, QPalette::WindowText, shell::kBlack);
        m_options[static_cast<std::size_t>(o.id)] = box;
    }
}

// A QDialog makes its push buttons auto-default. Both flags are cleared so that Enter never clicks
// a command, in line with keyPressEvent, which swallows Enter.
void TMainForm::BuildCommandButtons(QWidget* inputSide) {
    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
        int left;
        int width;
        QIcon icon;
    } commands[] = {
        {&m_buHelp, "BuHelp", QStringLiteral("Справка"), 16, 113, shell::HelpButtonIcon()},
        {&m_buClear, "BuClear", QStringLiteral("Очистить"), 208, 137, shell::ClearButtonIcon()},
        {&m_buPrint, "BuPrint", QStringLiteral("Печать "), 416, 113, shell::PrintButtonIcon()},
    };
    for (const auto& command : commands) {
        auto* button = new CommandButton(command.caption, inputSide);
        button->setObjectName(QString::fromLatin1(command.name));
        button->setGeometry(command.left, kCommandTop, command.width, kCommandHeight);
        button->setFont(typefaces::WindowFont(19, true));
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setIconSize(QSize(16, 16));
        SetColour(button, QPalette::ButtonText, shell::kDarkBlue);
        button->setIcon(command.icon);
        *command.button = button;
    }
}

// The table model and the delegate are children of m_content, not of the grid. They go with
// m_content, before the model they read.
void TMainForm::BuildGrid(QWidget* resultSide) {
    auto* gridArea = new QWidget(resultSide);
    gridArea->setGeometry(kGridPlace);
    m_grid = new SheetGrid(gridArea);
    m_grid->setObjectName(QStringLiteral("GrMain"));
    m_grid->setGeometry(QRect(QPoint(0, 0), kGridPlace.size()));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_table = new SheetTableModel(m_model, m_model.DecimalSeparator(), &m_content);
    m_grid->setModel(m_table);
    m_delegate = new PriceDelegate(m_model.DecimalSeparator(), &m_content);
    m_grid->setItemDelegate(m_delegate);
    // One cell at a time is selected. Typing in a selected cell opens its editor (AnyKeyPressed),
    // as does F2, a double click or a click on the selected cell.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->setTabKeyNavigation(true);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideNone); // a long size text is cut at the column's edge, not shortened
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // The header takes 19 of the grid's 324 rows. The 305 left hold 19 whole rows 16 high (19 × 16
    // = 304).
    m_grid->horizontalHeader()->setFixedHeight(19);
    // Each column's width comes from SheetTableModel; the user may still drag the header to change
    // it.
    for (int c = 0; c < SheetTableModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, SheetTableModel::ColumnWidth(c));
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(16);
    m_grid->verticalHeader()->setMinimumSectionSize(16);
    m_grid->verticalHeader()->setFixedWidth(12);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

// The totals start from the model's current texts. ShowTotals sets them again and resizes each
// label to its new text.
QFrame* TMainForm::BuildTotals(QWidget* resultSide) {
    QFrame* totals = MakePanel(resultSide, kTotalsPlace, true);
    totals->setObjectName(QStringLiteral("Panel4"));
    const QFont caption = typefaces::WindowFont(19, true);
    const QFont value = typefaces::WindowFont(16, true);
    // The captions in blue, the totals in red.
    const struct {
        // A total's label is stored in the window's member through this pointer, so ShowTotals can
        // update it.
        QLabel** label; // the total the window updates; none for a caption
        const char* name;
        QString text;
        QPoint pos;
    } texts[] = {
        {nullptr, "StaticText1", QStringLiteral("Итого: Вес (кг.) - "), {16, 8}},
        {&m_stAllWeight, "StAllWeight", QString::fromStdString(m_model.WeightTotalText()), {188, 8}},
        {nullptr, "StaticText2", QStringLiteral("Стоимость - "), {296, 5}},
        {&m_stSumma, "StSumma", QString::fromStdString(m_model.CostTotalText()), {428, 8}},
    };
    for (const auto& text : texts) {
        // A label with a stored pointer is a total: red and 16 bold. The others are captions: blue
        // and 19 bold.
        const bool total = text.label != nullptr;
        QLabel* label = MakeLabel(totals, text.text, text.pos.x(), text.pos.y(), total ? value : caption,
                                  total ? shell::kRed : shell::kBlue);
        label->setObjectName(QString::fromLatin1(text.name));
        if (total)
            *text.label = label;
    }
    return totals;
}

// Each title box spans x 8..130, and its text starts just right of it, at 132 or 134.
void TMainForm::BuildNotes(QWidget* resultSide) {
    QFrame* notes = MakePanel(resultSide, kNotesPlace, true);
    notes->setObjectName(QStringLiteral("Panel5"));
    const QFont titleFont = typefaces::WindowFont(13, true);
    const QFont textFont = typefaces::WindowFont(13);
    for (const NotePlace& note : kNotePlaces) {
        QLabel* title = MakeLabel(notes, QString::fromUtf8(note.title), kNoteTitleLeft, note.titleTop,
                                  titleFont, shell::kBlue);
        title->setObjectName(QString::fromLatin1(note.titleName));
        title->setFrameShape(QFrame::Box);
        title->setLineWidth(1);
        title->setFixedSize(kNoteTitleSize);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setIndent(2);

        QLabel* text = MakeLabel(notes, note.seal ? kNoteSeal : kNoteOptions, note.textPos.x(),
                                 note.textPos.y(), textFont, shell::kBlue);
        text->setObjectName(QString::fromLatin1(note.textName));
        // Only the seal's text wraps, in a 427 × 73 box that ends at x 561, inside the panel's
        // 648. The other texts stay one line sized to their text.
        if (note.seal) {
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            text->setFixedSize(kSealTextSize);
        }
    }
}

// Tab goes through the parts in kPartsInTabOrder: each part's length and width, then its three
// layers. Then come the door layers before the door counter, the options in OptionId order, the
// buttons Print, Help, Clear, and the grid last.
void TMainForm::SetTabOrder() {
    std::vector<QWidget*> order;
    const auto addLayers = [&](const calc::SelectorId(&layers)[3]) {
        for (SelectorId s : layers)
            order.push_back(m_selectors[static_cast<std::size_t>(s)]);
    };
    for (std::size_t part : kPartsInTabOrder) {
        for (DimensionId d : {kPartGroups[part].length, kPartGroups[part].width})
            order.push_back(m_edits[static_cast<std::size_t>(d)]);
        addLayers(kPartGroups[part].layers);
    }
    addLayers(kDoorLayers);
    order.push_back(m_doors);
    for (QCheckBox* box : m_options)
        order.push_back(box);
    order.push_back(m_buPrint);
    order.push_back(m_buHelp);
    order.push_back(m_buClear);
    order.push_back(m_grid);
    // Each setTabOrder call links one widget to the next, so the whole list becomes one chain in
    // this order.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Focus starts in the roof's length.
    m_edits[static_cast<std::size_t>(DimensionId::RoofL)]->setFocus(Qt::OtherFocusReason);
}
