#include "NavItem.h"

#include "Aurora.h"
#include "Glyph.h"

#include <QPainter>

NavItem::NavItem(const QString& title, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
{
    setText(title);
    setAccessibleName(title);
    setFont(Aurora::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void NavItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void NavItem::paintBackground(QPainter& painter, const QRectF& box, bool selected, bool hover)
{
    if (!selected && !hover)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? QColor(0x5B, 0x8D, 0xFF, 46) : Aurora::panel);
    painter.drawRoundedRect(box, 9, 9);
    painter.restore();
}

void NavItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
    paintBackground(painter, box, m_selected, underMouse() || hasFocus());
    Glyph::draw(painter, Glyph::Shape::people, m_selected ? Aurora::paper : Aurora::paperSoft,
                QRectF(box.left() + 10, box.center().y() - 9, 18, 18));
    painter.setPen(m_selected ? Aurora::paper : Aurora::paperSoft);
    painter.drawText(box.adjusted(38, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
