// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Pill.h"

#include "Aurora.h"

#include <QPainter>

namespace {

constexpr int verticalPadding = 2;
constexpr qreal radius = 10;

// The colour is taken by value, so the alpha is set on a copy and the caller's colour stays as it
// was.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

Pill::Colors Pill::colorsFor(const QString& kind)
{
    // Ember text on ember at alpha 41 of 255, a faint tint; "ok" below does the same with mint at
    // alpha 38.
    if (kind == u"problem" || kind == u"warn")
        return {withAlpha(Aurora::ember, 41), Aurora::ember};
    if (kind == u"go")
        return {QColor(0x2A, 0x3A, 0x5A), QColor(0xCF, 0xE0, 0xFF)};
    if (kind == u"ok")
        return {withAlpha(Aurora::mint, 38), Aurora::mint};
    // Any kind not matched above, including "plain", gets the panel background with soft paper
    // text.
    return {Aurora::panel, Aurora::paperSoft};
}

Pill::Pill(const QString& text, const QString& kind, bool small, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_kind(kind)
    , m_small(small)
{
    // The small pill uses an 11.5 pt font, and sidePadding gives it 8 px in place of 9.
    setFont(Aurora::font(small ? 11.5 : 12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text)
{
    // Setting the same text again skips the relayout and the repaint.
    if (text == m_text)
        return;
    m_text = text;
    // The size hint is derived from the text, so the layout must ask for it again.
    updateGeometry();
    update();
}

void Pill::setKind(const QString& kind)
{
    // The kind only picks colours and leaves the size unchanged, so a repaint is enough.
    m_kind = kind;
    update();
}

QSize Pill::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text) + 2 * sidePadding(), fontMetrics().height() + 2 * verticalPadding};
}

void Pill::paintEvent(QPaintEvent*)
{
    const Colors colors = colorsFor(m_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.background);
    // A radius of 10 on a pill about 19 px high rounds its ends almost into a capsule.
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(colors.text);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
