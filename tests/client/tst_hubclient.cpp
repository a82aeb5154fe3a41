// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubClient.h"
#include "Loc.h"
#include "support/TestHttpServer.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Mode = TestHttpServer::Mode;
using Reply = TestHttpServer::Reply;

// The key is optional so the same helper builds keyless targets; the host is the loopback address.
HubTarget local(quint16 port, std::optional<QString> key = std::nullopt)
{
    return {.host = u"127.0.0.1"_s, .port = port, .key = std::move(key)};
}

Reply ok(const QByteArray& body)
{
    return {.status = 200, .body = body, .mode = Mode::answer, .extraHeaders = {}};
}

// Any status, with a body that defaults to an empty JSON object.
Reply status(int code, const QByteArray& body = "{}")
{
    return {.status = code, .body = body, .mode = Mode::answer, .extraHeaders = {}};
}

// A 200 reply delivered in the given mode, such as cut off halfway or never sent; the body
// defaults to an empty JSON array.
Reply mode(Mode how, const QByteArray& body = "[]")
{
    return {.status = 200, .body = body, .mode = how, .extraHeaders = {}};
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system choose a free port; the server is destroyed when this
    // returns, so the port is closed by the time a test connects.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A valid one-phone list, so a reader fails on these paths only because of the status or the
// delivery.
const QByteArray onePhone = R"([{"id": "p1", "name": "Ana"}])";

} // namespace

Q_DECLARE_METATYPE(TestHttpServer::Reply)

