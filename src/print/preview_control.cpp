/*
 * Implements the print preview: a toolbar with a zoom menu, a print action and a find box with its
 * status label, above a view that lays the prepared pages out on a grey desk in one or two columns
 * and scrolls itself. PreviewControl holds the pages, the zoom mode and factor and the current
 * find hit, and PagesView reads these through its owner pointer to paint and to size the desk.
 * When the view is resized in a fit mode, PagesView calls back into ApplyZoom. SetPages stores new
 * pages, resets the find hit, enables printing, recomputes zoom and desk and scrolls to the first
 * page. Printing runs a QPrintDialog whose printer-properties dialogs A4Paper steers to A4, then
 * hands the printer to SendToPrinter; when there is no printer and PrintDialogOffersPdfFile is
 * false, a file chooser names a PDF file instead.
 */
#include "print/preview_control.h"

#include "typefaces/typefaces.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "print/page_renderer.h"
#include "print/print_queue.h"
#include "screen/screen_fit.h"

namespace print {

namespace {

// Grey desk around and between the pages, in screen pixels.
constexpr int kDeskGap = 12;
// Floor for a fitted zoom: FitZoom subtracts gaps and the scroll bar from the viewport, so a view
// 30 px wide with a 16 px bar gives (30 - 16 - 24) / pageWidth, which is negative and becomes
// 0.05.
constexpr double kMinZoom = 0.05;

// ApplyZoom indexes this by the mode's number, so the first seven ZoomMode values must be the
// percent modes in this order.
constexpr std::array<double, 7> kPercentZooms{2.0, 1.5, 1.0, 0.75, 0.5, 0.25, 0.1};

const QColor kDeskColour(0x80, 0x80, 0x80);
const QColor kShadowColour(0x40, 0x40, 0x40);
// Filled under the found box before RenderPage draws the text, so the text stays on top of the
// highlight.
const QColor kFoundColour(0xFF, 0xD8, 0x00, 0x90);

// The modes whose zoom depends on the view's size; only these are recomputed when the view is
// resized.
bool IsFitMode(ZoomMode mode) {
    return mode == ZoomMode::PageWidth || mode == ZoomMode::WholePage || mode == ZoomMode::TwoPages;
}

// Every shape is a fraction of `size`, so each size draws the same picture.
QPixmap DrawPrinter(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // Size 16 gives a 1 px pen and 64 gives 2 px.
    const double pen = std::max(1.0, s / 32);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), pen));
    // paper going in
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.27 * s, 0.06 * s, 0.46 * s, 0.36 * s));
    // body
    QLinearGradient body(0, 0.34 * s, 0, 0.78 * s);
    body.setColorAt(0, QColor(0xB8, 0xBE, 0xC8));
    body.setColorAt(1, QColor(0x6A, 0x72, 0x80));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.06 * s, 0.34 * s, 0.88 * s, 0.42 * s), 0.08 * s, 0.08 * s);
    // lamp
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xC0, 0x40));
    p.drawEllipse(QRectF(0.78 * s, 0.43 * s, 0.08 * s, 0.08 * s));
    // printed sheet coming out, with lines of text
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), pen));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.22 * s, 0.6 * s, 0.56 * s, 0.34 * s));
    // The text lines on the sheet are drawn only at 24 px and above.
    if (size >= 24) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x90), pen));
        for (double y : {0.7, 0.78, 0.86})
            p.drawLine(QPointF(0.3 * s, y * s), QPointF(0.7 * s, y * s));
    }
    return pixmap;
}

// An icon drawn at its sizes the first time it is drawn or asked about: the preview is built at start,
// hidden, and most runs never show it.
class DrawnWhenUsedIcon : public QIconEngine {
  public:
    using Draw = QPixmap (*)(int size);
    // Nothing is drawn here; the pixmaps are made by Icon() on first use.
    DrawnWhenUsedIcon(Draw draw, QList<int> sizes) : m_draw(draw), m_sizes(std::move(sizes)) {}

