#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>

// A private D-Bus daemon that stands in for the system bus, and on it one
// fake system service: a python3-dbusmock template from fixtures/.
class FakeSystemBus {
public:
    FakeSystemBus() = default;
    ~FakeSystemBus();
    FakeSystemBus(const FakeSystemBus&) = delete;
    FakeSystemBus& operator=(const FakeSystemBus&) = delete;

    // Why the fake cannot run here (a missing program), or empty.
    static QString missing();

    // Starts the daemon and connects to it; false when it cannot.
    bool start();
    // Starts the template fixtures/<name>.py, which owns `busName`, with
    // `parameters` (JSON); true once the name is owned.
    bool startService(const QString& name, const QString& busName, const QString& parameters = QStringLiteral("{}"));
    // Starts a real service that owns `busName` in its place.
    bool startProgram(const QString& program, const QStringList& arguments, const QString& busName);
    // Stops the service; the daemon stays.
    void stopService();

    QDBusConnection connection() const { return m_connection; }
    // The daemon's address, for a fake that connects on its own.
    QString address() const { return m_address; }
    // A blocking call to the fake service, for the test's own set-up.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

private:
    static void stop(QProcess& process);

    QProcess m_daemon;
    QString m_address;
    QProcess m_service;
    QDBusConnection m_connection{QString()};
};
