#include "ModalLayer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ModalLayer::ModalLayer(QWidget* parent)
    : QWidget(parent)
{
    hide();
    parent->installEventFilter(this);
}

void ModalLayer::setBox(QWidget* box)
{
    if (m_box && m_box != box)
        m_box->deleteLater();
    m_box = box;
    if (!box) {
        hide();
        return;
    }
    box->setParent(this);
    box->show();
    place();
    show();
    raise();
}

void ModalLayer::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    if (!m_box)
        return;
    const QSize room = size() - QSize(48, 48);
    QSize wanted = m_box->sizeHint().expandedTo(m_box->minimumSize()).boundedTo(room);
    if (m_box->hasHeightForWidth())
        wanted.setHeight(std::min(room.height(), m_box->heightForWidth(wanted.width())));
    m_box->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, (height() - wanted.height()) / 2), wanted));
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalLayer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0x02, 0x06, 0x0E, 150));
}

void ModalLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
