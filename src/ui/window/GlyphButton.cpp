// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "GlyphButton.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QPainter>

GlyphButton::GlyphButton(Glyph::Shape shape, const QColor& color, int size, QWidget* parent)
    : QAbstractButton(parent)
    , m_shape(shape)
    , m_color(color)
    , m_size(size)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The round panel shows on hover, on keyboard focus as FocusRing decides, and while the button
    // is pressed, so the borderless button still shows its state.
    if (underMouse() || FocusRing::shown(*this) || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Aurora::panel);
        painter.drawEllipse(QRectF(rect()));
    }
    // The symbol is drawn 4 px inside the edge, so a 24 px button has a 16 px symbol; while the
    // button is pressed it uses darker(130).
    Glyph::draw(painter, m_shape, isDown() ? m_color.darker(130) : m_color, QRectF(rect()).adjusted(4, 4, -4, -4));
}
