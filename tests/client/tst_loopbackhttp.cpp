// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HttpAnswerParser.h"
#include "LoopbackConnections.h"
#include "LoopbackHttp.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A server that reads each request's head and answers it as `respond` says:
// the bytes to write (none: close without answering), then whether to close.
class ScriptedServer : public QObject {
public:
    struct Turn {
        QByteArray bytes;
        bool close = false;
        bool silent = false;
    };
    // `request`: the request's head; `index`: its place on its connection.
    using Respond = std::function<Turn(const QByteArray& request, int index)>;

    // Listens on a loopback port the system picks; each accepted socket gets its own request
    // counter and byte buffer, held by shared pointers that its readyRead handler captures, so
    // that state lives as long as the handler does.
    explicit ScriptedServer(Respond respond) : m_respond(std::move(respond))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so all of them are
            // taken before returning.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                auto index = std::make_shared<int>(0);
                auto pending = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index, pending] {
                    *pending += socket->readAll();
                    qsizetype end;
                    // Only a CRLF blank line ends a request head here; the cut includes those four
                    // bytes, so the next search starts at the following request.
                    while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                        const QByteArray head = pending->first(end + 4);
                        pending->remove(0, end + 4);
                        // The 16 bytes of "Content-Length: " are skipped and the number up to '\r'
                        // is read; for "Content-Length: 12" it drops 12 body bytes, so only heads
                        // are recorded and compared.
                        const qsizetype length = head.indexOf("Content-Length: ");
                        if (length >= 0)
                            pending->remove(0, head.mid(length + 16).split('\r').first().toInt());
                        requests.append(head);
                        // The post-increment numbers requests from 0 on each connection, so a
                        // fresh connection's first request always sees index 0.
                        const Turn turn = m_respond(head, (*index)++);
                        // A silent turn writes nothing and leaves the connection open, so the
                        // client is left waiting for an answer.
                        if (turn.silent)
                            continue;
                        socket->write(turn.bytes);
                        // An empty answer closes the connection at once, which to the client looks
                        // like a connection dropped under its request.
                        if (turn.close || turn.bytes.isEmpty())
                            socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    // Both are shared across all connections: `connections` counts accepted sockets and `requests`
    // holds every head in arrival order.
    int connections = 0;
    QByteArrayList requests;

private:
    Respond m_respond;
    QTcpServer m_server;
};

// Builds a 200 JSON answer whose Content-Length matches the body; "a" gives "Content-Length: 1".
QByteArray answer(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

// Runs an event loop until the send coroutine finishes, so the scripted server's handlers run
// while the test waits.
LoopbackAnswer sendAndWait(LoopbackRequest request)
{
    return QCoro::waitFor(LoopbackHttp::send(std::move(request)));
}

LoopbackRequest get(quint16 port, const QByteArray& target, std::chrono::milliseconds limit = 5s,
                    LoopbackLane lane = LoopbackLane::shared)
{
    return LoopbackRequest{.method = "GET", .host = u"127.0.0.1"_s, .port = port, .target = target,
                           .authorization = {}, .contentType = {}, .body = {}, .limit = limit, .lane = lane};
}

} // namespace

