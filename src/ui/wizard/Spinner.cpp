// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Spinner.h"

#include "Aurora.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(16, 16);
    // Each 80 ms tick turns the arc 30 degrees, so a full turn takes 12 ticks, 960 ms.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Aurora::bloom, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree; the negative start moves the arc clockwise, and
    // the 2-pixel inset keeps the 2-pixel pen inside the widget.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer starts with the widget's showing and stops on hiding, so a hidden spinner does no
    // work.
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
