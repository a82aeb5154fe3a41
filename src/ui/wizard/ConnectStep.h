// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class ConnectionPicture;
class HubLabel;
class QuietButton;
class SetupWizardModel;
class Spinner;

// The connect step: the picture of the way from the phone to this computer,
// the backup service's start (or why it failed, with "Try again"), the
// firewall's verdict, the local network reading and the address phones
// will use.
class ConnectStep : public QWidget {
    Q_OBJECT
public:
    explicit ConnectStep(SetupWizardModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    SetupWizardModel& m_model;
    HubLabel* m_title;
    ConnectionPicture* m_picture;
    QWidget* m_startingRow;
    Spinner* m_spinner;
    HubLabel* m_starting;
    HubLabel* m_failed;
    QuietButton* m_tryAgain;
    HubLabel* m_firewall;
    QuietButton* m_firewallSettings;
    HubLabel* m_localNetwork;
    HubLabel* m_address;
    HubLabel* m_keptKey;
};
