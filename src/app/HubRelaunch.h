// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BusyGate.h"
#include "ProgramWatch.h"

#include <QObject>
#include <QString>

#include <chrono>

class ConfigStore;

// Restarts the Hub on a program file that replaced it on disk (a package
// upgrade, whoever ran it), at a moment when no phone is backing up: it then
// asks the application to quit, and once the quit has stopped the service
// and released the instance lock, startNewCopy() starts the new program
// with --login, so that it comes up without a window and starts the service
// on the new version. Main thread.
class HubRelaunch : public QObject {
    Q_OBJECT
public:
    HubRelaunch(ConfigStore& config, const QString& programPath, std::chrono::milliseconds pause,
                QObject* parent = nullptr);

    // The application quit to relaunch.
    bool requested() const { return m_requested; }

    // Starts the new program, run after the quit has released the instance
    // lock; returns the process's exit status. From a shell or a desktop
    // login, a detached copy with --login and `status`. Under the Hub's own
    // user unit, which would end a detached copy with the unit, nothing
    // starts here: the status is relaunchStatus, a failure the unit answers
    // by starting the program again.
    int startNewCopy(int status) const;

    static constexpr int relaunchStatus = 75;

    // Whether /proc/self/cgroup text puts this process in the Hub's user unit.
    static bool inOwnUnit(const QByteArray& cgroups);

private:
    ProgramWatch m_watch;
    BusyGate m_gate;
    bool m_requested = false;
};
