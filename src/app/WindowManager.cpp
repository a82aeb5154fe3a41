#include "WindowManager.h"

#include "HubLog.h"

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
