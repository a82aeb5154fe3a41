#include "FakeSystemBus.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <QTest>

namespace {

// A Python 3 that can import dbusmock, or empty.
const QString& python()
{
    static const QString found = [] {
        for (const QString& candidate :
             {QStandardPaths::findExecutable(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")}) {
            if (candidate.isEmpty())
                continue;
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

} // namespace

FakeSystemBus::~FakeSystemBus()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-system"));
    stop(m_service);
    stop(m_daemon);
}

QString FakeSystemBus::missing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed (Debian: apt-get install dbus-daemon)");
    if (python().isEmpty())
        return QStringLiteral("python3-dbusmock is not installed (Debian: apt-get install python3-dbusmock)");
    return {};
}

bool FakeSystemBus::start()
{
    // The session configuration: anyone may own any name, as the fakes must.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return false;
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            return false;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_connection = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-system"));
    return m_connection.isConnected();
}

bool FakeSystemBus::startService(const QString& name, const QString& busName, const QString& parameters)
{
    return startProgram(python(),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                         QStringLiteral("-t"), QStringLiteral(CHECKS_FIXTURES "/") + name + QStringLiteral(".py"),
                         QStringLiteral("-p"), parameters},
                        busName);
}

bool FakeSystemBus::startProgram(const QString& program, const QStringList& arguments, const QString& busName)
{
    stopService();
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    m_service.setProcessEnvironment(environment);
    m_service.start(program, arguments);
    return QTest::qWaitFor([&] {
        return m_service.state() == QProcess::NotRunning || m_connection.interface()->isServiceRegistered(busName);
    }, 20000) && m_service.state() != QProcess::NotRunning;
}

void FakeSystemBus::stopService()
{
    stop(m_service);
}

QDBusMessage FakeSystemBus::call(const QString& service, const QString& path, const QString& interface,
                                 const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return m_connection.call(message, QDBus::Block, 10000);
}

void FakeSystemBus::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