// Parser rows check HttpAnswerParser on its own; the later slots run LoopbackHttp against
// ScriptedServer on real loopback sockets.
class TestLoopbackHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every answer is read the same whole and one byte at a time.
    void parser_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes"); // the connection ends after the bytes
        QTest::addColumn<int>("status");   // -1: the answer fails
        QTest::addColumn<QByteArray>("body");
        // Whether the parser lets the connection be used again after this answer.
        QTest::addColumn<bool>("keeps");

        QTest::newRow("sized") << answer("{\"ok\":true}") << false << 200 << "{\"ok\":true}"_ba << true;
        QTest::newRow("sized, bare line feeds") << "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno"_ba << false
                                                << 404 << "no"_ba << true;
        // Chunk sizes are hex, 4 then 2, giving "abcdef"; the ";x=y" extension and the "T: 1"
        // trailer add nothing to the body.
        QTest::newRow("chunks with an extension and a trailer")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nabcd\r\n2\r\nef\r\n0\r\nT: 1\r\n\r\n"_ba
            << false << 200 << "abcdef"_ba << true;
        // With neither a length nor chunks, the body runs until the connection closes, so it
        // cannot be kept.
        QTest::newRow("to the end of the connection") << "HTTP/1.1 200 OK\r\n\r\nall of it"_ba << true << 200
                                                      << "all of it"_ba << false;
        QTest::newRow("asks to close") << "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx"_ba
                                       << false << 200 << "x"_ba << false;
        QTest::newRow("HTTP/1.0 closes") << "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx"_ba << false << 200
                                         << "x"_ba << false;
        QTest::newRow("no content") << "HTTP/1.1 204 No Content\r\n\r\n"_ba << false << 204 << QByteArray() << true;
        // The 100 interim answer is passed over and the 201 that follows is the result.
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"_ba << false << 201
            << "ok"_ba << true;
        // The answer itself completes, but the extra bytes after it mean the connection is not
        // kept.
        QTest::newRow("bytes after the answer") << answer("a") + "HTTP/1.1 200"_ba << false << 200 << "a"_ba << false;
        // Only 3 of the 10 promised bytes arrive before the close, so finish() turns the answer
        // into a failure.
        QTest::newRow("body cut short") << "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"_ba << true << -1
                                        << QByteArray() << false;
        QTest::newRow("closed before an answer") << QByteArray() << true << -1 << QByteArray() << false;
        QTest::newRow("not HTTP") << "SSH-2.0-OpenSSH\r\n"_ba << false << -1 << QByteArray() << false;
        QTest::newRow("status out of range") << "HTTP/1.1 999 What\r\n\r\n"_ba << false << -1 << QByteArray() << false;
        QTest::newRow("two different lengths")
            << "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"_ba << false << -1 << QByteArray()
            << false;
        QTest::newRow("negative length") << "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"_ba << false << -1
                                         << QByteArray() << false;
        QTest::newRow("field without a name") << "HTTP/1.1 200 OK\r\n: x\r\n\r\n"_ba << false << -1 << QByteArray()
                                              << false;
        QTest::newRow("unknown transfer coding") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"_ba << false
                                                 << -1 << QByteArray() << false;
        QTest::newRow("chunk longer than its size")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n"_ba << false << -1
            << QByteArray() << false;
        // The head never ends, and its bytes already pass headerLimit with the status line and "X:
        // " added.
        QTest::newRow("header over the limit")
            << "HTTP/1.1 200 OK\r\nX: "_ba + QByteArray(HttpAnswerParser::headerLimit, 'a') << false << -1
            << QByteArray() << false;
        // A declared length one past bodyLimit fails as soon as the head is read, with no body
        // sent.
        QTest::newRow("length over the limit")
            << "HTTP/1.1 200 OK\r\nContent-Length: "_ba + QByteArray::number(HttpAnswerParser::bodyLimit + 1)
                   + "\r\n\r\n"
            << false << -1 << QByteArray() << false;
    }

    void parser()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keeps);
        // Each row runs twice on a fresh parser; the byte-at-a-time pass is skipped for rows of
        // 4096 bytes or more, which then are fed whole both times.
        for (const bool piecewise : {false, true}) {
            HttpAnswerParser parser;
            if (piecewise && bytes.size() < 4096) {
                for (char c : bytes)
                    parser.feed(QByteArrayView(&c, 1));
            } else {
                parser.feed(bytes);
            }
            // finish() tells the parser the connection has ended; answers read to the close only
            // complete through it.
            if (closes)
                parser.finish();
            if (status < 0) {
                QCOMPARE(parser.progress(), HttpAnswerParser::Progress::failed);
                QVERIFY(!parser.error().isEmpty());
                // A failed answer has no status or body to check, so the success checks are
                // skipped.
                continue;
            }
            QCOMPARE(parser.progress(), HttpAnswerParser::Progress::done);
            QCOMPARE(parser.status(), status);
            QCOMPARE(parser.body(), body);
            QCOMPARE(parser.keepsConnection(), keeps);
        }
    }

    // The passes reuse one connection and the health poll another, each
    // kept for its lane; the request carries what was asked, and nothing else.
    void requestsShareAKeptConnection()
    {
        // Each answer says the request's place on its connection.
        ScriptedServer server([](const QByteArray&, int index) {
            return ScriptedServer::Turn{.bytes = answer(QByteArray::number(index)), .close = false, .silent = false};
        });
        // Health polls use their own lane, so they are expected to keep a connection separate from
        // other requests.
        const auto health = [&] { return sendAndWait(get(server.port(), "/health", 5s, LoopbackLane::health)); };
        // Three polls answer 0, 1 and 2, which can only happen if they all arrive on one
        // connection.
        for (int i = 0; i < 3; ++i) {
            const LoopbackAnswer reply = health();
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.body, QByteArray::number(i));
        }
        LoopbackRequest rename = get(server.port(), "/gallery/devices/a%20b");
        rename.method = "PATCH";
        rename.authorization = "Bearer k";
        rename.contentType = "application/json";
        rename.body = R"({"name":"x"})";
        // "0" shows the PATCH opened a second connection instead of taking the health lane's.
        QCOMPARE(sendAndWait(rename).body, "0");
        // "3" is the fourth request on the health connection, so it was kept while the PATCH ran.
        QCOMPARE(health().body, "3");
        // "1" shows the shared lane reused the PATCH's connection.
        QCOMPARE(sendAndWait(get(server.port(), "/gallery/devices")).body, "1");
        QCOMPARE(server.connections, 2);
        QCOMPARE(server.requests.first(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1:"_ba
                                              + QByteArray::number(server.port()) + "\r\n\r\n");
        // Index 3 is the PATCH, after the three health polls. Content-Length 12 is the length of
        // {"name":"x"}, and the body itself was removed by the server, so only the head is
        // compared.
        QCOMPARE(server.requests.at(3), "PATCH /gallery/devices/a%20b HTTP/1.1\r\nHost: 127.0.0.1:"_ba
                                            + QByteArray::number(server.port())
                                            + "\r\nAuthorization: Bearer k\r\nContent-Type: application/json\r\n"
                                              "Content-Length: 12\r\n\r\n");
    }

    // A kept connection the service closes as the next request leaves: a
    // GET goes again on a new connection, anything else fails.
    void aConnectionClosedUnderARequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("GET is sent again") << "GET"_ba << 200;
        // A status of 0 is what a failed request reports.
        QTest::newRow("POST is not") << "POST"_ba << 0;
    }

    void aConnectionClosedUnderARequest()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        // Index 1 gets empty bytes, which the server answers by closing the connection.
        ScriptedServer server([](const QByteArray&, int index) {
            // The second request on a connection is dropped unanswered.
            return ScriptedServer::Turn{.bytes = index == 1 ? QByteArray() : answer("fine"), .close = false,
                                        .silent = false};
        });
        // The first GET is answered and leaves a kept connection for the next request.
        QCOMPARE(sendAndWait(get(server.port(), "/health")).status, 200);
        LoopbackRequest next = get(server.port(), "/hub/reload");
        next.method = method;
        // The next request reuses that connection as its index 1 and is dropped. A GET sent again
        // lands as index 0 on a new connection and gets "fine", giving 2 connections; a POST stays
        // at 1 and fails.
        const LoopbackAnswer reply = sendAndWait(next);
        QCOMPARE(reply.status, status);
        QCOMPARE(server.connections, status == 200 ? 2 : 1);
        if (status == 0)
            QVERIFY(!reply.error.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("target");
        // Only a literal address is accepted, not a name that would have to be looked up.
        QTest::newRow("a name, not an address") << u"localhost"_s << 1 << "/health"_ba;
        QTest::newRow("port 0") << u"127.0.0.1"_s << 0 << "/health"_ba;
        QTest::newRow("port 65536") << u"127.0.0.1"_s << 65536 << "/health"_ba;
        QTest::newRow("a line break in the path") << u"127.0.0.1"_s << 1 << "/health\r\nX: y"_ba;
        QTest::newRow("a space in the path") << u"127.0.0.1"_s << 1 << "/a b"_ba;
        QTest::newRow("no path") << u"127.0.0.1"_s << 1 << "health"_ba;
    }

    // Nothing leaves for a request that does not form.
    void failures()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QByteArray, target);
        // Port 0 is only a placeholder here; both host and port are overwritten from the row.
        LoopbackRequest request = get(0, target);
        request.host = host;
        request.port = port;
        const LoopbackAnswer reply = sendAndWait(request);
        QCOMPARE(reply.status, 0);
        QVERIFY(!reply.error.isEmpty());
    }

    void refusedAndSilent()
    {
        // The probe's port is freed when the block ends, so a connect there is refused unless
        // something else takes it in the meantime.
        quint16 closedPort;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        QCOMPARE(sendAndWait(get(closedPort, "/health")).status, 0);

        ScriptedServer silent([](const QByteArray&, int) {
            return ScriptedServer::Turn{.bytes = {}, .close = false, .silent = true};
        });
        // The silent server never writes, so the 300 ms limit runs out; the wait stays short
        // because of that limit.
        const LoopbackAnswer reply = sendAndWait(get(silent.port(), "/health", 300ms));
        QCOMPARE(reply.status, 0);
        QCOMPARE(reply.error, u"no answer in time"_s);
    }

    // Idle connections go after their time, or when the service closes them.
    void idleConnectionsEnd()
    {
        ScriptedServer server([](const QByteArray&, int) {
            return ScriptedServer::Turn{.bytes = answer("x"), .close = false, .silent = false};
        });
        // Sockets given to this pool are dropped once idle for 200 ms.
        LoopbackConnections connections(200ms);
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket->waitForConnected(5000));
        connections.give(socket);
        QCOMPARE(connections.idleCount(), 1);
        // QTRY_COMPARE keeps the event loop running until the idle time removes the socket.
        QTRY_COMPARE(connections.idleCount(), 0);

        ScriptedServer closing([](const QByteArray&, int) {
            return ScriptedServer::Turn{.bytes = answer("x"), .close = true, .silent = false};
        });
        auto* other = new QTcpSocket;
        other->connectToHost(QHostAddress::LocalHost, closing.port());
        QVERIFY(other->waitForConnected(5000));
        connections.give(other);
        // The pool did not send this request; the server's answer and close reach an idle socket,
        // and the pool drops it on the close.
        other->write("GET / HTTP/1.1\r\n\r\n"); // the service answers out of turn and closes
        QTRY_COMPARE(connections.idleCount(), 0);
        // Nothing is left to take for that address and port once the closed socket is gone.
        QVERIFY(!connections.take(QHostAddress::LocalHost, closing.port()));
    }
};

// A test main with a core application and no GUI, which is enough for the sockets and timers used
// here.
QTEST_GUILESS_MAIN(TestLoopbackHttp)
#include "tst_loopbackhttp.moc"
