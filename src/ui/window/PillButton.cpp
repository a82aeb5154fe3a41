// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PillButton.h"

#include "Aurora.h"
#include "FocusRing.h"
#include "Pill.h"

#include <QPainter>

// The kind string is stored, not its colours. Pill::colorsFor looks it up again on every paint.
PillButton::PillButton(const QString& text, const QString& kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(text);
    setFont(Aurora::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PillButton::sizeHint() const
{
    // The size is the text's advance plus 18 pixels of padding (9 on each side) and the font
    // height plus 4. With the Fixed size policy, and minimumSizeHint returning the same size, the
    // layout never squeezes the pill.
    return {fontMetrics().horizontalAdvance(text()) + 18, fontMetrics().height() + 4};
}

void PillButton::paintEvent(QPaintEvent*)
{
    const Pill::Colors colors = Pill::colorsFor(m_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline in the text colour is drawn only while FocusRing::shown reports a focus ring.
    // Otherwise the pill has no border.
    painter.setPen(FocusRing::shown(*this) ? QPen(colors.text, 1) : QPen(Qt::NoPen));
    painter.setBrush(isDown() ? colors.background.darker(120) : colors.background);
    // The half-pixel inset keeps a 1-pixel outline inside the widget instead of cutting it in half
    // at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(colors.text);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
