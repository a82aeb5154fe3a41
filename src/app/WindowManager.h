// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "HubModel.h"
#include "ProfilesStore.h"
#include "SetupCloseGuard.h"
#include "TrayHost.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ConfigStore;
class HubTray;
class ServerController;
class TopWindow;
class Updates;

// Owns the profiles store, the hub model and the tray icon, and creates the
// Hub's two windows on demand, keeping at most one of each. A closed window
// is deleted; the next show creates it again.
class WindowManager : public QObject {
    Q_OBJECT
public:
    // Created on first use, after the application object, with the shared
    // configuration and service supervisor; deleted with the application.
    static WindowManager& shared();

    // `quit` runs the Hub's normal quit; empty means QCoreApplication::quit.
    WindowManager(ConfigStore& config, ServerController& server, std::function<void()> quit = {},
                  QObject* parent = nullptr);
    ~WindowManager() override;

    ProfilesStore& profiles() { return m_profiles; }
    HubModel& hub() { return m_hub; }
    Updates& updates() { return *m_updates; }

    // Brings the window forward, creating it when needed.
    void showMain();
    void showSetupWizard();
    bool hasWizardWindow() const { return !m_wizardWindow.isNull(); }
    QWidget* mainWindow() const;
    QWidget* wizardWindow() const;

    // Shows the tray icon, once, on the hosts `host` follows (by default the
    // desktop's own). False when there is no tray host now: while there is
    // none, the main window tells the user how to reach and quit the Hub.
    bool showTray(std::unique_ptr<TrayHost> host = {});
    HubTray* tray() const { return m_tray; }

    // Lets the next window raised take the focus on Wayland.
    void setActivationToken(const QString& token);

protected:
    // Notes the application's quit, which closes every window first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bringForward(QWidget* window);
    // Logs, once the tray host has answered, that the desktop shows no icon.
    void tellTrayMissing();
    void quit();

    ConfigStore& m_config;
    ServerController& m_server;
    std::function<void()> m_quit;
    ProfilesStore m_profiles;
    HubModel m_hub;
    SetupCloseGuard m_setupCloseGuard;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<TrayHost> m_trayHost;
    HubTray* m_tray = nullptr;
    QPointer<TopWindow> m_mainWindow;
    QPointer<TopWindow> m_wizardWindow;
    // The application is quitting: an unfinished wizard closes without asking.
    bool m_quitting = false;
};
