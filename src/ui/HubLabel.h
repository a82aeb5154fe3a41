// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// A line or paragraph of text in the theme's font and one colour. Wrapping
// paragraphs take the width they are given; short labels keep their text on
// one line.
class HubLabel : public QLabel {
    Q_OBJECT
public:
    HubLabel(qreal pixels, QFont::Weight weight, const QColor& color, bool wrap = true, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    // Sets the text and hides the label while it is empty.
    void setTextOrHide(const QString& text);
};
