// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Glyph.h"

#include <QPainter>
#include <QPainterPath>

Glyph::Glyph(Shape shape, const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_color(color)
    , m_size(size)
{
    // The size is fixed and square, because draw() scales every shape to the side of its box.
    setFixedSize(size, size);
    // The symbol lets clicks through to whatever is under it, so it can sit on buttons or rows
    // without catching them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Glyph::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Glyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, m_shape, m_color, QRectF(rect()));
}

void Glyph::draw(QPainter& painter, Shape shape, const QColor& color, const QRectF& box)
{
    // save and restore leave the pen, brush and hints as the caller had them, since draw() also
    // paints into other widgets' painters.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes are drawn in the largest centred square of the box, with every position a fraction of
    // its side s; a 20 by 30 box gives s = 20 and a square from y 5 to y 25.
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
    // Line shapes use a pen a tenth of s thick, never under 1.2 px; at s = 18 that is 1.8 px.
    QPen pen(color, std::max(1.2, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (shape) {
    // Two figures, each a head circle over half-pie shoulders; the second is smaller, sits to the
    // right and has 60% of the colour's alpha.
    case Shape::people: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(r.left() + s * 0.36, r.top() + s * 0.3), s * 0.16, s * 0.16);
        // drawPie angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
        // the ellipse.
        painter.drawPie(QRectF(r.left() + s * 0.08, r.top() + s * 0.52, s * 0.56, s * 0.6), 0, 180 * 16);
        QColor back = color;
        back.setAlphaF(color.alphaF() * 0.6);
        painter.setBrush(back);
        painter.drawEllipse(QPointF(r.left() + s * 0.7, r.top() + s * 0.34), s * 0.13, s * 0.13);
        painter.drawPie(QRectF(r.left() + s * 0.5, r.top() + s * 0.56, s * 0.42, s * 0.5), 0, 180 * 16);
        break;
    }
    case Shape::warning: {
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.top() + s * 0.08);
        triangle.lineTo(r.right() - s * 0.04, r.bottom() - s * 0.1);
        triangle.lineTo(r.left() + s * 0.04, r.bottom() - s * 0.1);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(triangle);
        // The stroke and dot inside the triangle use a fixed colour rather than `color`, so they
        // show against the filled triangle.
        painter.setPen(QPen(QColor(0x06, 0x0D, 0x1A), std::max(1.4, s / 9), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(r.center().x(), r.top() + s * 0.38), QPointF(r.center().x(), r.top() + s * 0.62));
        // With the round cap, drawPoint gives a round dot as wide as the pen.
        painter.drawPoint(QPointF(r.center().x(), r.top() + s * 0.76));
        break;
    }
    case Shape::check:
        painter.setPen(pen);
        painter.drawPolyline(QList<QPointF>{{r.left() + s * 0.18, r.top() + s * 0.52},
                                            {r.left() + s * 0.42, r.top() + s * 0.76},
                                            {r.left() + s * 0.84, r.top() + s * 0.26}});
        break;
    case Shape::close:
        painter.setPen(pen);
        painter.drawLine(r.topLeft() + QPointF(s * 0.25, s * 0.25), r.bottomRight() - QPointF(s * 0.25, s * 0.25));
        painter.drawLine(r.topRight() + QPointF(-s * 0.25, s * 0.25), r.bottomLeft() + QPointF(s * 0.25, -s * 0.25));
        break;
    case Shape::ellipsis:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Three dots sit at 22%, 50% and 78% of the side, on the vertical centre line.
        for (qreal x : {0.22, 0.5, 0.78})
            painter.drawEllipse(QPointF(r.left() + s * x, r.center().y()), s * 0.08, s * 0.08);
        break;
    case Shape::dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot fills the whole square.
        painter.drawEllipse(r);
        break;
    }
    painter.restore();
}