    // Every drawing override goes through Icon(), so the first paint or size query draws all the
    // sizes at once.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    // Answered from the size list without drawing, and only for the Normal mode and Off state;
    // every other combination reports no sizes.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (mode != QIcon::Normal || state != QIcon::Off)
            return {};
        QList<QSize> sizes;
        for (int size : m_sizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
    // The copy takes the icon as drawn so far; a clone made before the first draw draws on its
    // own.
    QIconEngine* clone() const override { return new DrawnWhenUsedIcon(*this); }
    QString key() const override { return QStringLiteral("DrawnWhenUsedIcon"); }

  private:
    // m_icon is null until a pixmap is added; with an empty size list it stays null and every call
    // runs the empty loop again.
    const QIcon& Icon() {
        if (m_icon.isNull())
            for (int size : m_sizes)
                m_icon.addPixmap(m_draw(size));
        return m_icon;
    }

    Draw m_draw;
    QList<int> m_sizes;
    QIcon m_icon;
};

// Drawn at once at three sizes: the handle goes first and the lens is drawn over its inner end.
QIcon MagnifierIcon() {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        // The handle pen is 1.6 px at size 16 and 3.2 px at size 32.
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), std::max(1.5, s / 10), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.6 * s, 0.6 * s), QPointF(0.9 * s, 0.9 * s));
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), std::max(1.0, s / 16)));
        p.setBrush(QColor(0xD0, 0xE8, 0xFF));
        p.drawEllipse(QRectF(0.1 * s, 0.1 * s, 0.55 * s, 0.55 * s));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The paper of the page. Qt's print dialog sets every printer to that printer's own default paper,
// which is Letter in some places, whatever paper the printer was given. The page is A4: the dialog
// shows A4 in the printer's properties when they open, and A4 is printed on unless the user confirmed
// another paper there (the page is then fitted on it, PlaceOnPaper) or the printer has no A4.
class A4Paper : public QObject {
  public:
    // The filter is application-wide and lasts as long as this object; Print keeps it on the stack
    // through dialog.exec().
    explicit A4Paper(QPrintDialog* dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }

    // After the dialog was accepted.
    void Apply(QPrinter& printer) const {
        // A paper the user confirmed is kept; otherwise A4 is set when the printer offers it, and
        // a printer without A4 keeps its own paper for PlaceOnPaper to fit the page on.
        if (!PaperConfirmed() && OffersA4(printer))
            printer.setPageSize(QPageSize(QPageSize::A4));
    }

  protected:
    // Only the first Show of each direct child of the print dialog picks A4; the property marks
    // it, so a reopened properties dialog keeps what the user chose there. Returning false lets
    // every event through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A printer's properties are a dialog of their own, made anew for each printer chosen.
        if (event->type() == QEvent::Show && watched->parent() == m_dialog &&
            !watched->property(kSeen).toBool()) {
            watched->setProperty(kSeen, true);
            for (QComboBox* sizes : PaperLists(watched))
                ChooseA4(sizes);
        }
        return false;
    }

  private:
    // Name of the dynamic property that marks a properties dialog as already handled.
    static constexpr const char* kSeen = "raschetPaperSeen";

    // The paper lists are found by object name; when no combo box has it, nothing is chosen and
    // PaperConfirmed finds no properties dialog.
    static QList<QComboBox*> PaperLists(const QObject* properties) {
        return properties->findChildren<QComboBox*>(QStringLiteral("pageSizeCombo"));
    }

    // Picks the first item whose data is a QPageSize with the A4 id; a list without one is left as
    // it is.
    static void ChooseA4(QComboBox* sizes) {
        for (int i = 0; i < sizes->count(); ++i) {
            const QVariant size = sizes->itemData(i);
            if (size.canConvert<QPageSize>() && size.value<QPageSize>().id() == QPageSize::A4) {
                sizes->setCurrentIndex(i);
                return;
            }
        }
    }

    // The user confirmed the printer's properties, with the paper shown there.
    bool PaperConfirmed() const {
        // Counts only direct child dialogs of the print dialog that hold a paper list and were
        // accepted; a properties dialog that was cancelled or never opened leaves the paper
        // unconfirmed.
        for (const QDialog* properties :
             m_dialog->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            if (!PaperLists(properties).isEmpty() && properties->result() == QDialog::Accepted)
                return true;
        return false;
    }

    // PDF output always takes A4; a real printer must list A4 among its supported sizes, and an
    // empty list counts as no A4.
    static bool OffersA4(const QPrinter& printer) {
        if (printer.outputFormat() == QPrinter::PdfFormat)
            return true;
        const QList<QPageSize> sizes = QPrinterInfo(printer).supportedPageSizes();
        return std::any_of(sizes.begin(), sizes.end(),
                           [](const QPageSize& size) { return size.id() == QPageSize::A4; });
    }

    // Not owned; the dialog outlives this object in Print.
    QPrintDialog* m_dialog;
};

} // namespace

