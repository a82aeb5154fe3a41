#include "HubLaunchSteps.h"

#include "ConfigStore.h"
#include "WindowManager.h"

// The profiles store, the service supervisor, the hub model and the update
// control plug in here as they arrive; until then their steps do nothing.

bool HubLaunchSteps::setupCompleted()
{
    return ConfigStore::shared().setupCompleted();
}

std::optional<QString> HubLaunchSteps::writeLibraries()
{
    return std::nullopt;
}

void HubLaunchSteps::startService() {}

void HubLaunchSteps::startTicking() {}

bool HubLaunchSteps::needsFirstProfile()
{
    return ConfigStore::shared().setupCompleted() && ConfigStore::shared().people().isEmpty();
}

void HubLaunchSteps::markFirstProfileShown() {}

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
    WindowManager::shared().showSetupWizard();
}

void HubLaunchSteps::startUpdates() {}

void HubLaunchSteps::shutdownService() {}

void HubLaunchSteps::useActivationToken(const QString& token)
{
    WindowManager::shared().setActivationToken(token);
}
