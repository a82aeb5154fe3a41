// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TrayMenuContent.h"

#include "ConfigStore.h"
#include "Loc.h"
#include "ServerController.h"
#include "Updates.h"

TrayMenuContent TrayMenuContent::read(const ConfigStore& config, const ServerController& server, const Updates& updates)
{
    TrayMenuContent content;
    content.state = server.state().kind();
    content.storageFull = server.storageFull();
    content.storageLow = server.storageLow();
    for (const Profile& profile : config.people())
        content.profiles.append({profile.id, profile.name});
    content.launchAtLogin = config.launchAtLogin();
    content.keepAwake = config.keepAwakeWhenPluggedIn();
    content.canCheckUpdates = updates.canCheck();
    content.language = Loc::current();
    return content;
}
