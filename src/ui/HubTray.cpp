#include "HubTray.h"

#include "TrayIconArt.h"
#include "TrayMenu.h"

#include <QMenu>
#include <QSystemTrayIcon>

HubTray::HubTray(ConfigStore& config, ServerController& server, HubModel& hub, Updates& updates,
                 TrayCommands::Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_showMain(hooks.showMain)
{
    m_menu = new TrayMenu(config, server, hub, updates, std::move(hooks), this);
    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu->menu());
    m_paused = m_menu->paused();
    m_icon->setIcon(TrayIconArt::hubIcon(m_paused));
    m_icon->setToolTip(m_menu->headline());
    connect(m_menu, &TrayMenu::rebuilt, this, &HubTray::follow);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_showMain();
    });
}

HubTray::~HubTray() = default;

void HubTray::show()
{
    m_icon->show();
}

bool HubTray::hostAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void HubTray::follow()
{
    m_icon->setToolTip(m_menu->headline());
    if (m_menu->paused() != m_paused) {
        m_paused = m_menu->paused();
        m_icon->setIcon(TrayIconArt::hubIcon(m_paused));
    }
}
