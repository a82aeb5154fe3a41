// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubSheet.h"

#include <QCoro/QCoroTask>

class AccentButton;
class HubField;
class HubLabel;
class PathField;
class QuietButton;

// Turns the main library of a configuration from before profiles existed
// into the first profile: asks whose photos the folder holds, names the
// phone that backs up there, and stays open with the reason when it fails.
class FirstProfileSheet : public HubSheet {
    Q_OBJECT
public:
    explicit FirstProfileSheet(HubModel& hub, QWidget* parent = nullptr);

    HubField* nameField() const { return m_name; }
    AccentButton* continueButton() const { return m_continue; }
    QuietButton* laterButton() const { return m_later; }
    // The problem shown under the name, or empty.
    QString problem() const { return m_problem; }
    QString phoneLine() const { return m_phoneLine; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void nameEdited();
    QCoro::Task<> readPhoneLine();
    QCoro::Task<> confirm();

    HubModel& m_hub;
    QString m_problem;
    QString m_phoneLine;
    bool m_busy = false;
    bool m_phoneLineAsked = false;
    HubLabel* m_title;
    PathField* m_folder;
    HubLabel* m_text;
    HubLabel* m_phone;
    HubField* m_name;
    HubLabel* m_problemLabel;
    QuietButton* m_later;
    AccentButton* m_continue;
};
