// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FakeSystemBus.h"

#include "StopProcess.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <QTest>

namespace {

// A Python 3 that can import dbusmock, or empty.
const QString& python()
{
    // The probe runs once per process, on the first call; later calls reuse the stored result, an
    // empty one included, so a dbusmock installed during the run goes unseen.
    static const QString found = [] {
        // The python3 found on PATH is tried before the fixed path; when findExecutable finds
        // nothing its empty entry is skipped.
        for (const QString& candidate :
             {QStandardPaths::findExecutable(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")}) {
            if (candidate.isEmpty())
                continue;
            QProcess probe;
            // The one-line script exits 0 only if the dbusmock module imports, so a python3
            // without it is passed over.
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
            // This blocks for up to 20 seconds without the event loop; a probe that times out,
            // crashes or exits non-zero rejects that candidate.
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        // Empty when neither candidate can import dbusmock, which missing() then reports.
        return QString();
    }();
    return found;
}

} // namespace

FakeSystemBus::FakeSystemBus(Role role, const QString& configFile)
    : m_role(role)
    , m_configFile(configFile)
{
}

FakeSystemBus::~FakeSystemBus()
{
    // The named connection is dropped first, then the service, then the daemon that service is
    // registered on.
    QDBusConnection::disconnectFromBus(connectionName());
    m_service.stop();
    m_daemon.stop();
}

QString FakeSystemBus::connectionName() const
{
    // connectToBus reuses a connection already open under the same name, so two live instances of
    // one role would share one connection.
    return m_role == Role::system ? QStringLiteral("fake-system") : QStringLiteral("fake-session");
}

QString FakeSystemBus::missing()
{
    // dbus-daemon is checked before Python, so only the first missing program is named.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed (Debian: apt-get install dbus-daemon)");
    if (python().isEmpty())
        return QStringLiteral("python3-dbusmock is not installed (Debian: apt-get install python3-dbusmock)");
    return {};
}

bool FakeSystemBus::start()
{
    QProcess& daemon = m_daemon.m_process;
    // With no configuration file the session configuration is used; --nofork keeps the daemon a
    // child of this QProcess so stop() can end it, and --print-address=1 writes the bus address as
    // one line on standard output.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {m_configFile.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + m_configFile,
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(10000))
        return false;
    // The address may arrive in pieces, so this reads until a whole line is there; any 10-second
    // wait with no data fails the start.
    while (!daemon.canReadLine()) {
        if (!daemon.waitForReadyRead(10000))
            return false;
    }
    // trimmed() drops the line break; the address is kept for the services started later.
    m_address = QString::fromUtf8(daemon.readLine()).trimmed();
    m_connection = QDBusConnection::connectToBus(m_address, connectionName());
    // True only if connecting to the new daemon succeeded.
    return m_connection.isConnected();
}

bool FakeSystemBus::startService(const QString& name, const QString& busName, const QString& parameters)
{
    // The template path is the CHECKS_FIXTURES folder, then the name, then ".py".
    return startMock(m_service, QStringLiteral(CHECKS_FIXTURES "/") + name + QStringLiteral(".py"), busName,
                     parameters);
}

bool FakeSystemBus::startProgram(const QString& program, const QStringList& arguments, const QString& busName)
{
    // Uses the member m_service, so starting one service here ends the one it held before.
    return startProgram(m_service, program, arguments, busName);
}

void FakeSystemBus::stopService()
{
    m_service.stop();
}

bool FakeSystemBus::startMock(FakeBusService& service, const QString& templateName, const QString& busName,
                              const QString& parameters)
{
    // The --system or --session flag matches the role; the mock still reaches the private daemon
    // because startProgram points that role's address variable at it. -p passes the JSON
    // parameters.
    return startProgram(service, python(),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                         m_role == Role::system ? QStringLiteral("--system") : QStringLiteral("--session"),
                         QStringLiteral("-t"), templateName, QStringLiteral("-p"), parameters},
                        busName);
}

bool FakeSystemBus::startProgram(FakeBusService& service, const QString& program, const QStringList& arguments,
                                 const QString& busName)
{
    // Any earlier process in this slot is ended and its collected output dropped, so output()
    // shows only the new one.
    service.stop();
    service.m_output.clear();
    QProcess& process = service.m_process;
    // Standard error goes straight to the test's own, while standard output stays readable for
    // output().
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only this role's address variable is overridden; the other bus variable is inherited from
    // the test's environment.
    environment.insert(m_role == Role::system ? QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")
                                              : QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       m_address);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The wait ends early when the process exits or the name appears; success also needs the
    // process still running, so a program that died, or that registered and then quit, gives
    // false, as does a 20-second timeout.
    return QTest::qWaitFor([&] {
        return process.state() == QProcess::NotRunning || m_connection.interface()->isServiceRegistered(busName);
    }, 20000) && process.state() != QProcess::NotRunning;
}

QDBusMessage FakeSystemBus::call(const QString& service, const QString& path, const QString& interface,
                                 const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks without the event loop for up to 10 seconds; a timeout or error comes back as an
    // error message.
    return m_connection.call(message, QDBus::Block, 10000);
}

void FakeBusService::stop()
{
    stopProcess(m_process);
}

QString FakeBusService::output()
{
    // readAllStandardOutput empties QProcess's buffer, so new bytes are appended to what was kept
    // and each call returns the whole log since start.
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    return m_output;
}
