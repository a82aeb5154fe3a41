// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubLabel;
class QCheckBox;
class SetupWizardModel;

// The last step: what happens from now on, and two switches: opening the
// Hub at login and keeping the computer awake on mains power.
class FinishStep : public QWidget {
    Q_OBJECT
public:
    explicit FinishStep(SetupWizardModel& model, QWidget* parent = nullptr);

    QCheckBox* launchAtLogin() const { return m_launchAtLogin; }
    QCheckBox* keepAwake() const { return m_keepAwake; }

private:
    void refresh();

    SetupWizardModel& m_model;
    HubLabel* m_title;
    HubLabel* m_running;
    HubLabel* m_browse;
    QCheckBox* m_launchAtLogin;
    QCheckBox* m_keepAwake;
    HubLabel* m_keepAwakeCaption;
};
