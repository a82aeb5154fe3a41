// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubTray.h"

#include "HubModel.h"
#include "TrayHost.h"
#include "TrayIconArt.h"
#include "TrayMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

HubTray::HubTray(HubModel& hub, Updates& updates, TrayCommands::Hooks hooks, TrayHost& host, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_host(host)
    , m_showMain(hooks.showMain)
{
    m_menu = new TrayMenu(hub, updates, std::move(hooks), this);
    m_paused = m_menu->paused();
    connect(m_menu, &TrayMenu::rebuilt, this, &HubTray::follow);
}

HubTray::~HubTray() = default;

void HubTray::show()
{
    if (m_shown)
        return;
    m_shown = true;
    connect(&m_host, &TrayHost::changed, this, &HubTray::followHost);
    // Under X11 Qt docks the icon into a tray manager by itself whenever one
    // comes. Elsewhere Qt decides once, when the first icon is made, whether
    // a StatusNotifier host is there, so no icon is made before one is.
    if (m_host.present() || QGuiApplication::platformName() == QLatin1String("xcb"))
        makeIcon();
    m_hub.setTrayMissing(!m_host.present());
}

void HubTray::followHost()
{
    // An icon registers with the host there is when it is shown: a host
    // that comes later, or again, gets a new icon.
    if (m_host.present())
        makeIcon();
    m_hub.setTrayMissing(!m_host.present());
}

void HubTray::makeIcon()
{
    delete m_icon;
    m_icon = new QSystemTrayIcon(TrayIconArt::hubIcon(m_paused), this);
    m_icon->setContextMenu(m_menu->menu());
    m_icon->setToolTip(m_menu->headline());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_showMain();
    });
    m_icon->show();
}

void HubTray::follow()
{
    if (!m_icon)
        return;
    m_icon->setToolTip(m_menu->headline());
    if (m_menu->paused() != m_paused) {
        m_paused = m_menu->paused();
        m_icon->setIcon(TrayIconArt::hubIcon(m_paused));
    }
}