// Text for the menu entries and the zoom button; a value outside the switch gives an empty string.
QString ZoomModeText(ZoomMode mode) {
    switch (mode) {
    case ZoomMode::Percent200:
        return QStringLiteral("200 %");
    case ZoomMode::Percent150:
        return QStringLiteral("150 %");
    case ZoomMode::Percent100:
        return QStringLiteral("100 %");
    case ZoomMode::Percent75:
        return QStringLiteral("75 %");
    case ZoomMode::Percent50:
        return QStringLiteral("50 %");
    case ZoomMode::Percent25:
        return QStringLiteral("25 %");
    case ZoomMode::Percent10:
        return QStringLiteral("10 %");
    case ZoomMode::PageWidth:
        return QStringLiteral("По ширине страницы");
    case ZoomMode::WholePage:
        return QStringLiteral("Страница целиком");
    case ZoomMode::TwoPages:
        return QStringLiteral("Две страницы");
    }
    return {};
}

// QIcon takes the engine, and the seven sizes are drawn only when the icon is first painted or its
// pixmaps are asked for.
QIcon PrinterIcon() {
    return QIcon(new DrawnWhenUsedIcon(DrawPrinter, {16, 24, 32, 48, 64, 128, 256}));
}

// The desk with the pages. It scrolls itself: the desk is drawn at an offset given by the scroll bars,
// centred in the view when it is smaller than the view.
class PagesView : public QAbstractScrollArea {
  public:
    // StrongFocus lets the view take focus by click or Tab, and WA_OpaquePaintEvent tells Qt that
    // paintEvent fills every dirty pixel, which it does with the desk colour.
    explicit PagesView(PreviewControl* owner) : QAbstractScrollArea(owner), m_owner(owner) {
        setFocusPolicy(Qt::StrongFocus);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken); // the lowered bevel
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Must follow every change of zoom or page count: the scroll ranges and the centring in
    // DeskOrigin both depend on the desk size.
    void SetDeskSize(QSize size) {
        m_desk = size;
        UpdateScrollBars();
        viewport()->update();
    }

    // Desk pixel of the view's top left corner.
    QPoint DeskOrigin() const {
        // A desk 500 px wide in a view 700 px wide gives x = -100, so the desk starts 100 px from
        // the view's left edge; a desk wider than the view takes the scroll bar's value.
        const QSize view = viewport()->size();
        const int x = m_desk.width() < view.width() ? -(view.width() - m_desk.width()) / 2
                                                    : horizontalScrollBar()->value();
        const int y = m_desk.height() < view.height() ? -(view.height() - m_desk.height()) / 2
                                                      : verticalScrollBar()->value();
        return {x, y};
    }

    // Desk coordinates; when the desk is smaller than the view, this is the whole desk.
    QRect VisibleDesk() const {
        return QRect(DeskOrigin(), viewport()->size()).intersected(QRect(QPoint(0, 0), m_desk));
    }

    // Scrolls `rect` of the desk to the middle of the view unless it is wholly in view already.
    void EnsureVisible(const QRect& rect) {
        // Centres the rect's middle; QScrollBar clamps the values to their range, so a box near
        // the desk's edge leaves the view against that edge.
        if (VisibleDesk().contains(rect))
            return;
        const QSize view = viewport()->size();
        horizontalScrollBar()->setValue(rect.center().x() - view.width() / 2);
        verticalScrollBar()->setValue(rect.center().y() - view.height() / 2);
    }

