// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LaunchWindow.h"

QString launchWindowName(LaunchWindow window)
{
    // Every enumerator returns in the switch; the empty string is only for a value outside the
    // enum.
    switch (window) {
    case LaunchWindow::none: return QStringLiteral("none");
    case LaunchWindow::main: return QStringLiteral("main");
    case LaunchWindow::setup: return QStringLiteral("setup");
    }
    return {};
}

LaunchWindow decideLaunchWindow(bool setupCompleted, bool loginLaunch, bool needsFirstProfile)
{
    // Setup wins over everything. After that, a launch by hand or a missing first profile opens
    // main, and only a login launch with profiles already in place shows nothing.
    if (!setupCompleted)
        return LaunchWindow::setup;
    if (!loginLaunch || needsFirstProfile)
        return LaunchWindow::main;
    return LaunchWindow::none;
}
