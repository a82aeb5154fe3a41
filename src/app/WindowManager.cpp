#include "WindowManager.h"

#include "ConfigStore.h"
#include "HubClient.h"
#include "HubLog.h"
#include "ServerController.h"

#include <QCoreApplication>

WindowManager::WindowManager(QObject* parent)
    : QObject(parent)
    , m_profiles(ConfigStore::shared())
    , m_hub(ConfigStore::shared(), m_profiles, ServerController::shared())
{
    // One HTTP client for the whole Hub: the health poll goes through the
    // service client's.
    ServerController::shared().setSession(HubClient::session());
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
    // A child of the application created before the supervisor, so it goes
    // first when the application ends.
    static WindowManager* manager = new WindowManager(QCoreApplication::instance());
    return *manager;
}

void WindowManager::showMain()
{
    qCInfo(hubLog).noquote() << "[Hub] would show the main window";
    // The main window opens with fresh rows.
    m_hub.startTicking();
    m_hub.forceRefresh();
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
