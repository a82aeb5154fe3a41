// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ServerState.h"

#include <QList>
#include <QString>

class HubModel;
class Updates;

// Everything the tray menu shows, read at one moment: the menu is rebuilt
// only when this changes.
struct TrayMenuContent {
    struct Entry {
        QString id;
        QString name;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    ServerState::Kind state = ServerState::Kind::stopped;
    bool storageFull = false;
    bool storageLow = false;
    QList<Entry> profiles;
    bool launchAtLogin = false;
    bool keepAwake = false;
    bool canCheckUpdates = false;
    QString language;

    static TrayMenuContent read(const HubModel& hub, const Updates& updates);

    friend bool operator==(const TrayMenuContent&, const TrayMenuContent&) = default;
};
