// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QWidget>

class HubField;
class HubLabel;
class SetupWizardModel;

// The profile step: the profile's name and the folder for its photos.
class PersonStep : public QWidget {
    Q_OBJECT
public:
    explicit PersonStep(SetupWizardModel& model, QWidget* parent = nullptr);

    HubField* nameField() const { return m_name; }

private:
    void retranslate();

    HubLabel* m_title;
    HubField* m_name;
    HubLabel* m_example;
};
