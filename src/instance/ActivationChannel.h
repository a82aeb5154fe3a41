// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// The local socket through which a second launch asks the running copy to
// come forward, and through which the command line asks the running copy to
// run a command. The running copy listens; a second copy calls request().
// Only processes of this user are heard: the socket is user-only, and each
// peer's user id is checked as well.
//
// Requests are one line: "activate <token>", answered "ok"; or
// "command <request>", handed to commandRequested with the socket, which
// the receiver answers and closes.
class ActivationChannel : public QObject {
    Q_OBJECT
public:
    explicit ActivationChannel(QString socketPath, QObject* parent = nullptr);

    // $XDG_RUNTIME_DIR/pelorin-hub.sock, or the Hub's folder when there is no
    // runtime folder; empty when neither gives a path short enough for a
    // Unix socket.
    static QString defaultSocketPath();

    // Starts listening (user-only access). Only the holder of the instance
    // lock calls this, so a socket file left by a crashed copy is replaced.
    bool listen();

    // Sends an activate request carrying the activation token and waits for
    // the running copy's acknowledgement, at most timeoutMs in all.
    static bool request(const QString& socketPath, const QString& activationToken, int timeoutMs);

    // The activation token this process was started with, if any.
    static QString ownActivationToken();

    // The user id of the process at the other end of a connected local
    // socket, from the kernel (SO_PEERCRED); nothing when it cannot tell.
    static std::optional<uid_t> peerUid(qintptr descriptor);
    // Only the running copy's own user may ask anything of it.
    static bool acceptsPeer(std::optional<uid_t> peer, uid_t own);

Q_SIGNALS:
    // The running copy must run its reopen handling; the request is
    // acknowledged after the connected slots return.
    void activateRequested(const QString& activationToken);
    // The command line asks for a command. The receiver writes the answer
    // on `socket` and disconnects it; the socket deletes itself then.
    void commandRequested(QLocalSocket* socket, const QByteArray& request);

private:
    void serve();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
