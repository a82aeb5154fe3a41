// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TabPill.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QPainter>

TabPill::TabPill(const QString& title, bool selected, QWidget* parent)
    : SelectableButton(title, selected, parent)
{
}

QSize TabPill::sizeHint() const
{
    // The text width plus 16 on each side, at a fixed 30 high; a 60-pixel title gives 92 by 30.
    return {fontMetrics().horizontalAdvance(text()) + 32, 30};
}

void TabPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The rect is inset by half a pixel so the 1-pixel outline lands on whole pixels inside the
    // widget. Half the height as radius makes a capsule.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The selected fill is a faint near-white at alpha 30, and the iris outline appears only while
    // the focus ring is shown.
    paintHighlight(painter, box, box.height() / 2, isSelected(), isLit(), QColor(0xEF, 0xF6, 0xFD, 30),
                   FocusRing::shown(*this) ? QPen(Aurora::iris, 1) : QPen(Qt::NoPen));
    painter.setPen(titleColour());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
