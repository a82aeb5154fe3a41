// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "SetupWizardModel.h"

#include <QWidget>

#include <functional>

class AccentButton;
class ConnectStep;
class FinishStep;
class HubLabel;
class HubModel;
class PairingStep;
class PersonStep;
class QStackedWidget;
class QuietButton;
class SetupRail;

// The setup wizard window's content: the header with the step rail, the
// current step, and the bottom bar with the last error, Back and Next.
class SetupWizardView : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        HubModel& hub;
        // The computer has a battery of its own.
        bool isLaptop = false;
        // The application is the active one as the wizard opens.
        bool appActive = true;
        // Runs when the user clicks Finish.
        std::function<void()> onFinish;
        SetupReadings readings = {};
    };

    explicit SetupWizardView(Setup setup, QWidget* parent = nullptr);

    SetupWizardModel& model() { return m_model; }
    SetupRail* rail() const { return m_rail; }
    PersonStep* personStep() const { return m_person; }
    ConnectStep* connectStep() const { return m_connect; }
    PairingStep* pairingStep() const { return m_pairing; }
    FinishStep* finishStep() const { return m_finish; }
    QuietButton* backButton() const { return m_back; }
    AccentButton* nextButton() const { return m_next; }
    HubLabel* errorLabel() const { return m_error; }

private:
    void refresh();

    SetupWizardModel m_model;
    HubLabel* m_title;
    SetupRail* m_rail;
    QStackedWidget* m_steps;
    PersonStep* m_person;
    ConnectStep* m_connect;
    PairingStep* m_pairing;
    FinishStep* m_finish;
    HubLabel* m_error;
    QuietButton* m_back;
    AccentButton* m_next;
};
