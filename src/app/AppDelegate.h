// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "InstanceLock.h"
#include "LaunchWindow.h"

#include <QObject>
#include <QStringList>

#include <functional>

class ActivationChannel;
class LaunchSteps;

// The launch sequence: the single-instance lock, the hand-over to a running
// copy, the first window, the reopen handling and the quit.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString lockPath;
        QString socketPath;
        QString appPath;
        QStringList arguments;
        // Shows a modal alert and returns when it is dismissed.
        std::function<void(const QString& message, const QString& informative)> alert;
    };

    AppDelegate(LaunchSteps& steps, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // True when the Hub was started by the autostart entry.
    static bool isLoginLaunch(const QStringList& arguments);

    // Takes the lock, once a command of the command line that holds it has
    // ended. False when another copy runs: the caller then hands over with
    // handOverToRunningCopy() and ends with exit status 0.
    bool willFinishLaunching();

    // Puts up the tray icon, writes the libraries file, starts the service
    // and the refresh cycle when set up, and opens the first window. Returns the window it chose.
    LaunchWindow didFinishLaunching();

    // The user opened the Hub again while it runs.
    void reopen(const QString& activationToken);

    // Stops the service; run at quit.
    void willTerminate();

    // Brings the running copy forward, or tells the user about it. The caller
    // ends the process with exit status 0 afterwards.
    void handOverToRunningCopy();

    // Stops listening for a second launch and releases the lock, so that a
    // copy started now runs the backup server itself; run after the quit.
    void releaseInstance();

    bool launchedAtLogin() const { return m_launchedAtLogin; }
    // The hand-over socket, once this copy holds the lock.
    ActivationChannel* channel() const { return m_channel; }

private:
    // Takes the lock, after a command of the command line that holds it.
    bool takeLock();

    LaunchSteps& m_steps;
    Options m_options;
    InstanceLock m_lock;
    ActivationChannel* m_channel = nullptr;
    bool m_launchedAtLogin = false;
};
