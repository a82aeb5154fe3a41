// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TrayCommands.h"
#include "TrayMenuContent.h"

#include <QObject>

#include <memory>

class HubModel;
class QMenu;
class Updates;

// The tray icon's menu: the service's state, storage warnings and the Hub's
// everyday commands. Rebuilt only when something it shows changes.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    TrayMenu(HubModel& hub, Updates& updates,
             TrayCommands::Hooks hooks, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    // The status row's text: "Ready for backups", "Backups are paused", ...
    QString headline() const;
    // Whether the status row shows the service as paused (stopped or failed).
    bool paused() const;
    const TrayCommands& commands() const { return m_commands; }
    // How often the menu was built.
    int builds() const { return m_builds; }

Q_SIGNALS:
    // The menu was built again; the headline may have changed.
    void rebuilt();

private:
    void refresh();
    void refreshNow();
    void build();
    void addProfileCommand(const QString& title, bool enabled, const std::function<void(std::optional<QString>)>& run);

    HubModel& m_hub;
    Updates& m_updates;
    TrayCommands m_commands;
    std::unique_ptr<QMenu> m_menu;
    TrayMenuContent m_content;
    int m_builds = 0;
    bool m_refreshPending = false;
};
