// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class QComboBox;

// Automatic, English or Español. Choosing another entry switches the
// language, after which the window rebuilds the page; the card's object
// name, "language-card", lets the new page find its way back to it.
class LanguageCard : public Card {
    Q_OBJECT
public:
    explicit LanguageCard(QWidget* parent = nullptr);

    QComboBox* menu() const { return m_menu; }

private:
    QComboBox* m_menu;
};
