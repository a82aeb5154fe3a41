// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "ServerController.h"
#include "ServiceTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

using namespace ServiceTestSupport;

namespace {

// A macro expanding to a string literal: the folder of the fixture scripts that the supervisor
// runs.
const QString fixtures = QStringLiteral(SERVICE_FIXTURES);

// The supervisor's schedule in milliseconds instead of seconds.
Timing quick()
{
    // Five restart delays, one restart each, logged as 0.02s, 0.05s and then 0.1s three times.
    // stableUptime stays at 10 minutes, so no run counts as stable unless a test lowers it.
    Timing timing;
    timing.healthPollInterval = 50ms;
    timing.healthTimeout = 300ms;
    timing.stopGrace = 400ms;
    timing.shutdownGrace = 400ms;
    timing.restartDelays = {20ms, 50ms, 100ms, 100ms, 100ms};
    timing.stableUptime = 10min;
    return timing;
}

// "HTTP/1.1 <status> ..." with a JSON body, the connection closed after it.
QByteArray httpAnswer(int status, const QByteArray& body)
{
    // Content-Length is the body's byte count. The reason phrase is the fixed word X, and only the
    // number varies.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// What the health fixture answers: `status` with `body`.
QByteArray healthAnswer(int status, const QString& body)
{
    // The body is kept as a plain string inside the JSON. This lets a body that is not JSON, as in
    // the "not JSON" row, be sent as well.
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}}).toJson();
}

// The connection of the next request that `endpoint` receives, once the
// request has arrived whole; nothing after 10 s. The event loop runs
// meanwhile, so the supervisor in this thread can send it.
QTcpSocket* nextRequest(QTcpServer& endpoint)
{
    if (!QTest::qWaitFor([&] { return endpoint.hasPendingConnections(); }, 10000))
        return nullptr;
    QTcpSocket* socket = endpoint.nextPendingConnection();
    QByteArray request;
    // A request counts as whole at the blank line ending its headers. Any body after that is not
    // waited for.
    const bool whole = QTest::qWaitFor([&] {
        request += socket->readAll();
        return request.contains("\r\n\r\n");
    }, 10000);
    // The socket is a child of endpoint, so it is deleted with the server. The caller writes the
    // answer on it.
    return whole ? socket : nullptr;
}

} // namespace

class TestServerController : public QObject {
    Q_OBJECT

private:
    // A supervisor that runs the fixture `m_script`, on a configuration in a
    // temporary folder whose port is `port` (0: no health requests).
    ServerController& supervisor(Timing timing = quick(), int port = 0)
    {
        // Building a new controller destroys the previous one. The locator reads m_script each
        // time it is called, so choosing the fixture means setting m_script before start().
        m_config->setPort(port);
        m_controller = std::make_unique<ServerController>(
            *m_config, [this] { return std::optional(ServiceLocation{m_node, fixtures + "/" + m_script}); },
            std::move(timing), false);
        return *m_controller;
    }

    // Waits until the child has printed `line`.
    bool printed(const QString& line)
    {
        // Polls the kept output lines for up to 10 s.
        return QTest::qWaitFor([&] { return m_controller->outputTail().contains(line); }, 10000);
    }

    // The id the grandchild fixture printed, or 0.
    qint64 printedGrandchild()
    {
        // Only the first line starting with "grandchild " counts. mid(11) skips that 11-character
        // prefix, and toLongLong() gives 0 if the rest is not a number.
        for (const QString& line : m_controller->outputTail()) {
            if (line.startsWith(QLatin1String("grandchild ")))
                return line.mid(11).toLongLong();
        }
        return 0;
    }

