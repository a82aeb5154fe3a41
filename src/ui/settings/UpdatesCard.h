// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class QCheckBox;
class QPushButton;
class Updates;

// "Check for Updates…" and the two automatic switches, bound to the update
// control: a change goes to the control, which is then read back.
class UpdatesCard : public Card {
    Q_OBJECT
public:
    explicit UpdatesCard(Updates& updates, QWidget* parent = nullptr);

    QPushButton* checkButton() const { return m_check; }
    QCheckBox* autoCheckBox() const { return m_autoCheck; }
    QCheckBox* autoInstallBox() const { return m_autoInstall; }

private:
    void refresh();

    Updates& m_updates;
    QPushButton* m_check;
    QCheckBox* m_autoCheck;
    QCheckBox* m_autoInstall;
};
