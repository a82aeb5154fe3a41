// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "SetupStep.h"

#include <QList>
#include <QWidget>

class HubLabel;

// The five step labels in a row with a short line between neighbours: the
// steps before the current one drawn as done, the current one highlighted,
// later ones faint. Each label tells a screen reader its place ("Step 2 of
// 5, Profile, current").
class SetupRail : public QWidget {
    Q_OBJECT
public:
    explicit SetupRail(QWidget* parent = nullptr);

    void setCurrent(SetupStep step);
    // The label of `step`, for tests.
    HubLabel* label(SetupStep step) const { return m_labels.at(int(step)); }

private:
    void refresh();

    SetupStep m_current = SetupStep::welcome;
    QList<HubLabel*> m_labels;
};
