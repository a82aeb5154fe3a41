// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <QTcpServer>

class QTcpSocket;

// Stands on 127.0.0.1 in front of a real backup service and spoils its
// answers on request: passes them on, answers garbage instead, passes half
// of an answer and closes, or never answers.
class FaultyProxy : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        passThrough,   // the service's answers as they are
        garbage,       // bytes that are not HTTP, then close
        garbageBody,   // a 200 JSON answer whose body is bytes that are not JSON
        halfThenClose, // the first half of the service's whole answer, then close
        silent,        // read the request, never answer, keep the connection
    };

    explicit FaultyProxy(quint16 servicePort, QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    // Closes the open connections, so that every request from now on meets
    // `mode`.
    void setMode(Mode mode);

private:
    void relay(QTcpSocket* client, Mode mode);
    void spoil(QTcpSocket* client, Mode mode);
    QByteArray randomBytes(qsizetype count);

    quint16 m_servicePort;
    Mode m_mode = Mode::passThrough;
    QRandomGenerator m_random{20240501};
    QTcpServer m_server;
};
