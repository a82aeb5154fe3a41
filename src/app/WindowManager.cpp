#include "WindowManager.h"

#include "ConfigStore.h"
#include "HubLog.h"
#include "ServerController.h"

WindowManager::WindowManager()
    : m_profiles(ConfigStore::shared())
{
    // The service reads the libraries file only when it starts: a running
    // service is restarted to serve an added or removed profile.
    m_profiles.setRestartService([] {
        ServerController& server = ServerController::shared();
        if (server.state().isStartingOrRunning())
            server.restart();
    });
}

WindowManager& WindowManager::shared()
{
    static WindowManager manager;
    return manager;
}

void WindowManager::showMain()
{
    qCInfo(hubLog).noquote() << "[Hub] would show the main window";
}

void WindowManager::showSetupWizard()
{
    qCInfo(hubLog).noquote() << "[Hub] would show the setup wizard";
}

void WindowManager::setActivationToken(const QString& token)
{
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
