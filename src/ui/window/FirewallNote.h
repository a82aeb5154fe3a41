// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TintBox.h"

class HubLabel;
class QPushButton;

// A warning that the firewall keeps phones out, with a button to the
// firewall's settings (its owner says what the button does).
class FirewallNote : public TintBox {
    Q_OBJECT
public:
    explicit FirewallNote(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QPushButton* openButton() const { return m_open; }

private:
    HubLabel* m_text;
    QPushButton* m_open;
};