  protected:
    // Paints in desk coordinates: the origin shift turns view pixels into desk pixels, and only
    // pages that meet the dirty rect are drawn.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), kDeskColour);
        const QPoint origin = DeskOrigin();
        painter.translate(-origin);
        const QRect dirty = event->rect().translated(origin);
        // Unzoomed pixels per unit; the painter's scale applies the zoom to both the highlight and
        // RenderPage.
        const double ppu = PixelsPerUnit(*viewport());
        const FoundText found = m_owner->m_found;
        for (int i = 0; i < static_cast<int>(m_owner->m_pages.size()); ++i) {
            const QRectF place = m_owner->PageOnDesk(i);
            // Four extra pixels cover the shadow drawn 3 px below and to the right of the page.
            if (!place.adjusted(0, 0, 4, 4).intersects(dirty))
                continue;
            painter.fillRect(place.translated(3, 3), kShadowColour);
            painter.fillRect(place, Qt::white);
            painter.save();
            painter.setClipRect(place);
            painter.translate(place.topLeft());
            // RenderPage draws at PixelsPerUnit of the device, so scaling by the zoom makes the
            // page fill its slot on the desk.
            painter.scale(m_owner->m_zoom, m_owner->m_zoom);
            const PreparedPage& page = m_owner->m_pages[static_cast<std::size_t>(i)];
            if (found.page == i)
                painter.fillRect(BoxRect(page.boxes[static_cast<std::size_t>(found.box)], ppu), kFoundColour);
            RenderPage(painter, page);
            painter.restore();
        }
    }

    // The scroll ranges come first; in a fit mode ApplyZoom then recomputes the zoom and sets the
    // desk size again.
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        UpdateScrollBars();
        if (IsFitMode(m_owner->m_zoomMode))
            m_owner->ApplyZoom();
    }

    // No pixels are shifted: DeskOrigin reads the scroll bar values, so a full repaint at the new
    // origin is enough.
    void scrollContentsBy(int, int) override { viewport()->update(); }

  private:
    // A desk that fits the view gets a range of zero, which matches the centring in DeskOrigin.
    void UpdateScrollBars() {
        const QSize view = viewport()->size();
        horizontalScrollBar()->setRange(0, std::max(0, m_desk.width() - view.width()));
        horizontalScrollBar()->setPageStep(view.width());
        horizontalScrollBar()->setSingleStep(20);
        verticalScrollBar()->setRange(0, std::max(0, m_desk.height() - view.height()));
        verticalScrollBar()->setPageStep(view.height());
        verticalScrollBar()->setSingleStep(20);
    }

    // The owning PreviewControl, which is also the parent widget; its pages, zoom and find hit are
    // read on every paint.
    PreviewControl* m_owner;
    QSize m_desk;
};

PreviewControl::PreviewControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frPreview"));
    // One 11-pixel font for the whole control, toolbar included.
    QFont controlFont(typefaces::InstalledFamily(QStringLiteral("Arial")));
    controlFont.setPixelSize(11);
    setFont(controlFont);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(16, 16));

    m_zoomButton = new QToolButton(m_toolBar);
    m_zoomButton->setObjectName(QStringLiteral("ZoomButton"));
    m_zoomButton->setPopupMode(QToolButton::InstantPopup);
    m_zoomButton->setToolTip(QStringLiteral("Масштаб"));
    auto* zoomMenu = new QMenu(m_zoomButton);
    m_zoomGroup = new QActionGroup(this);
    m_zoomGroup->setExclusive(true);
    // Actions are added in mode order, so an action's index in the group equals its mode's number,
    // which ZoomAction relies on; the separator splits the percent modes from the fit modes.
    for (int i = 0; i < kZoomModeCount; ++i) {
        const auto mode = static_cast<ZoomMode>(i);
        if (mode == ZoomMode::PageWidth)
            zoomMenu->addSeparator();
        QAction* action = zoomMenu->addAction(ZoomModeText(mode));
        action->setCheckable(true);
        action->setData(i);
        m_zoomGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { SetZoomMode(mode); });
    }
    m_zoomButton->setMenu(zoomMenu);
    // Wide enough for every mode's text, so the toolbar does not shift when the zoom changes.
    int zoomWidth = 0;
    // The button's text is then set for real by SetZoomMode at the end of the constructor.
    for (int i = 0; i < kZoomModeCount; ++i) {
        m_zoomButton->setText(ZoomModeText(static_cast<ZoomMode>(i)));
        zoomWidth = std::max(zoomWidth, m_zoomButton->sizeHint().width());
    }
    m_zoomButton->setMinimumWidth(zoomWidth);
    m_toolBar->addWidget(m_zoomButton);
    m_toolBar->addSeparator();

    m_printAction = m_toolBar->addAction(PrinterIcon(), QStringLiteral("Печать"));
    m_printAction->setObjectName(QStringLiteral("PrintAction"));
    m_printAction->setShortcut(QKeySequence::Print);
    m_printAction->setToolTip(QStringLiteral("Печать (Ctrl+P)"));
    connect(m_printAction, &QAction::triggered, this, &PreviewControl::Print);
    m_toolBar->addSeparator();

    m_findEdit = new QLineEdit(m_toolBar);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setPlaceholderText(QStringLiteral("Текст для поиска"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(220);
    m_toolBar->addWidget(m_findEdit);
    m_findAction = m_toolBar->addAction(MagnifierIcon(), QStringLiteral("Найти"));
    m_findAction->setObjectName(QStringLiteral("FindAction"));
    m_findAction->setShortcut(QKeySequence::FindNext);
    m_findAction->setToolTip(QStringLiteral("Найти текст на страницах (F3 - следующее место)"));
    // Ctrl+F focuses the find box and selects its text; added to this widget with Qt's default
    // window-wide shortcut context.
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    addAction(focusFind);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_findEdit->setFocus(Qt::ShortcutFocusReason);
        m_findEdit->selectAll();
    });
    // The find action's button, F3 and Return in the box all run the same search step.
    connect(m_findAction, &QAction::triggered, this, &PreviewControl::OnFindTriggered);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &PreviewControl::OnFindTriggered);
    // A new text is searched from the start.
    connect(m_findEdit, &QLineEdit::textEdited, this, [this] {
        m_found = {};
        m_findStatus->clear();
        m_view->viewport()->update();
    });
    m_findStatus = new QLabel(m_toolBar);
    m_findStatus->setObjectName(QStringLiteral("FindStatus"));
    m_findStatus->setContentsMargins(8, 0, 0, 0);
    m_toolBar->addWidget(m_findStatus);

    m_view = new PagesView(this);
    m_view->setObjectName(QStringLiteral("PagesView"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);

    // Sets the button's text, checks the 100 % action and sizes the desk for one empty page slot.
    SetZoomMode(ZoomMode::Percent100);
    UpdatePrintAvailability();
}

