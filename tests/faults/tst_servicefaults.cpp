// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The supervisor against a real backup service that is killed, hung with
// SIGSTOP, or ends at every start: it restarts the service after the
// restart delays, counts a hung service as starting, gives up with the
// service's last output, restarts it without blocking the main thread, and
// blocks it at quit for no longer than shutdownAndWait()'s grace. The restart delays are a tenth of the Hub's, so the
// whole schedule runs in seconds.

#include "ConfigStore.h"
#include "HubPaths.h"
#include "ServerController.h"
#include "StallMeter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The margin allowed over a delay or a grace on a busy machine.
constexpr qint64 slackMs = 1500;

// The longest the main thread may stall while the service is restarted.
constexpr qint64 maxStallMs = 500;

Timing tenthOfTheHubs()
{
    Timing timing;
    timing.healthPollInterval = 200ms;
    timing.healthTimeout = 1s;
    timing.restartDelays = {200ms, 500ms, 1500ms, 1500ms, 1500ms};
    return timing;
}

// The supervisor's log lines, each with the milliseconds since the capture
// began.
class TimedLog {
public:
    TimedLog()
    {
        s_lines.clear();
        s_clock.start();
        s_previous = qInstallMessageHandler(&TimedLog::handle);
    }
    ~TimedLog() { qInstallMessageHandler(s_previous); }

    // When each line that matches `pattern` came.
    QList<qint64> times(const QRegularExpression& pattern) const
    {
        QList<qint64> found;
        for (const auto& [at, line] : s_lines) {
            if (pattern.match(line).hasMatch())
                found << at;
        }
        return found;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(QLatin1String("[ServerController]")))
            s_lines.append({s_clock.elapsed(), message});
        s_previous(type, context, message);
    }

    static inline QList<std::pair<qint64, QString>> s_lines;
    static inline QElapsedTimer s_clock;
    static inline QtMessageHandler s_previous = nullptr;
};

bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

} // namespace

class TestServiceFaults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_config;

