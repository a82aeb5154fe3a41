#include "TrayMenuContent.h"

#include "ConfigStore.h"
#include "Loc.h"
#include "ServerController.h"

TrayMenuContent TrayMenuContent::read(const ConfigStore& config, const ServerController& server)
{
    TrayMenuContent content;
    content.state = server.state().kind();
    content.storageFull = server.storageFull();
    content.storageLow = server.storageLow();
    for (const Profile& profile : config.people())
        content.profiles.append({profile.id, profile.name});
    content.launchAtLogin = config.launchAtLogin();
    content.keepAwake = config.keepAwakeWhenPluggedIn();
    content.language = Loc::current();
    return content;
}
