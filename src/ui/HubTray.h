// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TrayCommands.h"

#include <QObject>

class HubModel;
class QSystemTrayIcon;
class TrayHost;
class TrayMenu;
class Updates;

// The Hub's one permanent piece of interface: the tray icon, its menu and
// its tooltip, from launch to quit, on whichever tray host the desktop has
// at the time. A left click opens the main window.
class HubTray : public QObject {
    Q_OBJECT
public:
    HubTray(HubModel& hub, Updates& updates, TrayCommands::Hooks hooks, TrayHost& host, QObject* parent = nullptr);
    ~HubTray() override;

    // Shows the icon where a host is, and from now on follows the hosts as
    // they come and go, telling the hub model whether the icon is missing.
    void show();

    TrayMenu& menu() const { return *m_menu; }
    // The icon; none before show(), and none while no host has been seen
    // outside X11.
    QSystemTrayIcon* icon() const { return m_icon; }

private:
    void follow();
    void followHost();
    void makeIcon();

    HubModel& m_hub;
    TrayHost& m_host;
    TrayMenu* m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    std::function<void()> m_showMain;
    bool m_paused = false;
    bool m_shown = false;
};
