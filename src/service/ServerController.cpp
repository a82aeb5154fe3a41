// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServerController.h"

#include "ChildProcessGroup.h"
#include "ConfigStore.h"
#include "Health.h"
#include "HubLog.h"
#include "KeepAwake.h"
#include "Loc.h"
#include "LoopbackConnections.h"
#include "LoopbackHttp.h"
#include "PowerSourceSystem.h"
#include "ServiceEnvironment.h"
#include "SleepHoldDBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <csignal>

namespace {

// A number of seconds with its fraction: 2 gives "2.0", 0.25 gives "0.25".
QString secondsText(std::chrono::milliseconds delay)
{
    // Shortest round-trip form. Example: 2000 ms gives "2", which gets ".0" appended; 250 ms gives
    // "0.25" as is; an exponent form is left alone.
    QString text = QString::number(double(delay.count()) / 1000.0, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

ServerController::ServerController(ConfigStore& config, LocateRuntime locateRuntime, Timing timing,
                                   bool observeApplicationTermination, QObject* parent)
    : ServiceControl(parent)
    , m_config(config)
    , m_locateRuntime(locateRuntime ? std::move(locateRuntime)
                                    : LocateRuntime([] { return ServiceLocation::locateNodeAndServer(); }))
    , m_timing(std::move(timing))
{
    // The health timer runs only while a child is supervised: startHealthPolling() starts it, and
    // each end of a child stops it.
    m_healthTimer.setInterval(m_timing.healthPollInterval);
    connect(&m_healthTimer, &QTimer::timeout, this, &ServerController::pollHealth);

    m_restartTimer.setSingleShot(true);
    // A restart happens only if no stop came in between and no child was started meanwhile, so a
    // late timeout never adds a second child.
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        if (!m_userStopped && !m_process)
            start();
    });

    m_pendingKill.setSingleShot(true);
    m_pendingKill.setInterval(m_timing.stopGrace);
    connect(&m_pendingKill, &QTimer::timeout, this, &ServerController::forceKill);

    m_endingKill.setSingleShot(true);
    m_endingKill.setInterval(m_timing.shutdownGrace);
    connect(&m_endingKill, &QTimer::timeout, this, &ServerController::killEnding);

    // Without an application object, no quit hook is installed.
    if (observeApplicationTermination && QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &ServerController::shutdownAndWait);
}

ServerController::~ServerController()
{
    // The stop is marked first, so the child's end does not lead to a restart. The destructor then
    // blocks until the ending child is gone or was killed.
    m_userStopped = true;
    m_startWhenEnded = false;
    if (m_process)
        endChild(std::exchange(m_process, nullptr));
    waitForEnding();
}

ServerController& ServerController::shared()
{
    // QPointer: once the controller is deleted, the next call builds a new one instead of
    // returning a dangling reference.
    static QPointer<ServerController> controller;
    if (!controller) {
        controller = new ServerController(ConfigStore::shared(), {}, Timing{}, true,
                                          QCoreApplication::instance());
        // The computer stays awake on mains power while the service is
        // starting or running. The power source and the hold belong to the
        // keep-awake rule, so they outlive its destructor.
        auto* power = new PowerSourceSystem;
        auto* hold = new SleepHoldDBus;
        auto* keepAwake = new KeepAwake(ConfigStore::shared(), *power, *hold, controller);
        // Reparented after construction, so deleting keepAwake, a child of the controller, deletes
        // both with it.
        power->setParent(keepAwake);
        hold->setParent(keepAwake);
        // Each state change reports whether the service is starting or running, so the hold
        // follows the supervisor.
        connect(controller, &ServerController::stateChanged, keepAwake,
                [keepAwake](const ServerState& state) { keepAwake->setServiceActive(state.isStartingOrRunning()); });
    }
    return *controller;
}

qint64 ServerController::processId() const
{
    // 0 when no child is supervised, including while an older one is still ending.
    return m_process ? m_process->processId() : 0;
}

void ServerController::start()
{
    // A child stopped with stop() stays in m_process until it ends. It is moved to the ending
    // slot, so the new start waits for it instead of being refused.
    if (m_process && m_userStopped && !m_ending) {
        // A child that was told to stop and has not ended yet ends as a
        // restart's does, and the new one starts once it has.
        m_pendingKill.stop();
        endChild(std::exchange(m_process, nullptr));
    }
    if (m_process)
        return;
    // While an old child ends, the start is only recorded. endingFinished() launches once that
    // child has gone, and the state shows starting meanwhile.
    if (m_ending) {
        m_userStopped = false;
        m_startWhenEnded = true;
        setState(ServerState::starting());
        return;
    }
    launch();
}

void ServerController::launch()
{
    // A missing runtime or script fails at once, before any process is made.
    const std::optional<ServiceLocation> location = m_locateRuntime();
    if (!location) {
        setState(ServerState::failed(Loc::t(QStringLiteral("Could not find the Node runtime or Server/server.js"))));
        return;
    }
    // A folder that cannot be made is the service's to report.
    QDir().mkpath(m_config.storagePath());
    // Health answers come from this child, not over a connection kept from
    // an earlier one that may still be ending.
    if (m_config.port() > 0 && m_config.port() <= 65535)
        LoopbackConnections::shared().forget(quint16(m_config.port()));

    auto* process = new QProcess(this);
    process->setProgram(location->node);
    process->setArguments({location->script});
    process->setWorkingDirectory(QFileInfo(location->script).absolutePath());
    process->setProcessEnvironment(
        ServiceEnvironment::environment(m_config, QProcessEnvironment::systemEnvironment()));
    // Standard error is merged into standard output, so the output tail holds both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Standard input reads the null device, so the child never waits for input from the Hub.
    process->setStandardInputFile(QProcess::nullDevice());
    ChildProcessGroup::prepare(*process);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { m_outputTail.append(process->readAllStandardOutput()); });
    // Only the supervised child's end counts here. killRest() gets the pid saved at launch and
    // clears what is left of the group before the restart decision.
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        if (m_process == process) {
            ChildProcessGroup::killRest(m_processPid);
            handleTermination(exitCode);
        }
    });
    connect(process, &QProcess::started, this, [process] {
        qCInfo(hubLog).noquote()
            << QStringLiteral("[ServerController] started server (pid %1)").arg(process->processId());
    });
    // A program that cannot be run is known once the forked child tried.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (m_process == process && error == QProcess::FailedToStart)
            launchFailed(process);
    });

    // Returns once the child runs the program or failed to; what it
    // answers comes through the signals above.
    process->start();
    // The errorOccurred handler ignores this process because m_process is not set yet, so a failed
    // start is handled here, once.
    if (process->state() == QProcess::NotRunning) {
        launchFailed(process);
        return;
    }

    m_process = process;
    m_processPid = process->processId();
    // Pointers and pids can recur, but a new uuid does not. Health answers and forceKill() compare
    // it to tell this child from later ones.
    m_processGeneration = QUuid::createUuid();
    m_userStopped = false;
    m_startedAt = Clock::now();
    setState(ServerState::starting());
    // The storage flags are reset until the new child's first healthy answer.
    setStorageFull(false);
    setStorageLow(false);
    startHealthPolling();
}

