// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NavItem.h"

#include "Aurora.h"
#include "Glyph.h"

#include <QPainter>

NavItem::NavItem(const QString& title, bool selected, QWidget* parent)
    : SelectableButton(title, selected, parent)
{
}

void NavItem::paintBackground(QPainter& painter, const QRectF& box, bool selected, bool hover)
{
    // The selected and hover state go to paintHighlight with a corner radius of 9 and a tint whose
    // alpha is 46 of 255.
    paintHighlight(painter, box, 9, selected, hover, QColor(0x5B, 0x8D, 0xFF, 46));
}

void NavItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The highlight is inset 6 px at the sides and 2 px at the top and bottom, so neighbouring
    // items show a gap.
    const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
    paintBackground(painter, box, isSelected(), isLit());
    // An 18 px people symbol starts 10 px into the highlight, centred vertically; the title starts
    // at 38, which leaves 10 px after the symbol.
    Glyph::draw(painter, Glyph::Shape::people, titleColour(), QRectF(box.left() + 10, box.center().y() - 9, 18, 18));
    painter.setPen(titleColour());
    painter.drawText(box.adjusted(38, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