class TestHubClient : public QObject {
    Q_OBJECT
private:
    // XDG_CONFIG_HOME points here for the whole run, so any settings written during the tests stay
    // in this temporary directory.
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // English is chosen up front so text that depends on the language is the same on every
        // machine.
        Loc::choose(u"en"_s);
    }

    void authorization_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<QByteArray>("header"); // empty: no Authorization header
        QTest::newRow("no key") << std::optional<QString>() << QByteArray();
        // An empty key counts as no key: the request goes out without an Authorization header.
        QTest::newRow("empty key") << std::optional<QString>(u""_s) << QByteArray();
        QTest::newRow("key") << std::optional<QString>(u"0123abcd"_s) << "Bearer 0123abcd"_ba;
        // The key is sent as stored, untrimmed, so its leading space appears as a second space
        // after Bearer.
        QTest::newRow("key as stored") << std::optional<QString>(u" k "_s) << "Bearer  k"_ba;
    }

    void authorization()
    {
        QFETCH(std::optional<QString>, key);
        QFETCH(QByteArray, header);
        TestHttpServer server;
        server.answer("/gallery/devices", ok(onePhone));
        // The server answers as scripted whatever the key, so the read must succeed in every row.
        QVERIFY(QCoro::waitFor(HubClient::phones(local(server.port(), key))));
        QCOMPARE(server.received.size(), 1);
        const TestHttpServer::Request& request = server.received.first();
        QCOMPARE(request.method, "GET"_ba);
        QCOMPARE(request.headers.contains("authorization"), !header.isEmpty());
        // The server trims header values, so a key's trailing space is not seen here.
        QCOMPARE(request.headers.value("authorization"), header);
        QVERIFY(!request.headers.contains("cookie"));
    }

    // Every reading operation hands a 2xx body to its reader and treats
    // anything else as no answer.
    void failedAnswers_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("401") << status(401, onePhone);
        QTest::newRow("500") << status(500, onePhone);
        // A 2xx status alone is not enough: an empty body gives the reader nothing to parse, so
        // the read fails.
        QTest::newRow("204, empty body") << status(204, QByteArray());
        QTest::newRow("200, not JSON") << ok("<html>busy</html>");
        QTest::newRow("half a reply, then closed") << mode(Mode::halfThenClose, onePhone);
        // A 302 is not 2xx, so it is no answer even with a Location header.
        QTest::newRow("redirect is not followed")
            << Reply{.status = 302, .body = {}, .mode = Mode::answer, .extraHeaders = "Location: /elsewhere\r\n"};
    }

    void failedAnswers()
    {
        QFETCH(Reply, reply);
        TestHttpServer server;
        // The redirect target serves a valid list, so following the 302 would turn that row into a
        // success and leave a request for /elsewhere in the log.
        server.answer("/elsewhere", ok(onePhone));
        for (const QByteArray& path : {"/gallery/devices"_ba, "/gallery/activity?days=30"_ba, "/gallery/damaged"_ba,
                                       "/gallery/preview-status"_ba, "/gallery/devices/pairing"_ba})
            server.answer(path, reply);
        const HubTarget target = local(server.port(), u"k"_s);
        QVERIFY(!QCoro::waitFor(HubClient::phones(target)));
        QVERIFY(!QCoro::waitFor(HubClient::activity(target)));
        QVERIFY(!QCoro::waitFor(HubClient::damaged(target)));
        QVERIFY(!QCoro::waitFor(HubClient::preview(target)));
        QVERIFY(!QCoro::waitFor(HubClient::pairing(target)));
        for (const TestHttpServer::Request& request : std::as_const(server.received))
            QVERIFY2(request.target != "/elsewhere", "followed a redirect");
    }

    void noService()
    {
        // Nothing listens on the port, so every connection is refused; each operation must end
        // with its failure value instead of waiting.
        const HubTarget target = local(closedPort(), u"k"_s);
        QVERIFY(!QCoro::waitFor(HubClient::phones(target)));
        // summary reports failure as a default LibrarySummary, not as an empty optional.
        QCOMPARE(QCoro::waitFor(HubClient::summary(target)), LibrarySummary());
        QVERIFY(!QCoro::waitFor(HubClient::renamePhone(u"p1"_s, u"Ana"_s, target)));
        QVERIFY(!QCoro::waitFor(HubClient::removePhone(u"p1"_s, target)));
        // healthy takes a port alone, with no host or key.
        QVERIFY(!QCoro::waitFor(HubClient::healthy(target.port)));
    }

    void addressThatDoesNotParse_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host with a space") << u"127.0.0.1 x"_s << 8080;
        // Ports past 65535 or below 0 cannot be TCP ports; the int column lets them reach the
        // client, and no server is started for any row.
        QTest::newRow("port too large") << u"127.0.0.1"_s << 70000;
        QTest::newRow("negative port") << u"127.0.0.1"_s << -1;
        QTest::newRow("empty host") << QString() << 8080;
    }

    void addressThatDoesNotParse()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        const HubTarget target{.host = host, .port = port, .key = std::nullopt};
        QVERIFY(!QCoro::waitFor(HubClient::phones(target)));
        QVERIFY(!QCoro::waitFor(HubClient::renamePhone(u"p1"_s, u"Ana"_s, target)));
        QCOMPARE(QCoro::waitFor(HubClient::summary(target)), LibrarySummary());
    }

    void summary_data()
    {
        QTest::addColumn<Reply>("stats");
        QTest::addColumn<LibrarySummary>("expected");
        const QByteArray twoPhones = R"([{"photo_count": 10, "total_bytes": 100}, {"media_count": 5}])";
        // Sums across both entries: photo_count 10 and media_count 5 give 15, total_bytes 100 and
        // none give 100, two entries give deviceCount 2; the fifth field stays -1.
        QTest::newRow("read") << ok(twoPhones) << LibrarySummary{true, 15, 100, 2, -1};
        QTest::newRow("statistics fail") << status(500) << LibrarySummary{};
        // A JSON object where an array is expected is unreadable, so the summary stays a default
        // one.
        QTest::newRow("statistics unreadable") << ok(R"({"photo_count": 1})") << LibrarySummary{};
        // An empty list still makes a known summary, with every count zero.
        QTest::newRow("no phones") << ok("[]") << LibrarySummary{true, 0, 0, 0, -1};
    }

    // The statistics alone: the phone list is the caller's one read.
    void summary()
    {
        QFETCH(Reply, stats);
        QFETCH(LibrarySummary, expected);
        TestHttpServer server;
        server.answer("/gallery/devices/stats", stats);
        // The phone list is served too, so fetching it would show up as a second request.
        server.answer("/gallery/devices", ok(onePhone));
        QVERIFY(QCoro::waitFor(HubClient::summary(local(server.port(), u"k"_s))) == expected);
        QCOMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().target, "/gallery/devices/stats"_ba);
    }

    void renamePhone_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<bool>("accepted");
        // Spaces and the newline around the name are trimmed before sending; the apostrophe inside
        // stays.
        QTest::newRow("trimmed name") << u"p1"_s << u"  Ana's phone \n"_s << status(200) << "/gallery/devices/p1"_ba
                                      << u"Ana's phone"_s << true;
        // The id is escaped as one path segment: the space becomes %20 and the slash %2F, so it
        // cannot add a path level. A 204 with no body is accepted.
        QTest::newRow("escaped id") << u"a b/c"_s << u"Ben"_s << status(204, {}) << "/gallery/devices/a%20b%2Fc"_ba
                                    << u"Ben"_s << true;
        // Non-ASCII in the id is escaped as UTF-8 bytes, ñ as %C3%B1; the name goes in the JSON
        // body with its quotes and accents intact.
        QTest::newRow("non-ASCII") << u"ñ1"_s << u"Teléfono \"1\""_s << status(200) << "/gallery/devices/%C3%B11"_ba
                                   << u"Teléfono \"1\""_s << true;
        // A 404 makes renamePhone return false.
        QTest::newRow("refused") << u"p1"_s << u"Ana"_s << status(404) << "/gallery/devices/p1"_ba << u"Ana"_s << false;
    }

    void renamePhone()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(Reply, reply);
        QFETCH(QByteArray, path);
        QFETCH(QString, sentName);
        QFETCH(bool, accepted);
        TestHttpServer server;
        server.answer(path, reply);
        QCOMPARE(QCoro::waitFor(HubClient::renamePhone(id, name, local(server.port(), u"k"_s))), accepted);
        QCOMPARE(server.received.size(), 1);
        const TestHttpServer::Request& request = server.received.first();
        QCOMPARE(request.method, "PATCH"_ba);
        QCOMPARE(request.target, path);
        QCOMPARE(request.headers.value("content-type"), "application/json"_ba);
        QCOMPARE(request.headers.value("authorization"), "Bearer k"_ba);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.keys(), QStringList{u"name"_s});
        QCOMPARE(body.value(u"name"_s).toString(), sentName);
    }

    void removePhone_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200") << status(200) << true;
        QTest::newRow("204") << status(204, {}) << true;
        QTest::newRow("404") << status(404) << false;
        QTest::newRow("half a reply") << mode(Mode::halfThenClose, "{\"ok\": true}") << false;
    }

    void removePhone()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, accepted);
        TestHttpServer server;
        // x?y must arrive as x%3Fy; left unescaped, the ? would begin a query and the request
        // would name x.
        server.answer("/gallery/devices/x%3Fy", reply);
        QCOMPARE(QCoro::waitFor(HubClient::removePhone(u"x?y"_s, local(server.port(), u"k"_s))), accepted);
        QCOMPARE(server.received.size(), 1);
        QCOMPARE(server.received.first().method, "DELETE"_ba);
        QVERIFY(server.received.first().body.isEmpty());
    }

    void healthy_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("expected");
        // Only the status matters: a 200 whose body is not JSON is healthy, and a 503 with a
        // healthy-looking body is not.
        QTest::newRow("200, not JSON") << ok("fine") << true;
        QTest::newRow("204") << status(204, {}) << true;
        QTest::newRow("503") << status(503, R"({"ok": true})") << false;
        QTest::newRow("half a reply") << mode(Mode::halfThenClose, R"({"ok": true})") << false;
    }

    void healthy()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, expected);
        TestHttpServer server;
        server.answer("/health", reply);
        QCOMPARE(QCoro::waitFor(HubClient::healthy(server.port())), expected);
        QCOMPARE(server.received.size(), 1);
        // healthy is given no key, and its request carries no Authorization header.
        QVERIFY(!server.received.first().headers.contains("authorization"));
    }

    void escape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("space and slash") << u"a b/c"_s << u"a%20b%2Fc"_s;
        QTest::newRow("unreserved marks stay") << u"A-z_0.9~"_s << u"A-z_0.9~"_s;
        // Letters and digits of any script are left as they are, not percent-encoded.
        QTest::newRow("letters of any script stay") << u"José日本Ω٣"_s << u"José日本Ω٣"_s;
        // Delimiters are escaped, % itself as %25, so an id that contains an escape is not decoded
        // into another character.
        QTest::newRow("delimiters") << u"?#%&=+:@"_s << u"%3F%23%25%26%3D%2B%3A%40"_s;
        // Characters that are escaped go out as their UTF-8 bytes: U+1F600 becomes four of them.
        QTest::newRow("emoji as UTF-8") << u"\U0001F600"_s << u"%F0%9F%98%80"_s;
        // A non-breaking space is escaped like a space, as its two UTF-8 bytes.
        QTest::newRow("non-breaking space") << u"a\u00A0b"_s << u"a%C2%A0b"_s;
        QTest::newRow("empty") << QString() << QString();
        const QString loneSurrogate = u"a b"_s + QChar(0xD800);
        // A lone surrogate has no UTF-8 form, so the whole text comes back unchanged, its space
        // unescaped too.
        QTest::newRow("lone surrogate: unchanged") << loneSurrogate << loneSurrogate;
    }

    void escape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HubClient::escape(text), expected);
    }

    // A service that takes the request and never answers: each operation
    // ends at its own limit (3 s for health, 4 s for pairing, 10 s for the
    // rest) with its failure result.
    void replyThatNeverComes()
    {
        TestHttpServer server;
        for (const QByteArray& path : {"/health"_ba, "/gallery/devices/pairing"_ba, "/gallery/devices"_ba,
                                       "/gallery/devices/stats"_ba, "/gallery/devices/p1"_ba})
            server.answer(path, mode(Mode::silent));
        const HubTarget target = local(server.port(), u"k"_s);

        QStringList ended;                 // operations in the order they ended
        QMap<QString, bool> gaveAnAnswer;
        auto note = [&](const QString& operation, bool answer) {
            ended << operation;
            gaveAnAnswer.insert(operation, answer);
        };
        // All five run at once; each continuation records its operation when it ends, so the list
        // shows which limit fired first.
        auto healthTask = HubClient::healthy(server.port()).then([&](bool r) { note(u"health"_s, r); });
        auto pairingTask = HubClient::pairing(target).then([&](auto r) { note(u"pairing"_s, r.has_value()); });
        auto phonesTask = HubClient::phones(target).then([&](auto r) { note(u"phones"_s, r.has_value()); });
        auto summaryTask = HubClient::summary(target).then([&](auto r) { note(u"summary"_s, r.isKnown); });
        auto renameTask =
            HubClient::renamePhone(u"p1"_s, u"Ana"_s, target).then([&](bool r) { note(u"rename"_s, r); });

        // 30 s leaves margin over the 10 s limits; QTRY runs the event loop while it waits, which
        // the tasks need in order to advance.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 5, 30000);
        // Health (3 s) and pairing (4 s) must end first in that order; the three 10 s operations
        // may end in any order among themselves, so only the first two places are checked.
        QCOMPARE(ended.mid(0, 2), (QStringList{u"health"_s, u"pairing"_s}));
        const QMap<QString, bool> noAnswers{{u"health"_s, false}, {u"pairing"_s, false}, {u"phones"_s, false},
                                            {u"summary"_s, false}, {u"rename"_s, false}};
        // None of the five treats silence as an answer.
        QCOMPARE(gaveAnAnswer, noAnswers);
        QCOMPARE(server.received.size(), 5); // one request each
    }
};

QTEST_GUILESS_MAIN(TestHubClient)
#include "tst_hubclient.moc"
