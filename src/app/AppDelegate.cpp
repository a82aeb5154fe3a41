// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AppDelegate.h"

#include "ActivationChannel.h"
#include "HubLog.h"
#include "LaunchSteps.h"
#include "Loc.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// With 20 reads and a 100 ms pause between them, handOverToRunningCopy() waits at most about 1.9 s
// for a readable holder line. A request to the running copy then gets up to 10 s for its
// acknowledgement.
constexpr int holderReads = 20;
constexpr int holderReadPauseMs = 100;
constexpr int activationTimeoutMs = 10'000;
// How long a Hub waits for a command of the command line that holds the lock,
// and how often it looks again.
constexpr int commandWaitMs = 60'000;
// With a 60 s deadline and a look every 200 ms, a waiting Hub tries the lock about 300 times
// before it gives up.
constexpr int commandLookMs = 200;

// kill with signal 0 only checks the pid. EPERM means a process with that pid exists but belongs
// to someone else, so it still counts as running.
bool processIsRunning(int pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

// m_lock is built from m_options.lockPath, not from the parameter, because the options were
// already moved into m_options. This works only because m_options is declared before m_lock.
AppDelegate::AppDelegate(LaunchSteps& steps, Options options, QObject* parent)
    : QObject(parent)
    , m_steps(steps)
    , m_options(std::move(options))
    , m_lock(m_options.lockPath)
{
}

AppDelegate::~AppDelegate() = default;

// Skips the first argument, the program's own path, and looks for an exact "--login" anywhere
// after it.
bool AppDelegate::isLoginLaunch(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--login"));
}

bool AppDelegate::willFinishLaunching()
{
    // Set before the lock is tried, so launchedAtLogin() is also right on the path that hands over
    // to a running copy.
    m_launchedAtLogin = isLoginLaunch(m_options.arguments);
    if (!takeLock())
        return false;
    qCInfo(hubLog).noquote() << QStringLiteral("[Hub] this copy runs the backup server: %1 (opened %2)")
                                    .arg(m_options.appPath,
                                         m_launchedAtLogin ? QStringLiteral("at login") : QStringLiteral("by hand"));

    // The channel is created only once the lock is held. It is a child of this object, so Qt
    // deletes it with the delegate unless releaseInstance() deleted it first.
    m_channel = new ActivationChannel(m_options.socketPath, this);
    connect(m_channel, &ActivationChannel::activateRequested, this, &AppDelegate::reopen);
    m_channel->listen();
    return true;
}

bool AppDelegate::takeLock()
{
    // A command that acts on its own (no Hub ran when it started) holds the
    // lock for as long as it runs: seconds, or a pairing's wait for a phone.
    // The Hub starts once it ends rather than leave, as it would for a Hub.
    const QDeadlineTimer deadline(commandWaitMs);
    int waitingFor = 0;
    // Each failed acquire rereads the holder. An unreadable holder, a holder that is another Hub
    // rather than a command, or the 60 s deadline ends the wait with false. For example, if a
    // command with pid 4242 holds the lock, the wait is logged once, then rechecked every 200 ms
    // until the command releases it.
    while (!m_lock.acquire(m_options.appPath, int(::getpid()))) {
        const std::optional<InstanceLock::Holder> holder = m_lock.holder();
        if (!holder || !holder->command || deadline.hasExpired())
            return false;
        // Logs only when the holder's pid changes, so a command that holds the lock for a long
        // time yields one log line, not one every 200 ms.
        if (holder->pid != waitingFor) {
            waitingFor = holder->pid;
            qCInfo(hubLog).noquote()
                << QStringLiteral("[Hub] a command (pid %1) holds the lock; starting once it ends").arg(waitingFor);
        }
        QThread::msleep(commandLookMs);
    }
    return true;
}

LaunchWindow AppDelegate::didFinishLaunching()
{
    // The tray icon goes up before anything else, whether or not setup is complete.
    m_steps.showTrayIcon();
    const bool setupCompleted = m_steps.setupCompleted();
    // A failed libraries write is only logged; the launch goes on.
    if (const auto error = m_steps.writeLibraries())
        qCWarning(hubLog).noquote() << "[Hub] couldn't write libraries.json: " + *error;

    bool needsFirstProfile = false;
    // Without completed setup, neither the service nor the refresh cycle starts, and
    // needsFirstProfile stays false, so it cannot affect the window choice.
    if (setupCompleted) {
        m_steps.startService();
        m_steps.startTicking();
        needsFirstProfile = m_steps.needsFirstProfile();
    }
    // For example, a login launch with setup complete and a profile still needed gives main, while
    // the same launch with no profile needed gives none.
    const LaunchWindow window = decideLaunchWindow(setupCompleted, m_launchedAtLogin, needsFirstProfile);
    qCInfo(hubLog).noquote() << "[Hub] launch shows: " + launchWindowName(window);
    // The first profile is marked as shown before the main window opens.
    if (needsFirstProfile)
        m_steps.markFirstProfileShown();
    if (window == LaunchWindow::main)
        m_steps.showMain();
    else if (window == LaunchWindow::setup)
        m_steps.showSetupWizard();
    // Updates start on every launch, whichever window was chosen, including none.
    m_steps.startUpdates();
    return window;
}

void AppDelegate::reopen(const QString& activationToken)
{
    // The log names main or setup from setupCompleted alone, even when an open wizard is what gets
    // brought forward.
    const bool setupCompleted = m_steps.setupCompleted();
    qCInfo(hubLog).noquote() << "[Hub] opened again, shows: "
            + launchWindowName(setupCompleted ? LaunchWindow::main : LaunchWindow::setup);
    // The token is handed over before any window is raised, so the raise below can take the focus.
    m_steps.useActivationToken(activationToken);
    // An open wizard is brought forward ahead of everything else, even when setup already counts
    // as complete.
    if (m_steps.wizardIsOpen())
        m_steps.bringWizardForward();
    else if (setupCompleted)
        m_steps.showMain();
    else
        m_steps.showSetupWizard();
}

void AppDelegate::willTerminate()
{
    m_steps.shutdownService();
}

void AppDelegate::releaseInstance()
{
    // Listening stops before the lock is released, so that once another copy can take the lock,
    // this quitting copy no longer answers activation requests.
    delete m_channel;
    m_channel = nullptr;
    m_lock.release();
}

void AppDelegate::handOverToRunningCopy()
{
    std::optional<InstanceLock::Holder> holder;
    // Retries only while the holder cannot be read, and skips the pause after the last read.
    for (int read = 0; read < holderReads && !holder; ++read) {
        holder = m_lock.holder();
        if (!holder && read + 1 < holderReads)
            QThread::msleep(holderReadPauseMs);
    }
    const QString description = holder
        ? QStringLiteral("pid %1, %2").arg(holder->pid).arg(holder->appPath)
        : QStringLiteral("unknown");
    qCInfo(hubLog).noquote() << QStringLiteral("[Hub] another copy runs the backup server: %1; handing over").arg(description);

    // A holder whose process is gone, or who gives no acknowledgement within 10 s, falls through
    // to the alert.
    if (holder && processIsRunning(holder->pid)) {
        if (ActivationChannel::request(m_options.socketPath, ActivationChannel::ownActivationToken(),
                                       activationTimeoutMs)) {
            qCInfo(hubLog).noquote() << QStringLiteral("[Hub] handed over to pid %1; this copy quits").arg(holder->pid);
            return;
        }
        qCCritical(hubLog).noquote() << "[Hub] couldn't open the running copy: no answer from pid "
                + QString::number(holder->pid);
    }

    // When the holder is known, the alert names the folder of its program path; otherwise it uses
    // the generic text.
    const QString informative = holder
        ? Loc::tf(QStringLiteral("Another copy is running from {0}. Use that one, or quit it from its tray icon and open this one again."),
                  QFileInfo(holder->appPath).path())
        : Loc::t(QStringLiteral("Another copy is running. Use that one, or quit it from its tray icon and open this one again."));
    m_options.alert(Loc::t(QStringLiteral("Pelorin Hub is already open")), informative);
}
