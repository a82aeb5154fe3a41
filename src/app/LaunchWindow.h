// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// What a launch or a reopen shows.
enum class LaunchWindow { none, main, setup };

// "none", "main" or "setup", as log lines name it.
QString launchWindowName(LaunchWindow window);

// The window a launch opens. needsFirstProfile only counts when setup is
// complete.
LaunchWindow decideLaunchWindow(bool setupCompleted, bool loginLaunch, bool needsFirstProfile);
