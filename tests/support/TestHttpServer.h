// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for what the backup service will not
// do on request: odd statuses, a reply that never comes, half a reply. It
// answers each path (with its query) as told and keeps every request it
// received; unknown paths get a 404.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        answer,        // the status and body, with Content-Length
        silent,        // read the request, never answer, keep the connection
        halfThenClose, // the headers and half the body, then close
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::answer;
        QByteArray extraHeaders; // complete lines, each ending in "\r\n"
    };

    struct Request {
        QByteArray method;
        QByteArray target;                  // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit TestHttpServer(QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    void answer(const QByteArray& target, const Reply& reply) { m_replies.insert(target, reply); }

    // Every request so far, in the order they arrived.
    QList<Request> received;

private:
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QTcpServer m_server; // last: its sockets still reach m_pending while it goes
};
