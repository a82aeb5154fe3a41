// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// Helpers shared by the supervisor's tests: child processes, ports and the
// log lines the supervisor writes.

#include "ServerState.h"
#include "support/ServiceRuns.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace ServiceTestSupport {

// True while `pid` runs: it exists and is not a zombie waiting to be reaped.
inline bool isAlive(qint64 pid)
{
    if (pid <= 1 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "<pid> (<name>) <state> ...": the name may hold spaces and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// The ids of the running processes in process group `group`.
inline QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> members;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && ::getpgid(pid_t(pid)) == group && isAlive(pid))
            members << pid;
    }
    return members;
}

// The Node runtime on the PATH.
inline QString nodeRuntime()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

// Collects the log lines that start with a prefix while it exists; every
// other line goes on to the handler that was there before.
class LogCapture {
public:
    explicit LogCapture(QString prefix)
    {
        s_prefix = std::move(prefix);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(s_prefix))
            s_lines << message;
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QString s_prefix;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace ServiceTestSupport

// How QCOMPARE prints a state.
inline char* toString(const ServerState& state)
{
    return qstrdup(qPrintable(state.description()));
}
