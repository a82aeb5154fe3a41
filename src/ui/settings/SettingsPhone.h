// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PairedPhone.h"

#include <QList>
#include <QString>

class HubModel;
struct Profile;

// One line of the settings page's phone list: a paired phone with the
// profile it backs up to.
struct SettingsPhone {
    QString profileId;
    QString profileName;
    PairedPhone phone;

    // Tells the lines apart: the profile's id, "/", the phone's id.
    QString identity() const { return profileId + QLatin1Char('/') + phone.id; }

    // Every phone of every profile in `people` order, each profile's phones
    // in the order of its row in `hub` (a profile without a row yet has none).
    static QList<SettingsPhone> list(const QList<Profile>& people, const HubModel& hub);
};
