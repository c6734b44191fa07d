/*
 * A QAbstractButton drawn only as its picture. The picture is centred at its logical size and
 * shifted a pixel while pressed, and a dotted frame shows while the button has focus. Return and
 * Enter click it, and other keys go to the base class.
 */
#include "widgets/picture_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "widgets/ui_style.h"

namespace shell {

PictureButton::PictureButton(const QPixmap& picture, QWidget* parent)
    : QAbstractButton(parent), m_picture(picture) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PictureButton::sizeHint() const {
    return m_picture.isNull() ? QSize(161, 49) : m_picture.size();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    // Pressed, the picture sinks by a pixel as a push button's face does.
    const QPoint sunk = isDown() ? QPoint(1, 1) : QPoint(0, 0);
    if (m_picture.isNull()) {
        painter.fillRect(area, shell::kNavy);
    } else {
        // Logical size, so a high-DPI picture is centred by the size it shows. A picture larger
        // than the widget overhangs equally on each side and is clipped.
        QRect place(QPoint(0, 0), m_picture.size() / m_picture.devicePixelRatio());
        place.moveCenter(area.center());
        painter.drawPixmap(place.topLeft() + sunk, m_picture);
    }
    if (hasFocus()) {
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(area.adjusted(4, 4, -5, -5));
    }
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding the key down clicks only once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace shell
