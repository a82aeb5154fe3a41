// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TintBox.h"

#include <functional>

class GlyphButton;
class HubLabel;

// One message of the message bar: a check mark or a warning sign, the
// text, and a close button.
class NoticeRow : public TintBox {
    Q_OBJECT
public:
    NoticeRow(const QString& text, bool warning, std::function<void()> close, QWidget* parent = nullptr);
    QString text() const;
    GlyphButton* closeButton() const { return m_close; }

private:
    HubLabel* m_text;
    GlyphButton* m_close;
};
