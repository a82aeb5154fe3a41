// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Avatar.h"

#include "Aurora.h"

#include <QPainter>

Avatar::Avatar(const QString& id, const QString& name, int size, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_name(name)
    , m_size(size)
{
    setFixedSize(size, size);
    // The letter is 0.46 of the side: a 40-pixel avatar gets an 18-pixel letter, since 18.4 rounds
    // down.
    setFont(Aurora::font(0.46 * size, QFont::Bold));
}

void Avatar::setProfile(const QString& id, const QString& name)
{
    m_id = id;
    m_name = name;
    // The size stays; only colour and letter change on repaint.
    update();
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawing goes through the static paint, so other widgets can draw the same avatar without
    // one.
    paint(painter, QRectF(0, 0, m_size, m_size), m_id, m_name);
}

void Avatar::paint(QPainter& painter, const QRectF& box, const QString& id, const QString& name)
{
    // save and restore leave the caller's pen, brush, font and hints as they were, so paint can
    // sit amid other drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Aurora::avatarColor(id));
    painter.drawEllipse(box);
    // The letter follows the box height, not the widget's font.
    painter.setFont(Aurora::font(0.46 * box.height(), QFont::Bold));
    painter.setPen(QColor(0x05, 0x10, 0x22));
    painter.drawText(box, Qt::AlignCenter, Aurora::initial(name));
    painter.restore();
}
