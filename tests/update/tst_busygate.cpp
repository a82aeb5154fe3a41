// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The gate that holds an action back while a phone is backing up: the
// service's answer read strictly, against the real backup service (quiet,
// a phone run left open until the service ends it, stopped) and against a
// small HTTP server for answers the service does not give on request.

#include "support/BackupService.h"
#include "support/TestHttpServer.h"

#include "BusyGate.h"
#include "ConfigStore.h"
#include "HubBusy.h"
#include "support/ServiceRuns.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The pause the gate is built with in every test here. followsTheServicesAnswers checks that each
// hold costs at least this long, so 3 holds must take at least 600 ms.
constexpr auto kPause = 200ms;

// Builds a canned reply from a status and a body. Any other fields of the reply keep their
// defaults.
TestHttpServer::Reply replyOf(int status, const QByteArray& body)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

} // namespace

class TestBusyGate : public QObject {
    Q_OBJECT

    std::unique_ptr<ConfigStore> configOn(int port)
    {
        // Each config lives in the shared temporary home and reports the loopback address as its
        // host. Its port is set to wherever the gate should ask: the real service, a test server,
        // or a free port.
        auto config = std::make_unique<ConfigStore>(m_home.filePath(QStringLiteral("config.json")), m_home.path(),
                                                    [] { return QStringLiteral("127.0.0.1"); });
        config->setPort(port);
        return config;
    }

