// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Glyph.h"

#include <QAbstractButton>

// A borderless button that shows only a symbol; its label is for screen
// readers and the tooltip.
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(Glyph::Shape shape, const QColor& color, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph::Shape m_shape;
    QColor m_color;
    int m_size;
};
