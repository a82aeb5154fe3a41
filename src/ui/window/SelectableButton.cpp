// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SelectableButton.h"

#include "Aurora.h"

#include <QPainter>

// The widget starts in the given selected state. The title doubles as the accessible name, and
// strong focus lets Tab reach the button so that the focus ring can light it.
SelectableButton::SelectableButton(const QString& title, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
{
    setText(title);
    setAccessibleName(title);
    setFont(Aurora::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Repainted as the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
}

// Skips the repaint when the state is unchanged; otherwise update schedules one so the title
// colour and the highlight follow.
void SelectableButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QColor SelectableButton::titleColour() const
{
    return m_selected ? Aurora::paper : Aurora::paperSoft;
}

// Nothing is drawn unless the button is selected or lit, and selected takes precedence over lit
// for the fill. save and restore keep this pen, brush and antialiasing out of the caller's later
// painting of the title.
void SelectableButton::paintHighlight(QPainter& painter, const QRectF& box, qreal radius, bool selected, bool lit,
                                      const QColor& selectedFill, const QPen& edge)
{
    if (!selected && !lit)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edge);
    painter.setBrush(selected ? selectedFill : Aurora::panel);
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}
