// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LoopbackConnections.h"

#include "LoopbackHttp.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

LoopbackConnections::LoopbackConnections(std::chrono::milliseconds keep, QObject* parent)
    : QObject(parent), m_keep(keep)
{
    // The single-shot sweep is armed by give and re-armed by sweep, so it only runs while some
    // socket is idle.
    m_sweep.setSingleShot(true);
    connect(&m_sweep, &QTimer::timeout, this, &LoopbackConnections::sweep);
}

LoopbackConnections& LoopbackConnections::shared()
{
    // A QPointer so that once the application object has deleted the instance, a later call makes
    // a new one instead of returning a dangling reference.
    static QPointer<LoopbackConnections> connections;
    if (!connections)
        connections = new LoopbackConnections(LoopbackHttp::keepIdle, QCoreApplication::instance());
    Q_ASSERT(connections->thread() == QThread::currentThread());
    return *connections;
}

QTcpSocket* LoopbackConnections::take(const QHostAddress& host, quint16 port, LoopbackLane lane)
{
    // The most recently used first: the least likely to be closing.
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        QTcpSocket* socket = m_idle.at(i).socket;
        if (m_idle.at(i).lane != lane || socket->peerPort() != port || socket->peerAddress() != host)
            continue;
        // Each matching entry leaves the list whether or not it is returned. Its drop handlers and
        // its parent are cleared, so the caller, or deleteLater, is its only owner.
        m_idle.removeAt(i);
        disconnect(socket, nullptr, this, nullptr);
        socket->setParent(nullptr);
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        // Closed, or the service spoke out of turn: not to be trusted.
        socket->deleteLater();
    }
    return nullptr;
}

void LoopbackConnections::give(QTcpSocket* socket, LoopbackLane lane)
{
    // A socket that is no longer connected is deleted at once instead of kept.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    m_idle.append(Idle{socket, lane, std::chrono::steady_clock::now()});
    // While idle, a close or any arriving byte drops the socket, so take only ever finds quiet
    // connections.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    if (!m_sweep.isActive())
        m_sweep.start(m_keep);
}

void LoopbackConnections::forget(quint16 port)
{
    // Iterates a copy because drop removes entries from m_idle.
    for (const Idle& idle : QList(m_idle))
        if (idle.socket->peerPort() == port)
            drop(idle.socket);
}

void LoopbackConnections::drop(QTcpSocket* socket)
{
    m_idle.removeIf([socket](const Idle& idle) { return idle.socket == socket; });
    socket->deleteLater();
}

void LoopbackConnections::sweep()
{
    const auto now = std::chrono::steady_clock::now();
    // m_idle only grows by appending, so it stays ordered by `since` and the oldest entries come
    // first. The loop stops at the first one not yet expired, and the timer is re-armed for that
    // one's expiry, rounded up so it cannot fire early. For example, with keep at 30000 ms and the
    // oldest socket given 12000 ms ago, the next sweep runs in 18000 ms.
    while (!m_idle.isEmpty() && now - m_idle.first().since >= m_keep) {
        QTcpSocket* socket = m_idle.takeFirst().socket;
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    if (!m_idle.isEmpty())
        m_sweep.start(std::chrono::ceil<std::chrono::milliseconds>(m_idle.first().since + m_keep - now));
}
