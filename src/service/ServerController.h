// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Health.h"
#include "OutputTail.h"
#include "ServerState.h"
#include "ServiceControl.h"
#include "ServiceLocation.h"
#include "Timing.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class ConfigStore;
class QProcess;

// Runs the one backup service process of the Hub: finds the runtime and the
// script, launches the service with its environment, keeps the tail of its
// output, asks it every healthPollInterval whether it is healthy, restarts it
// after a crash with growing delays until it gives up, and stops it on
// request or at quit. The service and its own children form one process
// group, which every stop signal reaches and which ends when the Hub dies.
//
// All members are for the main thread, which must live as long as the
// process: the kernel's parent-death signal follows the thread that launched
// the child.
class ServerController : public ServiceControl {
    Q_OBJECT

public:
    // Finds the runtime and the script, or nothing.
    using LocateRuntime = std::function<std::optional<ServiceLocation>()>;

    // An empty `locateRuntime` means ServiceLocation::locateNodeAndServer.
    // With `observeApplicationTermination`, the application's aboutToQuit
    // calls shutdown(). Health requests go through the Hub's loopback
    // client (LoopbackHttp).
    explicit ServerController(ConfigStore& config, LocateRuntime locateRuntime = {}, Timing timing = {},
                              bool observeApplicationTermination = true, QObject* parent = nullptr);
    // Ends a child that still runs, as shutdownAndWait() does, without
    // announcing it.
    ~ServerController() override;

    // The supervisor of the process, on ConfigStore::shared(), created on
    // first use (after the application object) and deleted with the
    // application.
    static ServerController& shared();

    // Launches the service unless a child is already there. A missing
    // runtime or a refused launch gives the failed state. While an earlier
    // child is still ending, the state is starting and the launch follows
    // once that child has gone (it may still hold the service's ports).
    void start() override;
    // Stops the service on the user's request: SIGTERM now, SIGKILL
    // stopGrace later if that same child still runs. The state is stopped at
    // once and no restart follows.
    void stop() override;
    // Stops the service before a restart or at quit, without waiting:
    // SIGTERM now, SIGKILL shutdownGrace later if the child still runs. The
    // state is stopped at once, and neither crash handling nor a restart
    // follows the child's end. Harmless when nothing runs.
    void shutdown();
    // shutdown(), then waits until the child has ended: the end of the
    // grace, then at most killWait after the SIGKILL. Only for the Hub's
    // last moments, when no event loop will run again.
    void shutdownAndWait();
    // Serves a changed set of libraries: shutdown(), restartAttempts = 0,
    // start(); the new child is launched once the old one has ended.
    void restart() override;
    // restartAttempts = 0, then start().
    void startAfresh() override;

    ServerState state() const override { return m_state; }
    // From the last healthy answer; both are reset at each launch.
    bool storageFull() const override { return m_storageFull; }
    bool storageLow() const override { return m_storageLow; }

    // Automatic restarts since the count was last reset.
    int restartAttempts() const { return m_restartAttempts; }
    void setRestartAttempts(int attempts) { m_restartAttempts = attempts; }

    // The service's most recent output lines, oldest first.
    QStringList outputTail() const { return m_outputTail.lines(); }
    // The id of the current child, or 0 when there is none (also while a
    // child ends after shutdown()).
    qint64 processId() const;

    // The longest shutdownAndWait() waits for a child to end after its
    // SIGKILL.
    static constexpr std::chrono::milliseconds killWait{1000};

private:
    using Clock = std::chrono::steady_clock;

    void setState(const ServerState& state);
    void setStorageFull(bool full);
    void setStorageLow(bool low);

    // Launches a child now; start() without its checks.
    void launch();
    // The child could not be started: forgets it and fails.
    void launchFailed(QProcess* process);
    void startHealthPolling();
    void pollHealth();
    void applyHealth(const std::optional<Health>& health);
    // The current child ended by itself (or after stop()).
    void handleTermination(int exitCode);
    // SIGKILL for the child that stop() signalled, if it still runs.
    void forceKill();
    // Signals `process`, no longer the current child, to end, and keeps it
    // as m_ending until it has.
    void endChild(QProcess* process);
    // SIGKILL for the ending child, once its grace is over.
    void killEnding();
    // The ending child is gone: a start() that waited for it follows.
    void endingFinished();
    // Blocks until the ending child is gone, bounded; see shutdownAndWait().
    void waitForEnding();
    Clock::duration uptime() const;

    ConfigStore& m_config;
    LocateRuntime m_locateRuntime;
    // Null until the first health request, unless given.
    Timing m_timing;

    ServerState m_state;
    bool m_storageFull = false;
    bool m_storageLow = false;

    QProcess* m_process = nullptr;
    // Its id, kept for after its end, when QProcess forgets it.
    qint64 m_processPid = 0;
    // Renewed at each launch; health answers and the forced kill of an
    // earlier child carry an older one.
    QUuid m_processGeneration;
    // True while the service is meant to be down.
    bool m_userStopped = true;
    std::optional<Clock::time_point> m_startedAt;
    int m_restartAttempts = 0;
    OutputTail m_outputTail;

    QTimer m_healthTimer;
    QTimer m_restartTimer;
    QTimer m_pendingKill;
    // The child that m_pendingKill is for.
    QUuid m_killGeneration;
    qint64 m_killPid = 0;

    // A child that shutdown() signalled and that has not ended yet.
    QProcess* m_ending = nullptr;
    qint64 m_endingPid = 0;
    QTimer m_endingKill;
    QDeadlineTimer m_endingDeadline; // when m_endingKill fires
    // start() was called while m_ending ran.
    bool m_startWhenEnded = false;
};