    // Writes the answer the health fixture gives from now on.
    void answerHealth(const QByteArray& answer)
    {
        // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
        // half-written answer.
        QSaveFile file(m_dir->filePath(QStringLiteral("health.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answer);
        QVERIFY(file.commit());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ServerController> m_controller;
    QString m_node;
    QString m_script;

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test in the class.
        m_node = nodeRuntime();
        if (m_node.isEmpty())
            QSKIP("these tests run Node scripts: install nodejs");
    }

    void init()
    {
        // Each test gets a fresh folder and config, with idle.js as the default script. The health
        // file path is set in this process's environment for the health fixture to find the answer
        // written by answerHealth().
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_config = std::make_unique<ConfigStore>(m_dir->filePath(QStringLiteral("config.json")),
                                                 m_dir->filePath(QStringLiteral("storage")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        m_script = QStringLiteral("idle.js");
        qputenv("FIXTURE_HEALTH_FILE", m_dir->filePath(QStringLiteral("health.json")).toUtf8());
    }

    void cleanup()
    {
        // The controller was given *m_config, so it is destroyed before the config, and the folder
        // holding both goes last.
        m_controller.reset();
        m_config.reset();
        m_dir.reset();
    }

    void startLaunchesOnce()
    {
        ServerController& controller = supervisor();
        controller.start();
        QCOMPARE(controller.state(), ServerState::starting());
        const qint64 pid = controller.processId();
        // The child must already be running when start() returns, with the state still starting.
        QVERIFY(isAlive(pid));
        QVERIFY(QFileInfo(m_config->storagePath()).isDir());

        // A second start() while starting must keep the same child and emit no stateChanged.
        QSignalSpy changes(&controller, &ServerController::stateChanged);
        controller.start();
        QCOMPARE(controller.processId(), pid);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(controller.state(), ServerState::starting());
    }

    void startFails_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("messageStart");
        // With no location found, the message must be exactly this text. When the runtime given is
        // the script itself, the message only has to begin with the prefix, followed by the
        // reason.
        QTest::newRow("nothing found") << false << QStringLiteral("Could not find the Node runtime or Server/server.js");
        QTest::newRow("runtime not executable") << true << QStringLiteral("Failed to launch node: ");
    }

    void startFails()
    {
        QFETCH(bool, found);
        QFETCH(QString, messageStart);
        const QString notExecutable = fixtures + QStringLiteral("/idle.js");
        // The locator returns the same file as both runtime and script, or nothing at all,
        // depending on the row.
        ServerController controller(*m_config, [&]() -> std::optional<ServiceLocation> {
            if (!found)
                return std::nullopt;
            return ServiceLocation{notExecutable, notExecutable};
        }, quick(), false);
        QSignalSpy changes(&controller, &ServerController::stateChanged);
        controller.start();
        // The forked child learns that the program cannot run, and says so
        // on the event loop.
        QTRY_COMPARE(controller.state().kind(), ServerState::Kind::failed);
        QVERIFY2(controller.state().message().startsWith(messageStart), qPrintable(controller.state().message()));
        if (!found)
            QCOMPARE(controller.state().message(), messageStart);
        // No process id survives the failed launch.
        QCOMPARE(controller.processId(), 0);
        // starting while the child tried, then failed.
        QCOMPARE(changes.count(), found ? 2 : 1);
    }

    void outputKeepsValidChunks()
    {
        // The tail must hold exactly these two lines, in order, once "last" has appeared.
        m_script = QStringLiteral("print-lines.js");
        ServerController& controller = supervisor();
        controller.start();
        QVERIFY(printed(QStringLiteral("last")));
        QCOMPARE(controller.outputTail(), QStringList({QStringLiteral("first"), QStringLiteral("last")}));
    }

    void quickCrashesGiveUp()
    {
        m_script = QStringLiteral("exit-at-once.js");
        // Captured from before start(), so none of the five restarts is missed.
        LogCapture log(QStringLiteral("[ServerController] server exited"));
        ServerController& controller = supervisor();
        QSignalSpy changes(&controller, &ServerController::stateChanged);
        controller.start();
        // The delays add up to 370 ms plus each Node start-up. The 20 s limit leaves room for a
        // slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state().kind(), ServerState::Kind::failed, 20000);

        QCOMPARE(log.lines(), QStringList({
            QStringLiteral("[ServerController] server exited (3); restart 1/5 in 0.02s"),
            QStringLiteral("[ServerController] server exited (3); restart 2/5 in 0.05s"),
            QStringLiteral("[ServerController] server exited (3); restart 3/5 in 0.1s"),
            QStringLiteral("[ServerController] server exited (3); restart 4/5 in 0.1s"),
            QStringLiteral("[ServerController] server exited (3); restart 5/5 in 0.1s"),
        }));
        QCOMPARE(controller.state().message(),
                 QStringLiteral("Server crashed repeatedly (exit 3). crash line 3\ncrash line 4\ncrash line 5\n"
                                "crash line 6\ncrash line 7"));
        QCOMPARE(controller.restartAttempts(), 5);
        QCOMPARE(controller.processId(), 0);
        // starting at launch, then failed: restarts do not announce an equal state.
        QCOMPARE(changes.count(), 2);

        // Only a new start launches it again, with no delay left.
        controller.start();
        // start() after giving up launches at once and fails again without logging a sixth
        // restart.
        QCOMPARE(controller.state(), ServerState::starting());
        QTRY_COMPARE_WITH_TIMEOUT(controller.state().kind(), ServerState::Kind::failed, 10000);
        QCOMPARE(log.lines().size(), 5);
    }

    void stableRunResetsCount()
    {
        m_script = QStringLiteral("exit-later.js");
        // The fixture exits after 400 ms, past the 200 ms stableUptime, so the run counts as
        // stable. The count set to 4 is reset, and the crash logs restart 1/5 instead of 5/5.
        qputenv("FIXTURE_EXIT_AFTER_MS", "400");
        LogCapture log(QStringLiteral("[ServerController] server exited"));
        Timing timing = quick();
        timing.stableUptime = 200ms;
        ServerController& controller = supervisor(timing);
        controller.setRestartAttempts(4);
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(!log.lines().isEmpty(), 10000);
        QCOMPARE(log.lines().first(), QStringLiteral("[ServerController] server exited (1); restart 1/5 in 0.02s"));
        // Keeps the restarted child from outliving the test.
        controller.stop();
    }

    void healthyAnswerAfterStableUptimeResetsCount()
    {
        m_script = QStringLiteral("health.js");
        // After a healthy answer and 500 ms of uptime, the count of 3 must fall to 0, within 5 s
        // of reaching running.
        answerHealth(healthAnswer(200, QStringLiteral(R"({"ok": true})")));
        Timing timing = quick();
        timing.stableUptime = 500ms;
        ServerController& controller = supervisor(timing, freePort());
        controller.setRestartAttempts(3);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(controller.restartAttempts(), 0, 5000);
    }

    void stopDuringRestartDelay()
    {
        m_script = QStringLiteral("exit-at-once.js");
        Timing timing = quick();
        // Two 300 ms delays. After the first crash the controller waits in starting, and stop()
        // must cancel the pending restart: 600 ms later it is still stopped with no child and a
        // count of 1.
        timing.restartDelays = {300ms, 300ms};
        ServerController& controller = supervisor(timing);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.restartAttempts(), 1, 10000);
        QCOMPARE(controller.state(), ServerState::starting());
        controller.stop();
        QCOMPARE(controller.state(), ServerState::stopped());
        QTest::qWait(600);
        QCOMPARE(controller.state(), ServerState::stopped());
        QCOMPARE(controller.processId(), 0);
        QCOMPARE(controller.restartAttempts(), 1);
    }

    void stopEndsChildThatIgnoresSigterm()
    {
        m_script = QStringLiteral("ignore-sigterm.js");
        ServerController& controller = supervisor();
        controller.start();
        QVERIFY(printed(QStringLiteral("ready")));
        const qint64 pid = controller.processId();
        controller.stop();
        // stop() returns before the child ends, so the state is already stopped while the process
        // lives. processId() reads 0 only once it has gone, and the count stays 0 because the end
        // was asked for.
        QCOMPARE(controller.state(), ServerState::stopped());
        QVERIFY(isAlive(pid));
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), 10000);
        QTRY_COMPARE(controller.processId(), 0);
        QCOMPARE(controller.state(), ServerState::stopped());
        QCOMPARE(controller.restartAttempts(), 0);
    }

    void shutdownEndsTheChild_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("wait");
        QTest::newRow("ends on SIGTERM") << QStringLiteral("idle.js") << false;
        QTest::newRow("ignores SIGTERM") << QStringLiteral("ignore-sigterm.js") << false;
        QTest::newRow("ends on SIGTERM, at quit") << QStringLiteral("idle.js") << true;
        QTest::newRow("ignores SIGTERM, at quit") << QStringLiteral("ignore-sigterm.js") << true;
    }