PreviewControl::~PreviewControl() = default;

// An empty title is replaced by TitleText(). ApplyZoom runs before ShowPage(0) so that the desk
// has the new page count before it is scrolled to the top.
void PreviewControl::SetPages(PreparedPages pages, const QString& title) {
    m_pages = std::move(pages);
    m_title = title.isEmpty() ? TitleText() : title;
    m_found = {};
    m_findStatus->clear();
    UpdatePrintAvailability();
    ApplyZoom();
    ShowPage(0);
}

// QList::value gives null for an index outside the list, so callers check the result.
QAction* PreviewControl::ZoomAction(ZoomMode mode) const {
    const QList<QAction*> actions = m_zoomGroup->actions();
    return actions.value(static_cast<int>(mode));
}

// The zoom is reapplied even when the mode is unchanged; the signal is emitted only on a real
// change.
void PreviewControl::SetZoomMode(ZoomMode mode) {
    const bool changed = mode != m_zoomMode;
    m_zoomMode = mode;
    if (QAction* action = ZoomAction(mode))
        action->setChecked(true);
    m_zoomButton->setText(ZoomModeText(mode));
    ApplyZoom();
    if (changed)
        emit zoomModeChanged(mode);
}

double PreviewControl::ScreenPixelsPerUnit() const {
    return PixelsPerUnit(*m_view->viewport());
}

int PreviewControl::Columns() const {
    return m_zoomMode == ZoomMode::TwoPages ? 2 : 1;
}

// Every page gets a slot of the same size: the largest width and height among the pages, never
// less than A4, rounded to whole pixels so all slots line up.
QSizeF PreviewControl::PageSizeOnDesk() const {
    double width = kA4WidthUnits;
    double height = kA4HeightUnits;
    for (const PreparedPage& page : m_pages) {
        width = std::max(width, page.width);
        height = std::max(height, page.height);
    }
    const double scale = ScreenPixelsPerUnit() * m_zoom;
    return {std::round(width * scale), std::round(height * scale)};
}

// Pages run in rows: with two columns, page 3 is in column 1 of row 1, at x = 12 + (w + 12) and y
// = 12 + (h + 12).
QRectF PreviewControl::PageOnDesk(int page) const {
    const QSizeF size = PageSizeOnDesk();
    const int columns = Columns();
    const int column = page % columns;
    const int row = page / columns;
    return {kDeskGap + column * (size.width() + kDeskGap), kDeskGap + row * (size.height() + kDeskGap),
            size.width(), size.height()};
}

