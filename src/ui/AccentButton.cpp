// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AccentButton.h"

#include "Aurora.h"
#include "FocusRing.h"

#include <QPainter>

namespace {

constexpr int buttonHeight = 42;
constexpr int sidePadding = 22;
constexpr qreal fontPixels = 13;

} // namespace

AccentButton::AccentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFont(Aurora::font(fontPixels, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // With a fixed policy and minimumSizeHint equal to sizeHint, layouts neither stretch nor
    // shrink the capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal AccentButton::opacity() const
{
    // The disabled check comes first, so a disabled button never shows as pressed.
    if (!isEnabled())
        return 0.35;
    return isDown() ? 0.8 : 1.0;
}

QSize AccentButton::sizeHint() const
{
    // Width is the label's advance plus both side paddings; height stays at buttonHeight whatever
    // the font.
    return {fontMetrics().horizontalAdvance(text()) + 2 * sidePadding, buttonHeight};
}

void AccentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity covers everything painted below: fill, label and focus ring.
    painter.setOpacity(opacity());
    const QRectF box = rect();
    // Half the height as radius makes both ends full semicircles.
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Aurora::irisBloom(box));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(Aurora::void1);
    painter.drawText(box.adjusted(sidePadding, 0, -sidePadding, 0), Qt::AlignCenter, text());
    if (FocusRing::shown(*this)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Aurora::paper, 1.5));
        // The ring is inset by a pixel with its radius one less, so it follows the capsule just
        // inside its edge.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}
