// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FaultyProxy.h"

#include <QTcpSocket>

namespace {

// The length of the first whole HTTP answer in `bytes`, or -1 while it is
// incomplete. The service always sends Content-Length.
qsizetype wholeAnswer(const QByteArray& bytes)
{
    // The blank line after the headers marks where the body starts; until it has arrived, the
    // answer's length cannot be known.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    qsizetype length = 0;
    // Header lines split on '\n' keep their trailing '\r', which trimmed() strips from the value.
    // A later Content-Length line overrides an earlier one, and with none the body counts as
    // empty.
    for (const QByteArray& line : bytes.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // For example, headers whose blank line starts at index 100, with Content-Length 50, give 100
    // + 4 + 50 = 154 bytes.
    const qsizetype total = headEnd + 4 + length;
    return bytes.size() >= total ? total : -1;
}

} // namespace

FaultyProxy::FaultyProxy(quint16 servicePort, QObject* parent)
    : QObject(parent)
    , m_servicePort(servicePort)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // The service socket in relay() is this client's child, so it is deleted along with
            // the client.
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // The mode is read once per connection, so open connections keep their old mode until
            // setMode aborts them.
            if (m_mode == Mode::passThrough || m_mode == Mode::halfThenClose)
                relay(client, m_mode);
            else
                spoil(client, m_mode);
        }
    });
    // Port 0 lets the system choose a free port, which port() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("FaultyProxy: cannot listen on 127.0.0.1");
}

void FaultyProxy::setMode(Mode mode)
{
    m_mode = mode;
    // The search is recursive, so it also reaches the service sockets, which are children of the
    // client sockets.
    for (QTcpSocket* connection : m_server.findChildren<QTcpSocket*>())
        connection->abort();
}

void FaultyProxy::relay(QTcpSocket* client, Mode mode)
{
    auto* service = new QTcpSocket(client);
    // Chunks of the answer accumulate here until wholeAnswer can measure them.
    auto* answer = new QByteArray;
    connect(client, &QObject::destroyed, [answer] { delete answer; });
    service->connectToHost(QHostAddress::LocalHost, m_servicePort);
    // Requests wait in the client's buffer until the service is connected.
    connect(client, &QTcpSocket::readyRead, service, [client, service] {
        if (service->state() == QAbstractSocket::ConnectedState)
            service->write(client->readAll());
    });
    // This sends the request bytes that arrived while the service was still connecting.
    connect(service, &QTcpSocket::connected, service, [client, service] { service->write(client->readAll()); });
    connect(service, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(service, &QTcpSocket::readyRead, client, [client, service, answer, mode] {
        if (mode == Mode::passThrough) {
            client->write(service->readAll());
            return;
        }
        *answer += service->readAll();
        const qsizetype whole = wholeAnswer(*answer);
        if (whole < 0)
            return;
        // With the 154-byte answer above, the client gets the first 77 bytes.
        client->write(answer->left(whole / 2));
        client->flush();
        client->disconnectFromHost();
    });
}

void FaultyProxy::spoil(QTcpSocket* client, Mode mode)
{
    connect(client, &QTcpSocket::readyRead, this, [this, client, mode] {
        const QByteArray request = client->readAll();
        // Each chunk is consumed by readAll, so a chunk without the blank line is dropped
        // unanswered.
        if (mode == Mode::silent || !request.contains("\r\n\r\n"))
            return;
        if (mode == Mode::garbage) {
            client->write(randomBytes(700));
        } else {
            const QByteArray body = randomBytes(300);
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        client->disconnectFromHost();
    });
}

QByteArray FaultyProxy::randomBytes(qsizetype count)
{
    // Mostly the characters of JSON, so that a reader gets past the first byte.
    static const QByteArray pieces = "{}[]\":,0123456789.-eE truefalsenull\\u\xff\xfe\x01";
    QByteArray bytes;
    for (qsizetype i = 0; i < count; ++i)
        bytes += pieces.at(m_random.bounded(int(pieces.size())));
    return bytes;
}
