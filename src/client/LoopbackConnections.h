// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "LoopbackHttp.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// The idle connections of the loopback client, each kept until it has been
// idle for `keep` or its peer closes it. Main thread only.
class LoopbackConnections : public QObject {
    Q_OBJECT

public:
    explicit LoopbackConnections(std::chrono::milliseconds keep, QObject* parent = nullptr);

    // Owned by the application.
    static LoopbackConnections& shared();

    // A connected idle socket of `lane` to `host`:`port`, now the caller's; or none.
    QTcpSocket* take(const QHostAddress& host, quint16 port, LoopbackLane lane = LoopbackLane::shared);
    // Keeps a connected socket whose last answer has been read whole, for `lane`.
    void give(QTcpSocket* socket, LoopbackLane lane = LoopbackLane::shared);
    // Closes the idle connections to `port`: they may lead to a service that
    // is ending while a new one starts there.
    void forget(quint16 port);
    qsizetype idleCount() const { return m_idle.size(); }

private:
    struct Idle {
        QTcpSocket* socket;
        LoopbackLane lane;
        std::chrono::steady_clock::time_point since;
    };

    void drop(QTcpSocket* socket);
    void sweep();

    std::chrono::milliseconds m_keep;
    QList<Idle> m_idle;
    QTimer m_sweep;
};
