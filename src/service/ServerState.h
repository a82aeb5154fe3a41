// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The observable state of the backup service, as the supervisor sees it.
class ServerState {
    Q_GADGET

public:
    enum class Kind {
        // No service is meant to run.
        stopped,
        // A child was launched, or a restart is waiting, and no healthy
        // answer has come since.
        starting,
        // The last health answer was healthy.
        running,
        // Not found, not launched, or crashed too often; see message().
        failed,
    };
    Q_ENUM(Kind)

    // stopped.
    ServerState() = default;

    static ServerState stopped() { return ServerState(Kind::stopped); }
    static ServerState starting() { return ServerState(Kind::starting); }
    static ServerState running() { return ServerState(Kind::running); }
    // `message` is a translated, filled-in text ready to show.
    static ServerState failed(const QString& message) { return ServerState(Kind::failed, message); }

    Kind kind() const { return m_kind; }
    // The text of a failed state; empty for the other kinds.
    QString message() const { return m_message; }
    bool isStartingOrRunning() const { return m_kind == Kind::starting || m_kind == Kind::running; }

    // "stopped", "starting", "running" or "failed: <message>", for logs and tests.
    QString description() const;

    friend bool operator==(const ServerState&, const ServerState&) = default;

private:
    explicit ServerState(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::stopped;
    QString m_message;
};

Q_DECLARE_METATYPE(ServerState)
