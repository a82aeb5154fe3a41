// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubSheet.h"

#include "Aurora.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal cornerRadius = 14;

bool pressable(const QPushButton* button)
{
    return button && button->isVisible() && button->isEnabled();
}

} // namespace

void HubSheet::keepWidth(int width)
{
    setFixedWidth(width);
    fitHeight();
}

void HubSheet::fitHeight()
{
    if (!layout())
        return;
    const int needed = hasHeightForWidth() ? heightForWidth(width()) : layout()->totalSizeHint().height();
    if (needed > 0 && needed != height())
        setFixedHeight(needed);
}

bool HubSheet::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The layout has taken in a change of the contents by now.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void HubSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != this && !isAncestorOf(focused)))
        setFocus(Qt::OtherFocusReason);
}

void HubSheet::setKeyButtons(QPushButton* onReturn, QPushButton* onEscape)
{
    m_onReturn = onReturn;
    m_onEscape = onEscape;
}

void HubSheet::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isEscape = event->key() == Qt::Key_Escape;
    if (!plain || !(isReturn || isEscape)) {
        QWidget::keyPressEvent(event);
        return;
    }
    QPushButton* button = isReturn ? m_onReturn.data() : m_onEscape.data();
    // A Cancel that is there but held (while work it cannot take back runs)
    // holds Escape too; without a button for the key, the key goes on to the
    // sheet's host.
    if (!pressable(button)) {
        if (isEscape && button && button->isVisible())
            event->accept();
        else
            event->ignore();
        return;
    }
    button->click();
}

void HubSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, Aurora::void2);
    painter.setPen(QPen(Aurora::hairline, 1));
    painter.drawPath(shape);
}
