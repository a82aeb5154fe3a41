// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Card.h"

#include "Aurora.h"

#include <QPainter>
#include <QVBoxLayout>

Card::Card(int padding, QWidget* parent)
    : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    // The layout keeps the padding, so children stay inside the outline.
    layout->setContentsMargins(padding, padding, padding, padding);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Aurora::hairline, 1));
    painter.setBrush(Aurora::void2);
    // The half-pixel inset puts the 1-pixel hairline on pixel centres, fully inside the widget;
    // corners use a 14-pixel radius.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}