private Q_SLOTS:
    void initTestCase()
    {
        if (!ServiceLocation::locateNodeAndServer())
            QSKIP("needs Node and Server/server.js");
        if (!QFileInfo::exists(HubPaths::resourcesFolder() + QStringLiteral("/Server/node_modules/better-sqlite3")))
            QSKIP("needs the service's packages (cd Server && npm ci)");
        QCOMPARE(Timing{}.restartDelays, QList<Timing::ms>({2s, 5s, 15s, 15s, 15s}));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_config = std::make_unique<ConfigStore>(m_dir->filePath(QStringLiteral("hub/config.json")),
                                                 m_dir->filePath(QStringLiteral("storage")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_config->setPort(probe.serverPort());
    }

    void cleanup()
    {
        m_config.reset();
        m_dir.reset();
    }

    void killedAndHungService()
    {
        const Timing timing = tenthOfTheHubs();
        StallMeter stalls;
        ServerController controller(*m_config, {}, timing, false);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 20000);

        // Killed: back after the first delay.
        const qint64 killed = controller.processId();
        QElapsedTimer sinceKill;
        sinceKill.start();
        QCOMPARE(::kill(pid_t(killed), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(controller.processId() != 0 && controller.processId() != killed, 10000);
        const qint64 restartedAfter = sinceKill.elapsed();
        QVERIFY2(restartedAfter >= timing.restartDelays[0].count() * 95 / 100 - 20
                     && restartedAfter <= timing.restartDelays[0].count() + slackMs,
                 qPrintable(QString::number(restartedAfter)));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 20000);
        QCOMPARE(controller.restartAttempts(), 1);

        // Hung: starting once the health requests time out, no restart, and
        // running again when it goes on.
        const qint64 hung = controller.processId();
        QCOMPARE(::kill(pid_t(hung), SIGSTOP), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::starting(),
                                  int((timing.healthPollInterval + timing.healthTimeout).count() + slackMs));
        QTest::qWait(int((3 * timing.healthTimeout).count()));
        QCOMPARE(controller.state(), ServerState::starting());
        QCOMPARE(controller.processId(), hung);
        QCOMPARE(::kill(pid_t(hung), SIGCONT), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 10000);

        // Hung at quit: SIGTERM waits in the stopped process, so
        // shutdownAndWait() waits out its grace and kills it.
        QCOMPARE(::kill(pid_t(hung), SIGSTOP), 0);
        QElapsedTimer shutdownTook;
        shutdownTook.start();
        controller.shutdownAndWait();
        const qint64 took = shutdownTook.elapsed();
        QCOMPARE(controller.state(), ServerState::stopped());
        QVERIFY(!isAlive(hung));
        const qint64 grace = timing.shutdownGrace.count();
        QVERIFY2(took >= grace - 20 && took <= grace + slackMs, qPrintable(QString::number(took)));

        qInfo("restart after a kill: %lld ms; shutdown of a hung service: %lld ms; longest main-thread stall: %lld ms",
              restartedAfter, took, stalls.longestMs());
        QVERIFY2(stalls.longestMs() <= grace + slackMs, qPrintable(QString::number(stalls.longestMs())));
    }

    void restartKeepsTheEventLoopGoing_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::newRow("service ends on SIGTERM") << false;
        QTest::newRow("service hung") << true;
    }

    // A restart (a profile added or removed) waits for the old service on
    // the event loop: the main thread never stalls, whether the service ends
    // at once or has to be killed after the grace.
    void restartKeepsTheEventLoopGoing()
    {
        QFETCH(bool, hung);
        ServerController controller(*m_config, {}, tenthOfTheHubs(), false);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 20000);
        const qint64 old = controller.processId();
        if (hung)
            QCOMPARE(::kill(pid_t(old), SIGSTOP), 0);

        StallMeter stalls;
        QElapsedTimer took;
        took.start();
        controller.restart();
        QTRY_VERIFY_WITH_TIMEOUT(controller.processId() != 0 && controller.processId() != old, 20000);
        QVERIFY(!isAlive(old));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 20000);
        QCOMPARE(controller.restartAttempts(), 0);
        qInfo("restart (%s): new service after %lld ms; longest main-thread stall: %lld ms",
              hung ? "hung" : "ends on SIGTERM", took.elapsed(), stalls.longestMs());
        // The limit is far below the 3 s grace that a waiting restart would
        // stall for, and far above what a busy machine adds.
        QVERIFY2(stalls.longestMs() < maxStallMs, qPrintable(QString::number(stalls.longestMs())));
    }

    void crashLoopEndsInFailed()
    {
        // Another program holds the service's port: it ends at every start.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::Any, quint16(m_config->port())));
        const Timing timing = tenthOfTheHubs();
        StallMeter stalls;
        TimedLog log;
        ServerController controller(*m_config, {}, timing, false);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state().kind(), ServerState::Kind::failed, 60000);

        const QString message = controller.state().message();
        QVERIFY2(message.startsWith(QLatin1String("Server crashed repeatedly (exit 1). ")), qPrintable(message));
        const QStringList tail = controller.outputTail();
        QVERIFY(!tail.isEmpty());
        QVERIFY2(message.endsWith(tail.last()), qPrintable(message));
        QCOMPARE(controller.processId(), 0);

        // Each restart came after its delay (a coarse timer, which may fire
        // up to 5 % early).
        const QList<qint64> exits = log.times(QRegularExpression(QStringLiteral("server exited \\(1\\); restart")));
        const QList<qint64> starts = log.times(QRegularExpression(QStringLiteral("started server")));
        QCOMPARE(exits.size(), timing.restartDelays.size());
        QCOMPARE(starts.size(), timing.restartDelays.size() + 1);
        QStringList gaps;
        for (qsizetype i = 0; i < exits.size(); ++i) {
            const qint64 gap = starts[i + 1] - exits[i];
            const qint64 delay = timing.restartDelays[i].count();
            gaps << QString::number(gap);
            QVERIFY2(gap >= delay * 95 / 100 - 20 && gap <= delay + slackMs,
                     qPrintable(QStringLiteral("restart %1 after %2 ms").arg(i + 1).arg(gap)));
        }
        qInfo("restarts after %s ms; longest main-thread stall: %lld ms", qPrintable(gaps.join(QStringLiteral(", "))),
              stalls.longestMs());
        QVERIFY2(stalls.longestMs() <= timing.shutdownGrace.count() + slackMs,
                 qPrintable(QString::number(stalls.longestMs())));
    }
};

QTEST_GUILESS_MAIN(TestServiceFaults)
#include "tst_servicefaults.moc"
