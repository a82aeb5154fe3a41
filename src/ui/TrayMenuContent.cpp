// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TrayMenuContent.h"

#include "HubModel.h"
#include "Loc.h"
#include "Updates.h"

TrayMenuContent TrayMenuContent::read(const HubModel& hub, const Updates& updates)
{
    TrayMenuContent content;
    // Only the state's kind is kept, so changes within one kind compare equal and do not rebuild
    // the menu.
    content.state = hub.serviceState().kind();
    content.storageFull = hub.storageFull();
    content.storageLow = hub.storageLow();
    for (const Profile& profile : hub.people())
        content.profiles.append({profile.id, profile.name});
    content.launchAtLogin = hub.launchAtLogin();
    content.keepAwake = hub.keepAwake();
    content.canCheckUpdates = updates.canCheck();
    // The language is included, so switching languages compares unequal and rebuilds the
    // translated texts.
    content.language = Loc::current();
    return content;
}
