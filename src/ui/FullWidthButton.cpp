// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FullWidthButton.h"

#include "FocusRing.h"
#include <QAbstractButton>
#include <QPainter>

namespace FullWidthButton {

void setUp(QAbstractButton& button, const QString& name, Qt::FocusPolicy focus)
{
    button.setAccessibleName(name);
    button.setCursor(Qt::PointingHandCursor);
    button.setFocusPolicy(focus);
    // Expanding across and Fixed down: the button takes the column's whole width at the height of
    // its size hint.
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void paintFocusRing(QPainter& painter, const QAbstractButton& button, const QRectF& box, qreal radius,
                    const QPen& pen)
{
    // Nothing is drawn unless the keyboard put the focus here; the ring has no brush, so nothing
    // inside `box` is covered.
    if (!FocusRing::shown(button))
        return;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace FullWidthButton
