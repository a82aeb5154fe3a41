// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SettingsPhone.h"

#include "HubModel.h"
#include "Profile.h"

QList<SettingsPhone> SettingsPhone::list(const QList<Profile>& people, const HubModel& hub)
{
    QList<SettingsPhone> phones;
    for (const Profile& person : people) {
        // A profile with no phones adds nothing; profiles with two and one phones give three
        // entries, the first profile's two first.
        for (const PairedPhone& phone : hub.row(person.id).phones)
            phones.append({person.id, person.name, phone});
    }
    return phones;
}
