// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubField.h"

#include "Aurora.h"
#include "Graphemes.h"

#include <QPainter>

HubField::HubField(const QString& label, int maxLength, QWidget* parent)
    : QLineEdit(parent)
    , m_maxLength(maxLength)
{
    setAccessibleName(label);
    setFrame(false);
    setFont(Aurora::font(15));
    setFixedHeight(42);
    setTextMargins(12, 0, 12, 0);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Aurora::paper);
    setPalette(colors);
    // Limiting on every text change covers typing, pasting and setText alike.
    connect(this, &QLineEdit::textChanged, this, &HubField::limit);
}

void HubField::limit(const QString& text)
{
    const QString kept = Graphemes::first(text, m_maxLength);
    // `kept` is a prefix of `text`, so equal sizes mean nothing was cut; this check also ends the
    // second textChanged that setText below raises.
    if (kept.size() == text.size())
        return;
    // Example: with maxLength 3, "abcde" pasted with the cursor at 5 becomes "abc" with the cursor
    // at 3.
    const int cursor = qMin(cursorPosition(), int(kept.size()));
    setText(kept);
    setCursorPosition(cursor);
}

void HubField::paintEvent(QPaintEvent* event)
{
    {
        // The enclosing scope ends this painter before QLineEdit opens its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(hasFocus() ? Aurora::paperGhost : Aurora::hairline, 1));
        painter.setBrush(Aurora::panel);
        // The half-pixel inset centres the 1-pixel pen on whole pixels, so the border is crisp and
        // not clipped at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    QLineEdit::paintEvent(event);
}
