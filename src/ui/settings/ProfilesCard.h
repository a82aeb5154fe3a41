// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Card.h"

class ConfigStore;
class HubModel;
struct Profile;

// The profiles and their folders, each with Rename and Remove Profile; with
// no profile, where the photos go or what setup will do. Follows the
// configuration as it changes.
class ProfilesCard : public Card {
    Q_OBJECT
public:
    ProfilesCard(HubModel& hub, ConfigStore& config, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* profileRow(const Profile& profile);

    HubModel& m_hub;
    ConfigStore& m_config;
    QWidget* m_body = nullptr;
};
