// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubLaunchSteps.h"

#include "ConfigStore.h"
#include "ServerController.h"
#include "Updates.h"
#include "WindowManager.h"

// The update control plugs in here when it arrives; until then its step does
// nothing.

void HubLaunchSteps::showTrayIcon()
{
    // Every step forwards to a shared singleton. Because this is the first step of the launch
    // sequence, this call is the one that creates WindowManager::shared(). showTray()'s answer on
    // whether a tray host exists is not used here.
    WindowManager::shared().showTray();
}

bool HubLaunchSteps::setupCompleted()
{
    return ConfigStore::shared().setupCompleted();
}

std::optional<QString> HubLaunchSteps::writeLibraries()
{
    return WindowManager::shared().profiles().writeLibraries();
}

void HubLaunchSteps::startService()
{
    ServerController::shared().start();
}

void HubLaunchSteps::startTicking()
{
    // showMain() also starts ticking on its own, so this matters for a launch that opens no
    // window.
    WindowManager::shared().hub().startTicking();
}

bool HubLaunchSteps::needsFirstProfile()
{
    return WindowManager::shared().profiles().needsFirstProfile();
}

void HubLaunchSteps::markFirstProfileShown()
{
    // Sets the hub model's flag so the first-profile prompt counts as already shown.
    WindowManager::shared().hub().setFirstProfileShown(true);
}

void HubLaunchSteps::showMain()
{
    WindowManager::shared().showMain();
}

void HubLaunchSteps::showSetupWizard()
{
    WindowManager::shared().showSetupWizard();
}

bool HubLaunchSteps::wizardIsOpen()
{
    return WindowManager::shared().hasWizardWindow();
}

void HubLaunchSteps::bringWizardForward()
{
    // showSetupWizard() brings an existing wizard forward instead of creating a second one.
    WindowManager::shared().showSetupWizard();
}

void HubLaunchSteps::startUpdates()
{
    WindowManager::shared().updates().start();
}

void HubLaunchSteps::shutdownService()
{
    // Blocks until the service supervisor has shut the service down.
    ServerController::shared().shutdownAndWait();
}

void HubLaunchSteps::useActivationToken(const QString& token)
{
    // An empty token is ignored by setActivationToken().
    WindowManager::shared().setActivationToken(token);
}
