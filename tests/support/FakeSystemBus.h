// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>

// One program on a FakeSystemBus that owns a name there: a fake service,
// stopped when it goes.
class FakeBusService {
public:
    FakeBusService() = default;
    ~FakeBusService() { stop(); }
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // SIGTERM, then SIGKILL if it lingers.
    void stop();
    // What it printed on standard output so far (dbusmock prints each call).
    QString output();

private:
    friend class FakeSystemBus;
    QProcess m_process;
    QString m_output;
};

// A private D-Bus daemon that stands in for the system bus (or the desktop
// session's bus), and on it fake services: python3-dbusmock templates, or
// real programs.
class FakeSystemBus {
public:
    enum class Role { system, session };

    // `configFile`: the daemon's configuration; by default the session one,
    // under which anyone may own any name, as the fakes must.
    explicit FakeSystemBus(Role role = Role::system, const QString& configFile = {});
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

    // Further services beside that one, each held by `service`: a dbusmock
    // template (a built-in one's name or a file's path), or a program.
    bool startMock(FakeBusService& service, const QString& templateName, const QString& busName,
                   const QString& parameters = QStringLiteral("{}"));
    bool startProgram(FakeBusService& service, const QString& program, const QStringList& arguments,
                      const QString& busName);

    QDBusConnection connection() const { return m_connection; }
    // The daemon's address, for a fake that connects on its own.
    QString address() const { return m_address; }
    // A blocking call to a fake service, for the test's own set-up.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});

private:
    QString connectionName() const;

    Role m_role;
    QString m_configFile;
    FakeBusService m_daemon;
    QString m_address;
    FakeBusService m_service;
    QDBusConnection m_connection{QString()};
};
