// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <optional>

// What the launch sequence asks of the rest of the Hub, in the order it asks.
// The application wires the real subsystems in; tests record the calls.
class LaunchSteps {
public:
    virtual ~LaunchSteps() = default;

    // Puts the tray icon up for the rest of the run.
    virtual void showTrayIcon() = 0;
    virtual bool setupCompleted() = 0;
    // Writes libraries.json from the profiles; an error text on failure.
    virtual std::optional<QString> writeLibraries() = 0;
    virtual void startService() = 0;
    virtual void startTicking() = 0;
    virtual bool needsFirstProfile() = 0;
    virtual void markFirstProfileShown() = 0;
    virtual void showMain() = 0;
    virtual void showSetupWizard() = 0;
    virtual bool wizardIsOpen() = 0;
    virtual void bringWizardForward() = 0;
    virtual void startUpdates() = 0;
    // Stops the backup service at quit and waits, bounded, for its end;
    // harmless when run twice.
    virtual void shutdownService() = 0;
    // The token with which a second launch asked this copy to come forward,
    // so the next window raised may take the focus.
    virtual void useActivationToken(const QString& token) = 0;
};
