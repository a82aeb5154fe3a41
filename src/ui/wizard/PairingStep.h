// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QPointer>
#include <QWidget>

class HubLabel;
class PairWaitModel;
class PairWaitView;
class PathField;
class QVBoxLayout;
class SetupDisclosure;
class SetupWizardModel;

// The pairing step: the profile's pairing code and the wait for the phone
// (or, for a folder that phones already back up to, that nothing needs
// scanning), and "Can't scan it?" with the address and key to type.
class PairingStep : public QWidget {
    Q_OBJECT
public:
    explicit PairingStep(SetupWizardModel& model, QWidget* parent = nullptr);

    PairWaitView* waitView() const { return m_waitView; }
    SetupDisclosure* cantScan() const { return m_cantScan; }

private:
    void refresh();

    SetupWizardModel& m_model;
    HubLabel* m_setUpTitle;
    HubLabel* m_setUpText;
    QVBoxLayout* m_codeSlot;
    // Cleared when the wizard drops the model, so a new one at the same
    // address still gets a new view.
    QPointer<PairWaitModel> m_shownModel;
    PairWaitView* m_waitView = nullptr;
    HubLabel* m_manual;
    PathField* m_address;
    PathField* m_key;
    SetupDisclosure* m_cantScan;
};