void ServerController::launchFailed(QProcess* process)
{
    const QString error = process->errorString();
    // Disconnected first, so no later signal of this process reaches the controller while it waits
    // for deletion.
    process->disconnect(this);
    process->deleteLater();
    if (m_process == process) {
        m_process = nullptr;
        m_healthTimer.stop();
    }
    qCWarning(hubLog).noquote() << "[ServerController] failed to launch node: " + error;
    setState(ServerState::failed(Loc::tf(QStringLiteral("Failed to launch node: {0}"), error)));
}

void ServerController::stop()
{
    m_userStopped = true;
    m_startWhenEnded = false;
    m_healthTimer.stop();
    m_restartTimer.stop();
    // Stopped is shown at once, though the child may run until SIGTERM, or the SIGKILL after
    // stopGrace, ends it.
    setState(ServerState::stopped());
    if (!m_process)
        return;
    // The kill remembers which child it aims at. forceKill() checks both generation and pid, so a
    // grace timeout after a restart does not kill the new child.
    m_killGeneration = m_processGeneration;
    m_killPid = m_process->processId();
    ChildProcessGroup::send(m_killPid, SIGTERM);
    m_pendingKill.start();
}

void ServerController::forceKill()
{
    // Any mismatch means the targeted child has ended or been replaced, and nothing is sent.
    if (!m_process || m_processGeneration != m_killGeneration || m_process->processId() != m_killPid
        || m_process->state() == QProcess::NotRunning)
        return;
    qCInfo(hubLog).noquote()
        << QStringLiteral("[ServerController] server ignored SIGTERM; killing pid %1").arg(m_killPid);
    ChildProcessGroup::send(m_killPid, SIGKILL);
}