// Always fits an A4 page, not the largest page. A scroll bar's width is set aside only when the
// pages will overflow the height: always for page width, from two pages for a whole page and from
// three pages for two pages.
double PreviewControl::FitZoom(QSize viewport) const {
    const double ppu = ScreenPixelsPerUnit();
    const double pageWidth = kA4WidthUnits * ppu;
    const double pageHeight = kA4HeightUnits * ppu;
    const int pages = std::max<int>(1, static_cast<int>(m_pages.size()));
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    const double width = viewport.width();
    const double height = viewport.height();
    switch (m_zoomMode) {
    case ZoomMode::PageWidth:
        // Taller than the view: the vertical scroll bar takes its share of the width.
        return (width - scrollBar - 2.0 * kDeskGap) / pageWidth;
    case ZoomMode::WholePage: {
        const double w = width - (pages > 1 ? scrollBar : 0) - 2.0 * kDeskGap;
        return std::min(w / pageWidth, (height - 2.0 * kDeskGap) / pageHeight);
    }
    case ZoomMode::TwoPages: {
        // Three gaps: left of, between and right of the two pages.
        const double w = width - (pages > 2 ? scrollBar : 0) - 3.0 * kDeskGap;
        return std::min(w / (2 * pageWidth), (height - 2.0 * kDeskGap) / pageHeight);
    }
    default:
        return 1;
    }
}

// The page in view before the change is shown again after it, so zooming keeps its place.
void PreviewControl::ApplyZoom() {
    const int before = m_pages.empty() ? 0 : CurrentPage();
    if (IsFitMode(m_zoomMode))
        m_zoom = std::max(kMinZoom, FitZoom(m_view->maximumViewportSize()));
    else
        m_zoom = kPercentZooms[static_cast<std::size_t>(m_zoomMode)];

    const int columns = Columns();
    const int count = std::max<int>(1, static_cast<int>(m_pages.size()));
    // Rows round up: five pages in two columns need three rows.
    const int rows = (count + columns - 1) / columns;
    const QSizeF page = PageSizeOnDesk();
    // A single page in two-page mode gets a desk only one page wide.
    const int usedColumns = std::min(columns, count);
    m_view->SetDeskSize(QSize(static_cast<int>(kDeskGap + usedColumns * (page.width() + kDeskGap)),
                              static_cast<int>(kDeskGap + rows * (page.height() + kDeskGap))));
    // Page 0 is not scrolled to, so the present scroll position stays.
    if (before > 0)
        ShowPage(before);
}

// The last page whose slot, with the gap above it, begins at or above the middle of the view; the
// strict > keeps the first page of a row, since a second-column page has the same top as the
// first.
int PreviewControl::CurrentPage() const {
    const QRect visible = m_view->VisibleDesk();
    const double middle = visible.top() + visible.height() / 2.0;
    // The first page of the last row of pages that begins above the middle.
    int current = 0;
    for (int i = 1; i < static_cast<int>(m_pages.size()); ++i) {
        const double top = PageOnDesk(i).top();
        if (top - kDeskGap <= middle && top > PageOnDesk(current).top())
            current = i;
    }
    return current;
}

// Out-of-range pages are clamped to the first or last; the gap above the page stays in view, and
// the view scrolls back to the left edge.
void PreviewControl::ShowPage(int page) {
    if (m_pages.empty())
        return;
    page = std::clamp(page, 0, static_cast<int>(m_pages.size()) - 1);
    m_view->verticalScrollBar()->setValue(static_cast<int>(PageOnDesk(page).top()) - kDeskGap);
    m_view->horizontalScrollBar()->setValue(0);
    m_view->viewport()->update();
}

// A hit outside the pages or boxes gives an empty rect; otherwise the box is scaled by zoom and
// pixels per unit, moved onto its page's slot and rounded outward to whole pixels.
QRect PreviewControl::BoxOnDesk(FoundText at) const {
    if (at.page < 0 || at.page >= static_cast<int>(m_pages.size()))
        return {};
    const PreparedPage& page = m_pages[static_cast<std::size_t>(at.page)];
    if (at.box < 0 || at.box >= static_cast<int>(page.boxes.size()))
        return {};
    const QRectF box = BoxRect(page.boxes[static_cast<std::size_t>(at.box)], ScreenPixelsPerUnit() * m_zoom);
    return box.translated(PageOnDesk(at.page).topLeft()).toAlignedRect();
}

