// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TestHttpServer.h"

#include <QTcpSocket>

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    // Several connections may queue before the signal fires, so every pending one is taken here.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // The half-read buffer is dropped, and the socket is deleted later because this signal
            // comes from the socket itself.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick, and port() reports it; failing to listen aborts the test at
    // once.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("TestHttpServer: cannot listen on 127.0.0.1");
}

void TestHttpServer::read(QTcpSocket* socket)
{
    // operator[] makes an empty buffer on the first data; bytes collect across readyRead signals
    // until a whole request is there.
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // One chunk may hold several requests, so this loops; it returns as soon as a head or body is
    // incomplete, keeping the rest for the next read.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request{.method = requestLine.value(0), .target = requestLine.value(1), .headers = {}, .body = {}};
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length means no body; a head ending at offset 100 with length 10 needs
        // 114 bytes in the buffer.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        // Removes exactly this request's bytes, leaving any next request at the buffer's start.
        buffer.remove(0, headEnd + 4 + length);
        received.append(request);
        respond(socket, request);
    }
}

void TestHttpServer::respond(QTcpSocket* socket, const Request& request)
{
    // Replies are looked up by the exact target, query included; an unknown one gets 404 with the
    // body "{}".
    const Reply reply = m_replies.value(request.target, Reply{.status = 404, .body = "{}", .mode = Mode::answer, .extraHeaders = {}});
    if (reply.mode == Mode::silent)
        return;
    // The reason phrase is always "Status", whatever the code.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n"
        + "Content-Type: application/json\r\n" + reply.extraHeaders;
    // A 204 reply is sent with no Content-Length.
    if (reply.status != 204)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    // A 10-byte body sends its first 5 bytes, and the connection then closes.
    if (reply.mode == Mode::halfThenClose) {
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + reply.body);
}
