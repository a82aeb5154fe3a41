// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivationChannel.h"

#include "HubLog.h"
#include "HubPaths.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A Unix socket path fits in the 108-byte sun_path field only with room left for its terminating
// NUL.
constexpr qsizetype maxSocketPath = 107;
const QByteArray requestVerb = "activate ";
const QByteArray commandVerb = "command ";
const QByteArray acknowledgement = "ok\n";
// This caps how many bytes a client may send before a full line arrives.
constexpr qsizetype maxRequest = 4096;

} // namespace

ActivationChannel::ActivationChannel(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

QString ActivationChannel::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = runtime.isEmpty() ? HubPaths::hubFolder() : runtime;
    const QString path = folder + QStringLiteral("/pelorin-hub.sock");
    // A path that is too long becomes empty, and then both listen and request return false.
    return path.toLocal8Bit().size() <= maxSocketPath ? path : QString();
}

QString ActivationChannel::ownActivationToken()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    // The Wayland activation token is preferred, and the X11 startup id is the fallback.
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

bool ActivationChannel::listen()
{
    if (m_socketPath.isEmpty())
        return false;
    // This clears a socket file left behind by an earlier run; listen would fail while that file
    // exists.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket file to its owner, and serve also checks the peer's uid.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(hubLog).noquote() << "[Hub] couldn't listen for a second launch:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ActivationChannel::serve);
    return true;
}

std::optional<uid_t> ActivationChannel::peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED reports the connecting process's credentials. A short answer is treated as
    // unknown.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool ActivationChannel::acceptsPeer(std::optional<uid_t> peer, uid_t own)
{
    // An unknown peer is always refused.
    return peer && *peer == own;
}

void ActivationChannel::serve()
{
    // Every queued connection is taken in one call, so none waits for another newConnection
    // signal.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself on disconnect, whether it was refused, answered or handed on
        // as a command.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<uid_t> peer = peerUid(socket->socketDescriptor());
        if (!acceptsPeer(peer, ::getuid())) {
            qCWarning(hubLog).noquote() << "[Hub] refused a request from another user: uid "
                    + (peer ? QString::number(*peer) : QStringLiteral("unknown"));
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Until a whole line arrives nothing is parsed, and a client that buffers more than
            // maxRequest bytes without a newline is cut off.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maxRequest).trimmed();
            if (line.startsWith(commandVerb)) {
                // After this disconnect, later bytes go to whoever handles commandRequested and
                // are not parsed here.
                disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                Q_EMIT commandRequested(socket, line.mid(commandVerb.size()));
                return;
            }
            // The line was trimmed, so "activate" with no token loses its trailing space.
            // Comparing against the trimmed verb still accepts it, and mid below then yields an
            // empty token.
            if (!line.startsWith(requestVerb.trimmed())) {
                socket->abort();
                return;
            }
            const QString token = QString::fromUtf8(line.mid(requestVerb.size()));
            Q_EMIT activateRequested(token);
            // The reply is sent after the signal, so the second launch returns only after the
            // request has been announced.
            socket->write(acknowledgement);
            socket->disconnectFromServer();
        });
    }
}

bool ActivationChannel::request(const QString& socketPath, const QString& activationToken, int timeoutMs)
{
    if (socketPath.isEmpty())
        return false;
    // One deadline covers connecting, writing and reading, so the total wait stays within
    // timeoutMs; a negative timeout waits without limit.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    QByteArray token = activationToken.toUtf8();
    // Newlines inside the token would end the request line early, so they become spaces.
    token.replace('\n', ' ');
    socket.write(requestVerb + token + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    // Reads continue until the reply's newline arrives or the deadline passes.
    while (!answer.contains('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    // Only the exact bytes "ok\n" count as success; anything extra or different fails.
    return answer == acknowledgement;
}
