// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class HubLabel;
class HubModel;
class QCheckBox;

// Starting the Hub at login and keeping the computer awake on mains power.
// The boxes show the stored settings: a change the autostart entry refused
// springs back.
class StartupCard : public Card {
    Q_OBJECT
public:
    StartupCard(HubModel& hub, bool isLaptop, QWidget* parent = nullptr);

    QCheckBox* launchAtLoginBox() const { return m_launchAtLogin; }
    QCheckBox* keepAwakeBox() const { return m_keepAwake; }

private:
    void launchAtLoginToggled(bool enabled);
    void keepAwakeToggled(bool enabled);
    void refresh();

    HubModel& m_hub;
    QCheckBox* m_launchAtLogin;
    QCheckBox* m_keepAwake;
};
