// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class HubModel;
class Updates;

// What the tray menu's items do. A command for "no profile given" works on
// the selected profile, else the first, else on the main library.
class TrayCommands {
public:
    // What the menu asks of the rest of the Hub and of the desktop.
    struct Hooks {
        std::function<void()> showMain;
        // The Hub's normal quit, which also shuts the service down.
        std::function<void()> quit;
    };

    TrayCommands(HubModel& hub, Updates& updates, Hooks hooks);

    void showMain();
    void showPairingCode(const std::optional<QString>& id);
    void openLibrary(const std::optional<QString>& id);
    void openFolder(const std::optional<QString>& id);
    // Starts the service unless it is starting or running; else stops it.
    void startOrStop();
    // Stored only when the desktop took the autostart entry; returns whether
    // it did.
    bool setLaunchAtLogin(bool enabled);
    void setKeepAwake(bool enabled);
    // Shows the updates window (one at a time) and checks now.
    void checkForUpdates();
    void quit();

private:
    // The selected profile, else the first one.
    std::optional<QString> defaultProfile() const;

    HubModel& m_hub;
    Updates& m_updates;
    Hooks m_hooks;
};
