// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QWidget>

// A small symbol drawn with lines and shapes, so that it looks the same
// whatever fonts the desktop has.
class Glyph : public QWidget {
    Q_OBJECT
public:
    enum class Shape { people, warning, check, close, ellipsis, dot };

    Glyph(Shape shape, const QColor& color, int size, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_size, m_size}; }
    // Draws `shape` into `box`.
    static void draw(QPainter& painter, Shape shape, const QColor& color, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
    QColor m_color;
    int m_size;
};
