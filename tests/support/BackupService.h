// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The real backup service (Server/server.js under Node) as a child process,
// serving one library from temporary folders on a free loopback port, with
// the phone simulator beside it to pair phones and back them up.
class BackupService {
public:
    BackupService();
    ~BackupService(); // SIGTERM, then SIGKILL if it lingers

    BackupService(const BackupService&) = delete;
    BackupService& operator=(const BackupService&) = delete;

    // Starts the process; false when Node or the script cannot be started.
    // The service answers once HubClient::healthy(libraryPort()) is true.
    // With `runIdleMs`, it ends a run whose phone went quiet for that long
    // (at least 1000) instead of its own quarter of an hour.
    bool start(std::optional<int> runIdleMs = std::nullopt);

    quint16 mainPort() const { return m_mainPort; }
    quint16 libraryPort() const { return m_libraryPort; }
    const QString& libraryKey() const { return m_libraryKey; }

    // Runs the phone simulator against the library with `arguments` added to
    // a pairing payload; its one-line JSON result, or nothing.
    std::optional<QJsonObject> runPhone(const QStringList& arguments);
    // The same against any library the service serves: its loopback port and key.
    static std::optional<QJsonObject> runPhone(quint16 port, const QString& key, const QStringList& arguments);

    // What the service wrote to stdout and stderr so far.
    QByteArray output();

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_mainPort = 0;
    quint16 m_libraryPort = 0;
    QString m_libraryKey;
};
