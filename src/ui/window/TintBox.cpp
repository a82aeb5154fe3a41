// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TintBox.h"

#include "Aurora.h"

#include <QPainter>

TintBox::TintBox(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
{
}

void TintBox::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void TintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opaque under the tint, so that a box laid over a page hides it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Aurora::void2);
    painter.drawRoundedRect(box, 12, 12);
    QColor fill = m_tint;
    fill.setAlpha(30);
    QColor line = m_tint;
    line.setAlpha(80);
    painter.setPen(QPen(line, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);
}
