// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class HubModel;
struct Profile;

// The profiles and their folders, each with Rename and Remove Profile; with
// no profile, where the photos go or what setup will do. Follows the
// configuration as it changes.
class ProfilesCard : public Card {
    Q_OBJECT
public:
    explicit ProfilesCard(HubModel& hub, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* profileRow(const Profile& profile);

    HubModel& m_hub;
    QWidget* m_body = nullptr;
};