void ServerController::shutdown()
{
    m_userStopped = true;
    m_startWhenEnded = false;
    m_healthTimer.stop();
    m_restartTimer.stop();
    // endChild() disconnects the child before it ends, so its end brings neither a restart nor a
    // crash report.
    m_pendingKill.stop();
    if (m_process)
        endChild(std::exchange(m_process, nullptr));
    setState(ServerState::stopped());
}

void ServerController::shutdownAndWait()
{
    shutdown();
    waitForEnding();
}

void ServerController::restart()
{
    shutdown();
    // shutdown() leaves the old child ending. start() then only records the wish, and
    // endingFinished() launches the new child.
    startAfresh();
}

void ServerController::startAfresh()
{
    // A start asked for directly begins a fresh count of crash restarts.
    m_restartAttempts = 0;
    start();
}

void ServerController::endChild(QProcess* process)
{
    Q_ASSERT(!m_ending);
    // Neither crash handling nor a restart follows this end.
    process->disconnect(this);
    // A child that has already ended is only deleted; it needs no signal and no grace timer.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    m_ending = process;
    m_endingPid = process->processId();
    // Reconnected only to endingFinished(), which clears the rest of the group and may launch a
    // start that was waiting.
    connect(process, &QProcess::finished, this, &ServerController::endingFinished);
    ChildProcessGroup::send(m_endingPid, SIGTERM);
    m_endingKill.start();
    // The deadline mirrors the grace timer, so waitForEnding() can wait the same remaining time
    // without an event loop.
    m_endingDeadline.setRemainingTime(m_endingKill.interval());
}

void ServerController::killEnding()
{
    if (!m_ending)
        return;
    qCInfo(hubLog).noquote()
        << QStringLiteral("[ServerController] server ignored SIGTERM; killing pid %1").arg(m_endingPid);
    ChildProcessGroup::send(m_endingPid, SIGKILL);
}

void ServerController::endingFinished()
{
    // Uses the pid saved by endChild(); the group may still hold children of the ended leader.
    ChildProcessGroup::killRest(m_endingPid);
    m_endingKill.stop();
    // Deleted later, since this runs from the process's own finished signal.
    std::exchange(m_ending, nullptr)->deleteLater();
    // A start recorded while this child ended is launched now, and only once.
    if (std::exchange(m_startWhenEnded, false))
        launch();
}

void ServerController::waitForEnding()
{
    // No event loop runs any more: the waits stand in for the grace's timer,
    // and endingFinished() runs from within them once the child has ended.
    // The timer itself is not asked: after the application object is gone
    // (its children are deleted last) there is no event dispatcher to ask.
    if (m_ending)
        m_ending->waitForFinished(int(std::max<qint64>(m_endingDeadline.remainingTime(), 1)));
    // Still running after the grace: SIGKILL goes to the group, then the wait is at most killWait
    // more.
    if (m_ending) {
        killEnding();
        m_ending->waitForFinished(int(killWait.count()));
    }
}

