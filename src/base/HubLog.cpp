// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubLog.h"

#include <QRegularExpression>

#include <cstdio>
#include <syslog.h>

// The category is named "app" and is enabled from info up, so debug lines are off unless rules
// turn them on.
Q_LOGGING_CATEGORY(hubLog, "app", QtInfoMsg)

namespace HubLog {

QString scrub(const QString& message)
{
    // Compiled once and shared by every call. Matches do not overlap: a run of 70 digits becomes
    // "[key]" followed by the last 6 digits.
    static const QRegularExpression key(QStringLiteral("[0-9a-fA-F]{64}"));
    QString line = message;
    line.replace(key, QStringLiteral("[key]"));
    return line;
}

namespace {

// Set by install() and read by write() for every line.
bool echoToStderr = true;

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_ERR;
    case QtFatalMsg: return LOG_CRIT;
    }
    // Reached only for a value outside the five known types; such lines go out at info priority.
    return LOG_INFO;
}

void write(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QByteArray line = scrub(message).toUtf8();
    if (echoToStderr) {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    // Passing the line through "%s" keeps any percent sign in it from being read as a format.
    syslog(syslogPriority(type), "%s", line.constData());
}

} // namespace

void install(Echo echo)
{
    echoToStderr = echo == Echo::stderrToo;
    // LOG_PID adds the process id to every journal line.
    openlog("pelorin-hub", LOG_PID, LOG_USER);
    qInstallMessageHandler(write);
}

} // namespace HubLog
