// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubRelaunch.h"

#include "HubLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

HubRelaunch::HubRelaunch(ConfigStore& config, const QString& programPath, std::chrono::milliseconds pause,
                         QObject* parent)
    : QObject(parent)
    , m_watch(programPath)
    , m_gate(config, pause)
{
    // Logs each time the gate holds the relaunch back because a phone is backing up.
    connect(&m_gate, &BusyGate::heldBack, this,
            [] { qCInfo(hubLog).noquote() << "[Hub] relaunch held back: a phone is backing up"; });
    connect(&m_watch, &ProgramWatch::replaced, this, [this] {
        m_gate.whenNoPhoneIsBackingUp([this] {
            qCInfo(hubLog).noquote() << "[Hub] relaunching on the new program";
            // Set before quit() so that, after the event loop ends, requested() tells the caller
            // to call startNewCopy().
            m_requested = true;
            QCoreApplication::quit();
        });
    });
}

bool HubRelaunch::inOwnUnit(const QByteArray& cgroups)
{
    // Each cgroup line has the form id:controllers:path. For a line without a colon, lastIndexOf
    // gives -1, so the whole line is taken. For example,
    // "0::/user.slice/app.slice/pelorin-hub.service" yields a path ending in
    // "/pelorin-hub.service", which gives true.
    for (const QByteArray& line : cgroups.split('\n')) {
        const QByteArray path = line.mid(line.lastIndexOf(':') + 1);
        if (path.endsWith("/pelorin-hub.service"))
            return true;
    }
    return false;
}

int HubRelaunch::startNewCopy(int status) const
{
    QFile cgroups(QStringLiteral("/proc/self/cgroup"));
    // If the cgroup file cannot be read, the process is treated as outside the unit and starts a
    // detached copy.
    if (cgroups.open(QIODevice::ReadOnly) && inOwnUnit(cgroups.readAll())) {
        qCInfo(hubLog).noquote() << "[Hub] the user unit starts the new program";
        return relaunchStatus;
    }
    QProcess process;
    process.setProgram(m_watch.programPath());
    process.setArguments({QStringLiteral("--login")});
    process.setWorkingDirectory(QDir::homePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCCritical(hubLog).noquote() << "[Hub] couldn't start the new program " + m_watch.programPath() + ": "
                + process.errorString();
        // The caller's status is returned whether or not the start succeeded; the failure only
        // shows in the log.
        return status;
    }
    qCInfo(hubLog).noquote() << QStringLiteral("[Hub] started the new program: pid %1").arg(pid);
    return status;
}