ServerController::Clock::duration ServerController::uptime() const
{
    // Zero before the first launch.
    return m_startedAt ? Clock::now() - *m_startedAt : Clock::duration::zero();
}

void ServerController::handleTermination(int exitCode)
{
    const Clock::duration ranFor = uptime();
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    m_healthTimer.stop();
    // An end that a stop asked for stops here, with no restart and no crash report.
    if (m_userStopped) {
        setState(ServerState::stopped());
        return;
    }
    // A child that ran for at least stableUptime resets the count, so only quick repeated crashes
    // use up the delays.
    if (ranFor >= m_timing.stableUptime)
        m_restartAttempts = 0;
    const qsizetype allowed = m_timing.restartDelays.size();
    // Example: with three delays, the first three quick crashes restart after delays 0, 1 and 2.
    // The fourth reports failure with the last five output lines.
    if (m_restartAttempts < allowed) {
        const Timing::ms delay = m_timing.restartDelays.at(m_restartAttempts);
        ++m_restartAttempts;
        setState(ServerState::starting());
        qCInfo(hubLog).noquote() << QStringLiteral("[ServerController] server exited (%1); restart %2/%3 in %4s")
                                        .arg(exitCode)
                                        .arg(m_restartAttempts)
                                        .arg(allowed)
                                        .arg(secondsText(delay));
        m_restartTimer.start(delay);
        return;
    }
    setState(ServerState::failed(Loc::tf(QStringLiteral("Server crashed repeatedly (exit {0}). {1}"), exitCode,
                                         m_outputTail.last(5).join(QLatin1Char('\n')))));
}

void ServerController::startHealthPolling()
{
    m_healthTimer.start();
    // The first poll goes out at once rather than one interval later.
    pollHealth();
}

void ServerController::pollHealth()
{
    if (!m_process)
        return;
    // Captured now, so the answer can tell whether it still belongs to the same child.
    const QUuid generation = m_processGeneration;
    // The request belongs to this supervisor and ends with it.
    LoopbackHttp::send(
        LoopbackRequest{.method = "GET", .host = QStringLiteral("127.0.0.1"), .port = m_config.port(),
                        .target = "/health", .authorization = {}, .contentType = {}, .body = {},
                        .limit = m_timing.healthTimeout, .lane = LoopbackLane::health},
        this, [this, generation](const LoopbackAnswer& answer) {
            // An answer for a child that has gone since, or after a stop, is stale.
            if (!m_process || m_userStopped || generation != m_processGeneration)
                return;
            // Status 0 is taken as no answer and treated like an unhealthy one.
            applyHealth(answer.status == 0 ? std::nullopt : Health::decode(answer.body, answer.status));
        });
}

void ServerController::applyHealth(const std::optional<Health>& health)
{
    // Any failed check shows starting, even for a child that was running, so a stalled service
    // reads as starting again rather than failed.
    if (!health) {
        setState(ServerState::starting());
        return;
    }
    setState(ServerState::running());
    // A healthy child that has run for stableUptime also resets the restart count, without waiting
    // for it to end.
    if (m_startedAt && uptime() >= m_timing.stableUptime)
        m_restartAttempts = 0;
    setStorageFull(health->storageFull);
    setStorageLow(health->storageLow);
}

void ServerController::setState(const ServerState& state)
{
    // Signals fire only on real changes, so repeated equal health answers emit nothing; the
    // storage setters below follow the same rule.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void ServerController::setStorageFull(bool full)
{
    if (m_storageFull == full)
        return;
    m_storageFull = full;
    Q_EMIT storageFullChanged(full);
}

void ServerController::setStorageLow(bool low)
{
    if (m_storageLow == low)
        return;
    m_storageLow = low;
    Q_EMIT storageLowChanged(low);
}
