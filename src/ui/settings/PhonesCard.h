// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"
#include "SettingsPhone.h"

#include <QList>
#include <QTimer>

#include <utility>

class HubModel;
class HubLabel;

// Every paired phone with its backup and detail lines, each with Rename and
// Remove. Follows the model's rows and the profiles as they change, and the
// clock in the detail lines ("Last connected 5 minutes ago").
class PhonesCard : public Card {
    Q_OBJECT
public:
    explicit PhonesCard(HubModel& hub, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* phoneRow(const SettingsPhone& entry, const QDateTime& now);
    void refreshDetails();

    HubModel& m_hub;
    QWidget* m_body = nullptr;
    // Each row's detail line with its phone.
    QList<std::pair<HubLabel*, SettingsPhone>> m_details;
    QTimer m_clock;
};
