// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubLabel.h"

#include "Aurora.h"

HubLabel::HubLabel(qreal pixels, QFont::Weight weight, const QColor& color, bool wrap, QWidget* parent)
    : QLabel(parent)
{
    setFont(Aurora::font(pixels, weight));
    setWordWrap(wrap);
    setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's text role.
    setForegroundRole(QPalette::WindowText);
    setColor(color);
}

void HubLabel::setColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

void HubLabel::setTextOrHide(const QString& text)
{
    setText(text);
    setVisible(!text.isEmpty());
}
