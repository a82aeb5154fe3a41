// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <functional>

class HubModel;
class Updates;

// What the hub window and its pages read and act on.
struct WindowContext {
    HubModel& hub;
    Updates& updates;
    // Asks the window manager for the setup wizard.
    std::function<void()> showSetupWizard;
    // Chooses the keep-awake caption of the settings page.
    bool isLaptop = false;
};
