// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "LaunchSteps.h"

// The launch steps of the running Hub, wired to the shared subsystems.
class HubLaunchSteps final : public LaunchSteps {
public:
    void showTrayIcon() override;
    bool setupCompleted() override;
    std::optional<QString> writeLibraries() override;
    void startService() override;
    void startTicking() override;
    bool needsFirstProfile() override;
    void markFirstProfileShown() override;
    void showMain() override;
    void showSetupWizard() override;
    bool wizardIsOpen() override;
    void bringWizardForward() override;
    void startUpdates() override;
    void shutdownService() override;
    void useActivationToken(const QString& token) override;
};
