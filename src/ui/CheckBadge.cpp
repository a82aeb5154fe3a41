// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CheckBadge.h"

#include "Aurora.h"

#include <QPainter>

CheckBadge::CheckBadge(QWidget* parent)
    : QWidget(parent)
{
    // Fixed at the 58 by 58 hint, so layouts can't resize the circle.
    setFixedSize(sizeHint());
    setFont(Aurora::font(28, QFont::DemiBold));
}

void CheckBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = Aurora::mint;
    // An alpha of 38 out of 255 gives a faint mint disc beneath the check drawn in full mint.
    fill.setAlpha(38);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(Aurora::mint);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("✓"));
}
