// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubStyle.h"

#include "Aurora.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The focus ring is drawn only where the keyboard put the focus.
bool keyboardFocus(QStyle::State state)
{
    return (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
}

} // namespace

HubStyle::HubStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QColor HubStyle::outlineColor(QStyle::State state)
{
    // Checked or partly checked wins over hover and focus, so the outline matches the iris fill.
    if (state & (State_On | State_NoChange))
        return Aurora::iris;
    if ((state & State_MouseOver) || keyboardFocus(state))
        return Aurora::paper;
    return Aurora::paperSoft;
}

int HubStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // A box the size of the labels' capital letters.
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return 18;
    if (metric == PM_CheckBoxLabelSpacing)
        return 8;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void HubStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // Every other element is drawn by Fusion unchanged.
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QStyle::State state = option->state;
    const bool checked = state & State_On;
    const bool partly = state & State_NoChange;
    // The box is inset by half the widest stroke so the 1.5 outline stays inside the option rect;
    // an 18-pixel indicator gives a 15 by 15 box.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);

    // save and restore keep the opacity, pens and brushes set here from leaking into the caller's
    // later painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(state & State_Enabled))
        painter->setOpacity(0.4);
    // The ring is drawn first, on the option rect's own edge, so the box drawn next covers it
    // where they meet.
    if (keyboardFocus(state)) {
        QColor ring = Aurora::bloom;
        ring.setAlpha(110);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }
    painter->setPen(QPen(outlineColor(state), 1.5));
    painter->setBrush(checked || partly ? QBrush(Aurora::iris) : QBrush(Aurora::panel));
    painter->drawRoundedRect(box, 4, 4);

    painter->setPen(QPen(Aurora::paper, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (checked) {
        QPainterPath tick;
        // The tick's points are fractions of the box: for a 15-pixel box starting at 1.5, the tick
        // starts at 5.1, 9.3.
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.30);
        painter->drawPath(tick);
    } else if (partly) {
        // Partly checked shows a centred dash that leaves 26% of the width clear on each side.
        const qreal middle = box.center().y();
        painter->drawLine(QPointF(box.left() + box.width() * 0.26, middle),
                          QPointF(box.right() - box.width() * 0.26, middle));
    }
    painter->restore();
}
