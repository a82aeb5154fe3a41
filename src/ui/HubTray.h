#pragma once

#include "TrayCommands.h"

#include <QObject>

class ConfigStore;
class HubModel;
class QSystemTrayIcon;
class ServerController;
class TrayMenu;
class Updates;

// The Hub's one permanent piece of interface: the tray icon, its menu and
// its tooltip, from launch to quit. A left click opens the main window.
class HubTray : public QObject {
    Q_OBJECT
public:
    HubTray(ConfigStore& config, ServerController& server, HubModel& hub, Updates& updates,
            TrayCommands::Hooks hooks, QObject* parent = nullptr);
    ~HubTray() override;

    // Shows the icon; without a tray host Qt shows it once a host appears.
    void show();
    // Whether the desktop has a tray host now.
    static bool hostAvailable();

    TrayMenu& menu() const { return *m_menu; }
    QSystemTrayIcon& icon() const { return *m_icon; }

private:
    void follow();

    TrayMenu* m_menu;
    QSystemTrayIcon* m_icon;
    std::function<void()> m_showMain;
    bool m_paused = false;
};
