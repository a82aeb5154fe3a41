// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LinkButton.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QPainter>

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFont(Aurora::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal LinkButton::opacity() const
{
    // Only the pressed state dims the label; paintEvent replaces this value with 0.4 while the
    // button is disabled.
    return isDown() ? 0.7 : 1.0;
}

QSize LinkButton::sizeHint() const
{
    // Text width and line height plus 4 px each: a label 60 px wide and 16 px high gives 64 × 20.
    // With the fixed size policy this is the button's size.
    return {fontMetrics().horizontalAdvance(text()) + 4, fontMetrics().height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? opacity() : 0.4);
    QFont label = font();
    // The underline stands in for a focus frame and appears only when FocusRing::shown allows it.
    label.setUnderline(FocusRing::shown(*this));
    painter.setFont(label);
    painter.setPen(Aurora::bloom);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
