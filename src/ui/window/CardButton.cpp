// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CardButton.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QLayout>
#include <QPainter>

CardButton::CardButton(int floor, QWidget* parent)
    : QPushButton(parent)
{
    setMinimumHeight(floor);
    // WA_Hover makes the widget repaint as the pointer enters and leaves, which underMouse() in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lights up under the pointer or with a shown focus ring; a pressed card's fill is
    // 15% lighter.
    const bool lit = underMouse() || FocusRing::shown(*this);
    painter.setPen(QPen(lit ? QColor(0x5B, 0x8D, 0xFF, 140) : Aurora::hairline, 1));
    painter.setBrush(isDown() ? Aurora::void2.lighter(115) : Aurora::void2);
    // Insetting by half a pixel puts the 1-pixel outline on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

QSize CardButton::sizeHint() const
{
    // When child widgets are laid out inside the button, its size comes from that layout and not
    // from QPushButton's text size.
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

QSize CardButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}
