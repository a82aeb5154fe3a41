// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "QuietButton.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QPainter>

QuietButton::QuietButton(const QString& text, Look look, QWidget* parent)
    : QPushButton(text, parent)
    , m_look(look)
{
    // The ghost form uses a 12 pt font; the regular form uses 13 pt.
    setFont(Aurora::font(m_look.ghost ? 12 : 13));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal QuietButton::opacity() const
{
    // Pressing does not dim this button; pressing is shown by the panel fill in paintEvent.
    return isEnabled() ? 1.0 : 0.4;
}

QColor QuietButton::labelColor() const
{
    // Only the paper colour is softened, and only for ghosts; any other colour is used as given.
    if (m_look.ghost && m_look.color == Aurora::paper)
        return Aurora::paperSoft;
    return m_look.color;
}

int QuietButton::sidePadding() const
{
    return m_look.ghost ? 12 : 18;
}

QSize QuietButton::sizeHint() const
{
    // A ghost is always 28 px high and ignores look.height. A regular button with text 80 px wide
    // is 80 + 36 = 116 by look.height (40 by default).
    return {fontMetrics().horizontalAdvance(text()) + 2 * sidePadding(), m_look.ghost ? 28 : m_look.height};
}

void QuietButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // Stroked inside its edge: the half-pixel inset keeps the 1 px line whole.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends fully round.
    const qreal radius = box.height() / 2;
    // The capsule is filled with the panel colour only while pressed, and is otherwise clear.
    painter.setBrush(isDown() ? QBrush(Aurora::panel) : QBrush(Qt::NoBrush));
    const bool ring = FocusRing::shown(*this);
    // Regular buttons always have an outline, and ghosts only while the focus ring is shown. The
    // ring uses paperSoft, the plain outline quietBorder.
    const bool outlined = !m_look.ghost || ring;
    painter.setPen(outlined ? QPen(ring ? Aurora::paperSoft : Aurora::quietBorder, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(labelColor());
    // The label is centred inside the side padding that sizeHint reserved for it.
    painter.drawText(rect().adjusted(sidePadding(), 0, -sidePadding(), 0), Qt::AlignCenter, text());
}