    QTemporaryDir m_home;

private Q_SLOTS:
    void answerIsTheBooleanOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        // An answer comes only from a JSON object whose "backing_up" is a JSON boolean. A string,
        // a number, null, a missing key, a top-level array, text that is not JSON and an empty
        // body all give none.
        QTest::addColumn<int>("expected"); // -1: no answer
        QTest::newRow("true") << QByteArray(R"({"backing_up": true})") << 1;
        QTest::newRow("false, with other keys") << QByteArray(R"({"ok": 1, "backing_up": false})") << 0;
        QTest::newRow("the string true") << QByteArray(R"({"backing_up": "true"})") << -1;
        QTest::newRow("a number") << QByteArray(R"({"backing_up": 1})") << -1;
        QTest::newRow("null") << QByteArray(R"({"backing_up": null})") << -1;
        QTest::newRow("no key") << QByteArray(R"({"busy": true})") << -1;
        QTest::newRow("an array") << QByteArray(R"([{"backing_up": true}])") << -1;
        QTest::newRow("not JSON") << QByteArray("backing_up: true") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }

    void answerIsTheBooleanOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        const std::optional<bool> answer = HubBusy::answer(body);
        // Folds the optional into one int so a single column covers all three outcomes: true gives
        // 1, false gives 0, and no answer gives -1.
        QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
    }

    void holdsWhileTheRealServiceSaysAPhoneIsBackingUp()
    {
        if (const QString missing = missingForService(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        BackupService service;
        // A run whose phone went quiet for 2 s ends, so the test need not
        // wait for the service's own quarter of an hour.
        QVERIFY(service.start(2000));
        // An empty optional never equals false, so this retries while the service is unreachable
        // or busy. It waits up to 20 s for a real "not backing up" before the gate is built.
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(HubBusy::isBackingUp(service.mainPort())) == false, 20000);
        const auto config = configOn(service.mainPort());
        BusyGate gate(*config, kPause);
        QSignalSpy held(&gate, &BusyGate::heldBack);

        // Quiet: at once.
        int runs = 0;
        // The service is quiet, so the action runs without a single heldBack.
        gate.whenNoPhoneIsBackingUp([&runs] { ++runs; });
        QTRY_COMPARE(runs, 1);
        QCOMPARE(held.count(), 0);

        // A phone's run left open holds the action until the service ends it.
        QVERIFY(service.runPhone({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--no-finish")}));
        QCOMPARE(QCoro::waitFor(HubBusy::isBackingUp(service.mainPort())), std::optional<bool>(true));
        std::optional<bool> busyWhenRun;
        // Records the service's own answer at the moment the action runs. This proves the gate let
        // the action through only after the service said false.
        gate.whenNoPhoneIsBackingUp([&] {
            ++runs;
            busyWhenRun = QCoro::waitFor(HubBusy::isBackingUp(service.mainPort()));
        });
        QTRY_VERIFY_WITH_TIMEOUT(runs == 2, 30000);
        // The run stays open for at least the service's 2 s idle limit while the gate asks again
        // every 200 ms, so it is held more than once.
        QVERIFY(held.count() >= 2);
        QCOMPARE(busyWhenRun, std::optional<bool>(false));
        QCOMPARE(gate.waiting(), 0);
    }

    void runsAtOnceWhenNoServiceListens()
    {
        // Nothing listens on a free port, so the ask fails outright. The gate runs the action
        // rather than holding it.
        const auto config = configOn(freePort());
        BusyGate gate(*config, kPause);
        QSignalSpy held(&gate, &BusyGate::heldBack);
        int runs = 0;
        gate.whenNoPhoneIsBackingUp([&runs] { ++runs; });
        // The gate asks asynchronously, so right after queuing the action it is still counted as
        // waiting.
        QCOMPARE(gate.waiting(), 1);
        QTRY_COMPARE(runs, 1);
        QCOMPARE(held.count(), 0);
    }

    void followsTheServicesAnswers_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArrayList>("bodies"); // the n-th ask gets the n-th, the last repeats
        QTest::addColumn<int>("holds");
        const QByteArray yes(R"({"backing_up": true})");
        const QByteArray no(R"({"backing_up": false})");
        // "holds" is the expected heldBack count. Three "yes" answers then a "no" give 3 holds and
        // 4 asks. A 503 status, a string instead of a boolean, or a broken body after one "yes"
        // each let the action run instead of holding it.
        QTest::newRow("busy three times, then not") << QList<int>{200, 200, 200, 200} << QByteArrayList{yes, yes, yes, no}
                                                    << 3;
        QTest::newRow("503 while busy") << QList<int>{503} << QByteArrayList{yes} << 0;
        QTest::newRow("the string true") << QList<int>{200} << QByteArrayList{R"({"backing_up": "true"})"} << 0;
        QTest::newRow("busy, then a broken body") << QList<int>{200, 200} << QByteArrayList{yes, "{"} << 1;
    }

    void followsTheServicesAnswers()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArrayList, bodies);
        QFETCH(int, holds);
        TestHttpServer server;
        // Installs the answer for the ask-th request. The index is clamped to the last entry, so
        // with two bodies, ask 5 gets bodies[1].
        const auto reply = [&](qsizetype ask) {
            const qsizetype at = std::min(ask, bodies.size() - 1);
            server.answer("/hub/busy", replyOf(statuses.at(at), bodies.at(at)));
        };
        reply(0);
        const auto config = configOn(server.port());
        BusyGate gate(*config, kPause);
        QSignalSpy held(&gate, &BusyGate::heldBack);
        // The spy was connected first, so it has already counted the n-th hold when this runs. The
        // answer for ask n is therefore in place before the gate asks again.
        connect(&gate, &BusyGate::heldBack, this, [&] { reply(held.count()); });

        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        gate.whenNoPhoneIsBackingUp([&runs] { ++runs; });
        QTRY_COMPARE(runs, 1);
        QCOMPARE(held.count(), holds);
        QVERIFY(clock.elapsed() >= holds * std::chrono::milliseconds(kPause).count());
        // One GET per hold plus the final one that let the action run: 3 holds mean 4 requests.
        QCOMPARE(server.received.size(), holds + 1);
        for (const TestHttpServer::Request& request : std::as_const(server.received)) {
            QCOMPARE(request.method, QByteArray("GET"));
            QVERIFY(!request.headers.contains("authorization"));
        }
        // Waiting three more pauses shows the action ran exactly once.
        QTest::qWait(3 * std::chrono::milliseconds(kPause).count());
        QCOMPARE(runs, 1);
    }

    void aGateThatGoesDropsItsWaitingActions()
    {
        TestHttpServer server;
        server.answer("/hub/busy", replyOf(200, R"({"backing_up": true})"));
        const auto config = configOn(server.port());
        // The gate is on the heap so it can be destroyed while its action still waits.
        auto gate = std::make_unique<BusyGate>(*config, kPause);
        QSignalSpy held(gate.get(), &BusyGate::heldBack);
        int runs = 0;
        gate->whenNoPhoneIsBackingUp([&runs] { ++runs; });
        QTRY_COMPARE(held.count(), 1);
        gate.reset();
        // The service turns quiet only after the gate is gone. Four pauses later the action still
        // has not run, so nothing left by the destroyed gate asks again or runs it.
        server.answer("/hub/busy", replyOf(200, R"({"backing_up": false})"));
        QTest::qWait(4 * std::chrono::milliseconds(kPause).count());
        QCOMPARE(runs, 0);
    }
};

QTEST_GUILESS_MAIN(TestBusyGate)
#include "tst_busygate.moc"
