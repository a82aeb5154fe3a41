#include "TabPill.h"

#include "Aurora.h"

#include <QPainter>

TabPill::TabPill(const QString& title, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
{
    setText(title);
    setAccessibleName(title);
    setFont(Aurora::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TabPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize TabPill::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 32, 30};
}

void TabPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selected || underMouse() || hasFocus()) {
        painter.setPen(hasFocus() ? QPen(Aurora::iris, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_selected ? QColor(0xEF, 0xF6, 0xFD, 30) : Aurora::panel);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    painter.setPen(m_selected ? Aurora::paper : Aurora::paperSoft);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
