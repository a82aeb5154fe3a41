// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FoldButton.h"

#include "Aurora.h"
#include "FullWidthButton.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Sizes in pixels that sizeHint and paintEvent both use, so the painted layout fits the hinted
// size.
constexpr int kTitleSize = 14;
constexpr int kCaptionSize = 12;
constexpr int kGap = 3;
constexpr int kChevron = 12;
// Room for the focus ring around the text.
constexpr int kInset = 8;

} // namespace

// The title goes into the button's text and the caption into m_caption; both are painted rather
// than held by child labels.
FoldButton::FoldButton(const QString& title, const QString& caption, QWidget* parent)
    : QAbstractButton(parent)
    , m_caption(caption)
{
    setText(title);
    // The ring shows where the keyboard is; a click leaves the focus alone.
    FullWidthButton::setUp(*this, title, Qt::TabFocus);
    // The caption is painted, so it reaches assistive tools only through this description.
    setAccessibleDescription(caption);
    // Checkable, so each click flips checked and emits toggled, which AdvancedSection ties to its
    // content's visibility.
    setCheckable(true);
}

QSize FoldButton::sizeHint() const
{
    const QFontMetrics title(Aurora::font(kTitleSize, QFont::DemiBold));
    const QFontMetrics caption(Aurora::font(kCaptionSize));
    // The widest line plus the chevron plus three insets: left edge, between text and chevron,
    // right edge. A 180 px title and a 220 px caption give 220 + 12 + 24 = 256.
    const int width = std::max(title.horizontalAdvance(text()), caption.horizontalAdvance(m_caption)) + kChevron
                      + 3 * kInset;
    // Height is title, gap and caption stacked, with an inset above and below.
    return {width, title.height() + kGap + caption.height() + 2 * kInset};
}

void FoldButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics titleMetrics(Aurora::font(kTitleSize, QFont::DemiBold));
    const QFontMetrics captionMetrics(Aurora::font(kCaptionSize));
    // Leaves the same room as sizeHint; when the button is narrower than its hint, both lines are
    // elided at the right.
    const int textWidth = width() - kChevron - 3 * kInset;

    painter.setFont(Aurora::font(kTitleSize, QFont::DemiBold));
    // The title dims while the button is held down.
    painter.setPen(isDown() ? Aurora::paperSoft : Aurora::paper);
    painter.drawText(QRect(kInset, kInset, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(Aurora::font(kCaptionSize));
    painter.setPen(Aurora::paperFaint);
    painter.drawText(QRect(kInset, kInset + titleMetrics.height() + kGap, textWidth, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(m_caption, Qt::ElideRight, textWidth));

    // A chevron: right while folded, down while open.
    const QPointF centre(width() - kChevron / 2.0 - kInset, height() / 2.0);
    // With half = 3 the open chevron runs from (−4.8, −2.4) through (0, 2.4) to (4.8, −2.4) around
    // the centre, pointing down; the folded one runs from (−2.4, −4.8) through (2.4, 0) to (−2.4,
    // 4.8), pointing right.
    const qreal half = kChevron / 4.0;
    QPainterPath chevron;
    if (isChecked()) {
        chevron.moveTo(centre + QPointF(-half * 1.6, -half * 0.8));
        chevron.lineTo(centre + QPointF(0, half * 0.8));
        chevron.lineTo(centre + QPointF(half * 1.6, -half * 0.8));
    } else {
        chevron.moveTo(centre + QPointF(-half * 0.8, -half * 1.6));
        chevron.lineTo(centre + QPointF(half * 0.8, 0));
        chevron.lineTo(centre + QPointF(-half * 0.8, half * 1.6));
    }
    painter.setPen(QPen(Aurora::paperSoft, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);

    QColor ring = Aurora::bloom;
    ring.setAlpha(110);
    // The 0.75 px inset keeps the outer half of the 1.5 px pen inside the widget, so the ring is
    // not clipped at the edges.
    FullWidthButton::paintFocusRing(painter, *this, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6,
                                    QPen(ring, 1.5));
}