QRect PreviewControl::VisibleDesk() const {
    return m_view->VisibleDesk();
}

QPoint PreviewControl::DeskOrigin() const {
    return m_view->DeskOrigin();
}

QWidget* PreviewControl::View() const {
    return m_view->viewport();
}

// Continues from the last hit held in m_found. A miss with an empty text shows no message; a hit
// is scrolled into view.
bool PreviewControl::FindNext(const QString& text) {
    m_found = FindText(m_pages, text, m_found);
    m_view->viewport()->update();
    if (m_found.page < 0) {
        m_findStatus->setText(text.isEmpty() ? QString() : QStringLiteral("Текст не найден"));
        return false;
    }
    m_findStatus->clear();
    m_view->EnsureVisible(BoxOnDesk(m_found));
    return true;
}

// An empty find box gets the focus instead of a search.
void PreviewControl::OnFindTriggered() {
    const QString text = m_findEdit->text();
    if (text.isEmpty()) {
        m_findEdit->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    FindNext(text);
}

void PreviewControl::UpdatePrintAvailability() {
    m_printAction->setEnabled(!m_pages.empty());
}

// The availability is checked again, so a call without pages does nothing. HighResolution, A4
// portrait, one collated copy and the title as document name are the defaults the dialog opens
// with.
void PreviewControl::Print() {
    UpdatePrintAvailability();
    if (!m_printAction->isEnabled())
        return;
    const int count = static_cast<int>(m_pages.size());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setDocName(m_title);
    // Without any printer installed the printer starts as a PDF file, the dialog's only choice: it gets
    // a name in the home folder, as the dialog itself gives one under X11 (elsewhere it offers the bare
    // folder). With a printer the dialog starts on the default printer as before.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(QDir::home().filePath(m_title + QStringLiteral(".pdf")));

    // Only when the printer is a PDF file and the print dialog offers no PDF file does a file
    // chooser replace the dialog; a cancelled chooser prints nothing.
    if (printer.outputFormat() == QPrinter::PdfFormat && !PrintDialogOffersPdfFile()) {
        // No printer, and a print dialog that offers nothing else: the pages go into a PDF file.
        const QString file =
            QFileDialog::getSaveFileName(this, QStringLiteral("Печать в файл PDF"), printer.outputFileName(),
                                         QStringLiteral("Документы PDF (*.pdf)"));
        if (file.isEmpty())
            return;
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::AllPages);
        PrintOn(printer);
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // Printing to a PDF file is offered with or without printers: without one it is the only choice.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // Both the dialog's limits and the printer's range span every page, numbered from 1.
    dialog.setMinMax(1, count);
    printer.setFromTo(1, count);
    printer.setPrintRange(QPrinter::AllPages);
    // The dialog and the dialogs it opens (the printer's properties, the file chooser) stay on the
    // screen as they grow.
    screen::KeepDialogsOnScreen();
    // Lives until Print returns, so its filter is active while the dialog and its properties
    // dialogs are open.
    const A4Paper paper(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    paper.Apply(printer);
    PrintOn(printer);
}

// CurrentPage is passed for the dialog's current-page choice; SendToPrinter fills `reason` on
// failure and `hold` with a note about a job that waits.
bool PreviewControl::PrintOn(QPrinter& printer) {
    QString reason;
    QString hold;
    if (SendToPrinter(printer, m_pages, CurrentPage(), &reason, &hold)) {
        // What the user could not see coming: the page put on another paper, a job that waits.
        QStringList notes{PaperNotice(PlaceOnPaper(printer), printer.pageLayout().pageSize().name()), hold};
        // Empty notes are dropped, so an A4 job that does not wait shows no message at all.
        notes.removeAll(QString());
        if (!notes.isEmpty())
            QMessageBox::information(this, window()->windowTitle(), notes.join(QStringLiteral("\n\n")));
        return true;
    }
    // The reason is appended only to the printer message, not to the file message.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    QMessageBox::warning(
        this, window()->windowTitle(),
        toFile ? QStringLiteral("Не удалось записать страницы в файл %1.").arg(printer.outputFileName())
               : QStringLiteral("Не удалось напечатать страницы на принтере %1.").arg(printer.printerName()) +
                     (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    return false;
}

} // namespace print
