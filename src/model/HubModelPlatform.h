// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FirewallView.h"
#include "LocalNetworkState.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// Free and total bytes of a volume; both known or neither.
struct DriveSpace {
    std::optional<qint64> free;
    std::optional<qint64> total;

    friend bool operator==(const DriveSpace&, const DriveSpace&) = default;
};

// What the hub model takes from the desktop and the disk, so that tests can
// pass their own. Functions marked "background" run in a background job;
// the others on the main thread.
struct HubModelPlatform {
    // The current time, in UTC.
    std::function<QDateTime()> now;
    // A library folder's access key, or nothing. Background.
    std::function<std::optional<QString>(const QString& folder)> readKey;
    // The capacities of the volume that holds `path`; nothing when nothing is
    // there or the volume cannot be asked. Background.
    std::function<DriveSpace(const QString& path)> drive;
    // Puts plain text on the clipboard in place of what it held.
    std::function<void(const QString& text)> copyText;
    // Opens a web address with the desktop's browser.
    std::function<void(const QUrl& url)> openUrl;
    // Shows a folder in the file manager.
    std::function<void(const QString& folder)> showFolder;
    // The firewall's verdict for phones reaching TCP `port`.
    std::function<QCoro::Task<FirewallView>(int port)> readFirewall;
    // Whether phones on the local network can be seen, found within `limit`.
    std::function<QCoro::Task<LocalNetworkState>(std::chrono::milliseconds limit)> readLocalNetwork;
    // One of the application's windows has the focus.
    std::function<bool()> isActive;
    // A titled window of the application (the hub window, the setup wizard)
    // is on screen.
    std::function<bool()> titledWindowShown;

    // The real ones: the clock, FolderKeys, QStorageInfo, the application's
    // clipboard and windows, the desktop's URL handler, the file manager over
    // D-Bus, and the firewall and local network checks.
    static HubModelPlatform system();

    // The volume capacities as system() reads them.
    static DriveSpace driveOf(const QString& path);
};
