/*
 * Builds the fixed-size help dialog. The HTML instructions are laid out once, at kPageWidth, into
 * a QTextDocument the dialog owns. A child widget covering the client area paints that document on
 * each repaint. The dialog frees itself when closed and is fitted on the screen from its show
 * event. ShowHelpModeless keeps at most one modeless dialog per QPointer, bringing the existing
 * one forward instead of making another.
 */
#include "shell/help_form.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

#include "artwork/artwork.h"
#include "screen/screen_fit.h"
#include "typefaces/typefaces.h"

namespace {

// The steps in bold serif, the rest in the window's sans; Liberation fonts stand in for the desktop's.
const char* const kInstructions = R"(
<div style="font-family:'Liberation Sans'; font-size:26px; font-weight:bold; color:#0000c8;">
Как рассчитать необходимое количество материалов</div>
<p style="font-family:'Liberation Sans'; font-size:17px; margin-top:12px; margin-bottom:4px;">
Чтобы выполнить расчет, снимите с автомобиля следующие размеры:</p>
<ol style="font-family:'Liberation Serif'; font-size:17px; font-weight:bold; color:#000000; line-height:115%;
           margin-top:0px; margin-bottom:0px; -qt-list-indent:1;">
<li>длину автомобиля от передней двери до задней стенки багажника;</li>
<li>ширину кузова;</li>
<li>длину и ширину крыши;</li>
<li>длину и ширину капота;</li>
<li>длину и ширину крышки багажника (кроме автомобилей с кузовом хэтчбек).<br>
Все размеры записываются в <span style="color:#e00000;">МИЛЛИМЕТРАХ</span>.</li>
<li>Введите полученные значения в соответствующие ячейки.</li>
<li>Выберите количество дверей.</li>
<li>Выберите вид и тип материала для каждой детали кузова.</li>
<li>Отметьте галочкой нужные дополнительные опции.</li>
</ol>
<p style="font-family:'Liberation Sans'; font-size:16px; margin-top:14px;">
В таблице показываются выбранные материалы в квадратных метрах и в листах. Если ввести цены в свободные
ячейки рядом с каждым материалом, программа покажет полную стоимость материалов на автомобиль и общий
вес. Чтобы рассчитать одну деталь кузова, заполните только ее ячейки, а остальные оставьте пустыми.</p>
<p style="font-family:'Liberation Sans'; font-size:17px; font-weight:bold; margin-top:10px;">
Расчет выполняется автоматически.</p>
<p style="font-family:'Liberation Sans'; font-size:12px; color:#404040; margin-top:22px;">
Цены материалов вводятся в таблицу один раз: программа запоминает их вместе с последними размерами и
выбранными материалами до следующего запуска.</p>
<p style="font-family:'Liberation Sans'; font-size:17px; font-weight:bold; color:#0000c8; margin-top:8px;">
Расчет материалов — шумо-, вибро- и теплоизоляция вашего автомобиля.</p>
)";

// Image1: the instructions drawn at their natural size from the top-left corner; what lies beyond the
// client area is cut off.
class InstructionsPicture : public QWidget {
  public:
    // Holds the dialog's document by reference and never copies it.
    InstructionsPicture(QTextDocument& page, QWidget* parent) : QWidget(parent), m_page(page) {
        setObjectName(QStringLiteral("Image1"));
        // paintEvent fills the whole rectangle white before drawing, so Qt need not erase the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The clip is kPageWidth wide and as tall as the widget, so text laid out below the client
        // area is cut off rather than drawn outside.
        m_page.drawContents(&painter, QRectF(0, 0, THelpForm::kPageWidth, height()));
    }

  private:
    QTextDocument& m_page;
};

} // namespace

THelpForm::THelpForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_page(new QTextDocument(this)) {
    setObjectName(QStringLiteral("HelpForm"));
    // Closing frees the dialog. That clears the QPointer in ShowHelpModeless, so its next call
    // makes a fresh dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Помощь"));
    setWindowIcon(shell::HelpBookIcon());
    setFont(typefaces::WindowFont(11));
    // The same size as the picture's geometry. FitFixedWindow takes this as the designed size on
    // the first show.
    setFixedSize(kClientWidth, kClientHeight);
    // The designed frame position; FitFixedWindow moves it where it would not fit on the available
    // area.
    move(324, 26);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_page->setDocumentMargin(16);
    m_page->setDefaultFont(typefaces::WindowFont(15));
    m_page->setHtml(QString::fromUtf8(kInstructions));
    // Fixing the text width lays the document out at the same width paintEvent clips to.
    m_page->setTextWidth(kPageWidth);
    (new InstructionsPicture(*m_page, this))->setGeometry(0, 0, kClientWidth, kClientHeight);
}

THelpForm::~THelpForm() = default;

void THelpForm::showEvent(QShowEvent* event) {
    // Runs before QDialog::showEvent, before the window is mapped, as FitFixedWindow needs. A
    // dialog larger than the available area gets its picture wrapped in a scrolling area.
    screen::FitFixedWindow(this);
    QDialog::showEvent(event);
}

void THelpForm::keyPressEvent(QKeyEvent* event) {
    // Escape is accepted and not passed on, so QDialog's own handling never rejects the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // the window has no key of its own for closing
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowHelpModeless(QWidget* mainWindow, QPointer<THelpForm>& helpForm) {
    // The pointer is non-null only while the self-freeing dialog still exists.
    if (helpForm) {
        helpForm->raise();
        helpForm->activateWindow();
        return;
    }
    helpForm = new THelpForm(mainWindow); // owned by the calculation window, frees itself on close
    // show() returns at once, unlike exec(), leaving the calculation window usable beside the
    // help.
    helpForm->show();
}
