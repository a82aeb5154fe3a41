// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The service client and the hub model against a real backup service whose
// answers are spoiled on the way: garbage, half an answer and a closed
// connection, or no answer at all. Every read of a pass ends within its time
// limit as a missing answer, and the next pass through an unspoiled
// connection reads everything again.

#include "ConfigStore.h"
#include "FaultyProxy.h"
#include "FolderKeys.h"
#include "HubClient.h"
#include "HubModel.h"
#include "ProfilesStore.h"
#include "ServerController.h"
#include "support/BackupService.h"
#include "model/ModelTestSupport.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// How much longer than its limit a read may take on a busy machine.
constexpr qint64 slackMs = 2000;

struct Read {
    const char* name;
    qint64 limitMs;
    bool answered = false;
    qint64 tookMs = -1;
};

bool isAnswer(const auto& result)
{
    if constexpr (std::is_same_v<std::decay_t<decltype(result)>, LibrarySummary>)
        return result.isKnown;
    else
        return result.has_value();
}

template <typename T>
QCoro::Task<> timed(QCoro::Task<T> task, Read& read, QElapsedTimer clock)
{
    const T result = co_await std::move(task);
    read.answered = isAnswer(result);
    read.tookMs = clock.elapsed();
}

} // namespace

class TestAnswerFaults : public QObject {
    Q_OBJECT

private:
    BackupService m_service;
    std::unique_ptr<FaultyProxy> m_proxy;

    HubTarget target() const
    {
        return HubTarget{.host = QStringLiteral("127.0.0.1"), .port = m_proxy->port(), .key = m_service.libraryKey()};
    }

    // Every read of a refresh pass at once, through the proxy in `mode`.
    QList<Read> pass(FaultyProxy::Mode mode)
    {
        m_proxy->setMode(mode);
        QList<Read> reads{{"phones", 10000}, {"activity", 10000}, {"damaged", 10000},
                          {"preview", 10000}, {"pairing", 4000},  {"summary", 10000}};
        QElapsedTimer clock;
        clock.start();
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(timed(HubClient::phones(target()), reads[0], clock));
        tasks.push_back(timed(HubClient::activity(target()), reads[1], clock));
        tasks.push_back(timed(HubClient::damaged(target()), reads[2], clock));
        tasks.push_back(timed(HubClient::preview(target()), reads[3], clock));
        tasks.push_back(timed(HubClient::pairing(target()), reads[4], clock));
        tasks.push_back(timed(HubClient::summary(target()), reads[5], clock));
        for (QCoro::Task<>& task : tasks)
            QCoro::waitFor(std::move(task));
        return reads;
    }

    static void modes()
    {
        QTest::addColumn<FaultyProxy::Mode>("mode");
        QTest::newRow("garbage") << FaultyProxy::Mode::garbage;
        QTest::newRow("garbage body") << FaultyProxy::Mode::garbageBody;
        QTest::newRow("half an answer") << FaultyProxy::Mode::halfThenClose;
        QTest::newRow("no answer") << FaultyProxy::Mode::silent;
    }

    static QString describe(const QList<Read>& reads)
    {
        QStringList parts;
        for (const Read& read : reads)
            parts << QStringLiteral("%1 %2 in %3 ms").arg(QLatin1String(read.name),
                                                           read.answered ? QStringLiteral("answered")
                                                                         : QStringLiteral("missing"))
                         .arg(read.tookMs);
        return parts.join(QStringLiteral(", "));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(HubClient::healthy(m_service.libraryPort())), 20000);
        // A paired phone with a finished run, so every answer has something in it.
        QVERIFY(m_service.runPhone({QStringLiteral("--name"), QStringLiteral("Ana's phone"), QStringLiteral("--count"),
                                    QStringLiteral("2")}));
        m_proxy = std::make_unique<FaultyProxy>(m_service.libraryPort());
    }

    void spoiledPassThenGoodPass_data() { modes(); }

    void spoiledPassThenGoodPass()
    {
        QFETCH(FaultyProxy::Mode, mode);
        const QList<Read> spoiled = pass(mode);
        qInfo("%s", qPrintable(describe(spoiled)));
        for (const Read& read : spoiled) {
            QVERIFY2(read.tookMs >= 0, read.name);
            QVERIFY2(!read.answered, read.name);
            QVERIFY2(read.tookMs <= read.limitMs + slackMs, qPrintable(describe(spoiled)));
            // Silence is ended by the read's own limit (a coarse timer, which
            // may fire up to 5 % early), not earlier.
            if (mode == FaultyProxy::Mode::silent)
                QVERIFY2(read.tookMs >= read.limitMs * 95 / 100 - 100, qPrintable(describe(spoiled)));
        }

        const QList<Read> good = pass(FaultyProxy::Mode::passThrough);
        for (const Read& read : good)
            QVERIFY2(read.answered, qPrintable(describe(good)));
    }

    void modelPassThenGoodPass_data() { modes(); }

    // One profile whose service is reached through the proxy. The Hub's own
    // service runs beside it only so that the model counts the service as
    // running.
    void modelPassThenGoodPass()
    {
        QFETCH(FaultyProxy::Mode, mode);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("ana"));
        QVERIFY(FolderKeys::ensureKey(folder, m_service.libraryKey()).ok());
        ConfigStore config(root.filePath(QStringLiteral("hub/config.json")), root.filePath(QStringLiteral("main")),
                           [] { return QStringLiteral("127.0.0.1"); });
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        config.setPort(probe.serverPort());
        probe.close();
        config.setSetupCompleted(true);
        config.setPeople({{QStringLiteral("p0000000a"), QStringLiteral("Ana"), folder, m_proxy->port(), {}}});
        ProfilesStore store(config);
        ServerController server(config, {}, Timing{}, false);
        HubModel model(config, store, server, ModelTestSupport::platform(std::make_shared<ModelTestSupport::Desktop>()));
        server.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.state(), ServerState::running(), 30000);

        m_proxy->setMode(mode);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ModelTestSupport::pass(model));
        const qint64 took = clock.elapsed();
        qInfo("spoiled model pass: %lld ms", took);
        QVERIFY2(took <= 20000 + slackMs, qPrintable(QString::number(took)));
        ProfileRowState row = model.rows().value(QStringLiteral("p0000000a"));
        QVERIFY(row.phones.isEmpty());
        QVERIFY(!row.activityRead);

        m_proxy->setMode(FaultyProxy::Mode::passThrough);
        QVERIFY(ModelTestSupport::pass(model));
        row = model.rows().value(QStringLiteral("p0000000a"));
        QCOMPARE(row.phones.size(), 1);
        QCOMPARE(row.phones.first().name, QStringLiteral("Ana's phone"));
        QVERIFY(row.activityRead);
        QVERIFY(!row.activity.isEmpty());
        server.shutdown();
    }
};

QTEST_GUILESS_MAIN(TestAnswerFaults)
#include "tst_answerfaults.moc"
