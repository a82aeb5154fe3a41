// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TrayCommands.h"

#include "HubModel.h"
#include "Loc.h"
#include "UpdateView.h"
#include "Updates.h"

TrayCommands::TrayCommands(HubModel& hub, Updates& updates, Hooks hooks)
    : m_hub(hub)
    , m_updates(updates)
    , m_hooks(std::move(hooks))
{
}

std::optional<QString> TrayCommands::defaultProfile() const
{
    // The selected profile wins. Otherwise the first profile in people() order is used, and with
    // no profiles the result is nullopt.
    if (const std::optional<Profile> selected = m_hub.selected())
        return selected->id;
    const QList<Profile> people = m_hub.people();
    if (people.isEmpty())
        return std::nullopt;
    return people.first().id;
}

void TrayCommands::showMain()
{
    m_hooks.showMain();
}

// The main window is shown first, then the code for the given profile or the default one.
void TrayCommands::showPairingCode(const std::optional<QString>& id)
{
    m_hooks.showMain();
    if (id)
        m_hub.showPairingCodeFor(*id);
    else
        m_hub.showPairingCode();
}

void TrayCommands::openLibrary(const std::optional<QString>& id)
{
    // An id that is given is used as it is. Only when no id is given and no profile exists does
    // this fall back to the main library.
    if (const std::optional<QString> profile = id ? id : defaultProfile()) {
        m_hub.openPhotos(*profile);
        return;
    }
    m_hub.openMainLibrary();
}

void TrayCommands::openFolder(const std::optional<QString>& id)
{
    if (const std::optional<QString> profile = id ? id : defaultProfile()) {
        // Finds the folder by matching id. An id that matches no profile opens nothing and does
        // not fall back to the main folder.
        for (const Profile& person : m_hub.people()) {
            if (person.id == *profile)
                m_hub.openFolder(person.folder);
        }
        return;
    }
    // A failure shows as the model's warning about a missing folder.
    m_hub.openMainFolder();
}

void TrayCommands::startOrStop()
{
    // Starting counts as up, so a second click stops a service that is still starting instead of
    // starting it again.
    if (m_hub.serviceState().isStartingOrRunning())
        m_hub.stopService();
    else
        m_hub.startService();
}

bool TrayCommands::setLaunchAtLogin(bool enabled)
{
    return m_hub.setLaunchAtLogin(enabled);
}

void TrayCommands::setKeepAwake(bool enabled)
{
    m_hub.setKeepAwake(enabled);
}

void TrayCommands::checkForUpdates()
{
    UpdateView::checkNow(m_updates);
}

void TrayCommands::quit()
{
    m_hooks.quit();
}
