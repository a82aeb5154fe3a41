// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TrayIconArt.h"

#include "Aurora.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Paints the image afresh at each size and scale, so it stays sharp in any
// panel. A mark that carries its meaning in its colour keeps it also on a
// disabled menu row.
class PaintedIcon final : public QIconEngine {
public:
    // dim halves the opacity of a disabled icon, while keepColour paints it unchanged.
    enum class WhenDisabled { dim, keepColour };

    explicit PaintedIcon(Painter paint, WhenDisabled disabled = WhenDisabled::dim)
        : m_paint(std::move(paint))
        , m_disabled(disabled)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // save() and restore() keep the opacity and render hint from leaking into the caller's
        // painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled && m_disabled == WhenDisabled::dim)
            painter->setOpacity(0.5);
        m_paint(*painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The plain pixmap is the scaled one at scale 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Example: size 16x16 at scale 2 gives a 32x32 pixmap with device pixel ratio 2. It is
        // painted in 16x16 logical coordinates, so the shapes use every device pixel.
        QPixmap image(size * scale);
        // The transparent fill keeps the corners around round shapes see-through.
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(scale);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return image;
    }

    // clone copies the painter function and the disabled mode, so copies of the QIcon draw the
    // same image.
    QIconEngine* clone() const override { return new PaintedIcon(m_paint, m_disabled); }

private:
    Painter m_paint;
    WhenDisabled m_disabled;
};

// The largest square centred in `rect`.
QRectF square(const QRectF& rect)
{
    // Example: a 20x16 rect at the origin gives side 16 and the square (2, 0, 16, 16).
    const qreal side = qMin(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

void paintHub(QPainter& painter, const QRectF& rect, bool paused)
{
    // Inset by half a pixel on each side, so a one-pixel rim stroked on the edge stays inside the
    // rect.
    const QRectF box = square(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal side = box.width();
    // A dark rim keeps the badge's edge visible on a light panel too.
    painter.setPen(QPen(QColor(0x06, 0x0D, 0x1A, 150), qMax(1.0, side / 22)));
    if (paused) {
        painter.setBrush(QColor(0x6E, 0x82, 0x9B));
    } else {
        // The gradient runs from the bottom-left corner to the top-right one.
        QLinearGradient fill(box.bottomLeft(), box.topRight());
        fill.setColorAt(0, Aurora::iris);
        fill.setColorAt(1, Aurora::bloom);
        painter.setBrush(fill);
    }
    painter.drawEllipse(box);

    const QColor mark(0xFF, 0xFF, 0xFF);
    // Marks are laid out on a grid 14 units across the badge. At side 15, one unit is about 1.07
    // pixels.
    const qreal unit = side / 14;
    const QPointF c = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    if (paused) {
        // Two bars, each 2.3 units wide and 8 tall. They span -3.2 to -0.9 and 0.9 to 3.2 units
        // from the centre, leaving a 1.8-unit gap.
        painter.drawRoundedRect(QRectF(c.x() - 3.2 * unit, c.y() - 4 * unit, 2.3 * unit, 8 * unit), unit / 2, unit / 2);
        painter.drawRoundedRect(QRectF(c.x() + 0.9 * unit, c.y() - 4 * unit, 2.3 * unit, 8 * unit), unit / 2, unit / 2);
        // Returns so the paused badge gets no arrow.
        return;
    }
    // An arrow rising onto a tray line: photos going up to this computer.
    QPainterPath arrow;
    // The arrow's tip sits 5 units above the centre, its wings reach ±4 units at -0.6, and its
    // stem is 2.6 units wide down to +2.2.
    arrow.moveTo(c.x(), c.y() - 5 * unit);
    arrow.lineTo(c.x() + 4 * unit, c.y() - 0.6 * unit);
    arrow.lineTo(c.x() + 1.3 * unit, c.y() - 0.6 * unit);
    arrow.lineTo(c.x() + 1.3 * unit, c.y() + 2.2 * unit);
    arrow.lineTo(c.x() - 1.3 * unit, c.y() + 2.2 * unit);
    arrow.lineTo(c.x() - 1.3 * unit, c.y() - 0.6 * unit);
    arrow.lineTo(c.x() - 4 * unit, c.y() - 0.6 * unit);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    // The tray line runs from +3.4 to +5.3 units and is 8.4 wide. Its far corner lies about 6.8
    // units from the centre, inside the badge's 7-unit radius.
    painter.drawRoundedRect(QRectF(c.x() - 4.2 * unit, c.y() + 3.4 * unit, 8.4 * unit, 1.9 * unit), unit / 2, unit / 2);
}

} // namespace

namespace TrayIconArt {

QIcon hubIcon(bool paused)
{
    // paused is captured by value, so showing the other state takes a new icon.
    return QIcon(new PaintedIcon([paused](QPainter& painter, const QRectF& rect) { paintHub(painter, rect, paused); }));
}

QIcon dot(const QColor& color)
{
    // keepColour keeps the dot's status colour even on the disabled status row.
    return QIcon(new PaintedIcon([color](QPainter& painter, const QRectF& rect) {
        const QRectF box = square(rect);
        // The dot's diameter is 10/16 of the square. A 16-pixel square gets a 10-pixel dot with 3
        // pixels clear on each side.
        const qreal side = box.width() * 10 / 16;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
    }, PaintedIcon::WhenDisabled::keepColour));
}

QIcon warning(const QColor& color, bool filled)
{
    return QIcon(new PaintedIcon([color, filled](QPainter& painter, const QRectF& rect) {
        // Inset by one pixel so the stroke fits. The unit is 1/14 of the inset box.
        const QRectF box = square(rect).adjusted(1, 1, -1, -1);
        const qreal unit = box.width() / 14;
        QPainterPath triangle;
        // The apex sits one unit below the top, and the base one unit above the bottom across the
        // full width.
        triangle.moveTo(box.center().x(), box.top() + unit);
        triangle.lineTo(box.right(), box.bottom() - unit);
        triangle.lineTo(box.left(), box.bottom() - unit);
        triangle.closeSubpath();
        // The stroke is 1.4 units but at least 1, with round caps and joins that blunt the
        // corners.
        painter.setPen(QPen(color, qMax(1.0, 1.4 * unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
        painter.drawPath(triangle);
        // A filled triangle gets a white mark for contrast, and an outlined one reuses the colour.
        const QColor markColor = filled ? QColor(Qt::white) : color;
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColor);
        const qreal x = box.center().x();
        // The bar runs from 5 to 9.2 units down. The dot, centred at 10.9 with radius 0.95, leaves
        // a gap from 9.2 to 9.95.
        painter.drawRoundedRect(QRectF(x - 0.8 * unit, box.top() + 5 * unit, 1.6 * unit, 4.2 * unit), 0.6 * unit,
                                0.6 * unit);
        painter.drawEllipse(QPointF(x, box.top() + 10.9 * unit), 0.95 * unit, 0.95 * unit);
    }, PaintedIcon::WhenDisabled::keepColour));
}

} // namespace TrayIconArt