    // shutdown() returns at once and the child ends on the event loop;
    // shutdownAndWait() returns once it has ended.
    void shutdownEndsTheChild()
    {
        QFETCH(QString, script);
        QFETCH(bool, wait);
        m_script = script;
        ServerController& controller = supervisor();
        controller.start();
        QVERIFY(printed(QStringLiteral("ready")));
        const qint64 pid = controller.processId();
        QSignalSpy changes(&controller, &ServerController::stateChanged);
        if (wait) {
            controller.shutdownAndWait();
            QVERIFY(!isAlive(pid));
        } else {
            controller.shutdown();
            QTRY_VERIFY_WITH_TIMEOUT(!isAlive(pid), 10000);
        }
        QCOMPARE(controller.processId(), 0);
        QCOMPARE(controller.state(), ServerState::stopped());
        // Further shutdown calls on a stopped controller change nothing, so the spy holds only the
        // one change to stopped.
        controller.shutdown();
        controller.shutdownAndWait();
        QCOMPARE(controller.state(), ServerState::stopped());
        QCOMPARE(changes.count(), 1);
        // No crash handling followed the end.
        QTest::qWait(200);
        QCOMPARE(controller.restartAttempts(), 0);
        QCOMPARE(controller.processId(), 0);
    }

    void restartWaitsForTheOldChild_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("ends on SIGTERM") << QStringLiteral("idle.js");
        QTest::newRow("ignores SIGTERM") << QStringLiteral("ignore-sigterm.js");
    }

    // The new child is launched only once the old one has gone (it may hold
    // the service's ports), and exactly once, however often start() is called
    // meanwhile; a stop() meanwhile cancels it.
    void restartWaitsForTheOldChild()
    {
        QFETCH(QString, script);
        m_script = script;
        ServerController& controller = supervisor();
        controller.start();
        QVERIFY(printed(QStringLiteral("ready")));
        const qint64 old = controller.processId();
        controller.setRestartAttempts(2);
        LogCapture log(QStringLiteral("[ServerController] started server"));

        // restart() switches to starting at once, resets the count and clears the process id while
        // the old child ends. The start() right after must not add a second launch, as the single
        // "started server" line shows.
        controller.restart();
        QCOMPARE(controller.state(), ServerState::starting());
        QCOMPARE(controller.restartAttempts(), 0);
        QCOMPARE(controller.processId(), 0);
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(controller.processId() != 0, 10000);
        // The new child appears only after the old one has gone.
        QVERIFY(!isAlive(old));
        QVERIFY(isAlive(controller.processId()));
        QCOMPARE(controller.state(), ServerState::starting());
        QTRY_COMPARE(log.lines().size(), 1);

        const qint64 second = controller.processId();
        // restart() followed at once by stop() cancels the pending launch, so no new "started
        // server" line appears.
        controller.restart();
        controller.stop();
        QCOMPARE(controller.state(), ServerState::stopped());
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(second), 10000);
        QTest::qWait(200);
        QCOMPARE(controller.processId(), 0);
        QCOMPARE(controller.state(), ServerState::stopped());
        QCOMPARE(log.lines().size(), 1);

        // A start right after a stop, while the stopped child still ends,
        // starts a new one once it has.
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(controller.processId() != 0, 10000);
        const qint64 third = controller.processId();
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().size(), 2, 10000);
        // stop() and start() in a row while the third child still runs. The state stays starting,
        // a different child appears, and exactly one more launch is logged.
        controller.stop();
        controller.start();
        QCOMPARE(controller.state(), ServerState::starting());
        QTRY_VERIFY_WITH_TIMEOUT(controller.processId() != 0 && controller.processId() != third, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(third), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().size(), 3, 10000);
    }

    void forcedKillSparesNewerChild()
    {
        ServerController& controller = supervisor();
        controller.start();
        QVERIFY(printed(QStringLiteral("ready")));
        controller.stop();
        // Waits until the first child has fully ended before starting the next.
        QTRY_COMPARE_WITH_TIMEOUT(controller.processId(), 0, 10000);

        controller.start();
        // The first child is already gone, so the new one is launched within start().
        const qint64 newer = controller.processId();
        QVERIFY(newer != 0);
        // Past the first stop's grace.
        QTest::qWait(int(quick().stopGrace.count()) + 300);
        QVERIFY(isAlive(newer));
        QCOMPARE(controller.processId(), newer);
        QCOMPARE(controller.state(), ServerState::starting());
    }

    void grandchildEndsWithTheService_data()
    {
        QTest::addColumn<bool>("synchronous");
        QTest::newRow("stop") << false;
        QTest::newRow("shutdown") << true;
    }

    void grandchildEndsWithTheService()
    {
        QFETCH(bool, synchronous);
        m_script = QStringLiteral("grandchild.js");
        ServerController& controller = supervisor();
        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(printedGrandchild() != 0, 10000);
        const qint64 grandchild = printedGrandchild();
        QVERIFY(isAlive(grandchild));
        // The row picks shutdown() or stop(). Either must also end the grandchild, known by the id
        // it printed.
        if (synchronous)
            controller.shutdown();
        else
            controller.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(grandchild), 10000);
    }

    void grandchildEndsWhenTheServiceDies_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("killService");
        QTest::newRow("service exits") << QStringLiteral("grandchild-then-exit.js") << false;
        QTest::newRow("service killed") << QStringLiteral("grandchild.js") << true;
    }

    // A service that ends without being asked leaves no child of its own
    // behind: the rest of its process group goes with it.
    void grandchildEndsWhenTheServiceDies()
    {
        QFETCH(QString, script);
        QFETCH(bool, killService);
        m_script = script;
        Timing timing = quick();
        timing.restartDelays = {60s}; // one restart, long after the test
        ServerController& controller = supervisor(timing);
        controller.start();
        const qint64 service = controller.processId();
        QTRY_VERIFY_WITH_TIMEOUT(printedGrandchild() != 0, 10000);
        const qint64 grandchild = printedGrandchild();
        if (killService)
            QCOMPARE(::kill(pid_t(service), SIGKILL), 0);
        // The exit counts as a crash and schedules the one restart.
        QTRY_COMPARE_WITH_TIMEOUT(controller.restartAttempts(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(grandchild), 5000);
        // No process may remain in the group with the service's id.
        QCOMPARE(groupMembers(service), QList<qint64>());
    }

    void healthAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<ServerState>("state");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("low");
        const ServerState running = ServerState::running();
        const ServerState starting = ServerState::starting();
        // Every row follows a first answer of {"ok": true, "storage": {"low": true}}:
        // an unhealthy answer keeps its flags.
        QTest::newRow("ok, no storage") << healthAnswer(200, QStringLiteral(R"({"ok": true})")) << running
                                        << false << false;
        QTest::newRow("full only")
            << healthAnswer(200, QStringLiteral(R"({"ok": true, "storage": {"full": true}})")) << running
            << true << false;
        // Anything but status 200 with a JSON body whose ok is the boolean true sends the state
        // back to starting.
        QTest::newRow("ok false") << healthAnswer(200, QStringLiteral(R"({"ok": false})")) << starting
                                  << false << true;
        QTest::newRow("ok as text") << healthAnswer(200, QStringLiteral(R"({"ok": "true"})")) << starting
                                    << false << true;
        QTest::newRow("503 with a healthy body") << healthAnswer(503, QStringLiteral(R"({"ok": true})"))
                                                 << starting << false << true;
        QTest::newRow("not JSON") << healthAnswer(200, QStringLiteral("ok")) << starting << false << true;
        // Not a health answer: it asks the fixture to hang, so quick()'s 300 ms healthTimeout
        // expires.
        QTest::newRow("no answer in time") << QByteArray(R"({"hang": true})") << starting << false << true;
    }

    void healthAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(ServerState, state);
        QFETCH(bool, full);
        QFETCH(bool, low);
        m_script = QStringLiteral("health.js");
        // The first answer sets the low flag, so each row shows whether a later answer clears it
        // or keeps it.
        answerHealth(healthAnswer(200, QStringLiteral(R"({"ok": true, "storage": {"low": true}})")));
        ServerController& controller = supervisor(quick(), freePort());
        controller.start();
        // Reaching running proves the first answer was accepted.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 10000);
        QVERIFY(controller.storageLow());

        answerHealth(answer);
        // Each value is retried, since the new answer is only read at a later 50 ms poll.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), state, 5000);
        QTRY_COMPARE(controller.storageFull(), full);
        QTRY_COMPARE(controller.storageLow(), low);
    }

    void staleHealthAnswersDropped_data()
    {
        QTest::addColumn<bool>("newerChild");
        QTest::newRow("after stop") << false;
        QTest::newRow("from an earlier child") << true;
    }

    // The health endpoint is the test's own, so it decides when each answer
    // goes out; the children only stay up.
    void staleHealthAnswersDropped()
    {
        QFETCH(bool, newerChild);
        QTcpServer endpoint;
        QVERIFY(endpoint.listen(QHostAddress::LocalHost, 0));
        Timing timing = quick();
        timing.healthPollInterval = 10min; // only the poll at each launch
        timing.healthTimeout = 10s;
        // The configured port is the test's own server, so the controller's health request lands
        // on endpoint.
        ServerController& controller = supervisor(timing, endpoint.serverPort());
        controller.start();
        QTcpSocket* earlier = nextRequest(endpoint);
        QVERIFY(earlier);

        if (newerChild) {
            // shutdown() then start() gives a newer child, while stop() alone leaves none. Either
            // way the earlier request's answer arrives afterwards and must be dropped, setting
            // neither the full flag nor running.
            controller.shutdown();
            controller.start();
        } else {
            controller.stop();
        }
        earlier->write(httpAnswer(200, R"({"ok": true, "storage": {"full": true}})"));
        earlier->disconnectFromHost();
        // Gives the stale answer 400 ms to be read and, had it counted, to change the state.
        QTest::qWait(400);
        QCOMPARE(controller.state(), newerChild ? ServerState::starting() : ServerState::stopped());
        QVERIFY(!controller.storageFull());

        if (newerChild) {
            // The newer child's own answer still counts.
            QTcpSocket* current = nextRequest(endpoint);
            QVERIFY(current);
            current->write(httpAnswer(200, R"({"ok": true})"));
            current->disconnectFromHost();
            // running follows only this child's own answer.
            QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 5000);
        }
    }
};

// Runs the tests on a QCoreApplication. The .moc include supplies the meta-object code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestServerController)
#include "tst_servercontroller.moc"
