// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Waiting for a phone while its pairing code is shown: against the real
// backup service with the phone simulator, and against a small HTTP server
// for the answers the service never gives (a key tag that changes, repeated
// ids, failures).
#include "PairWaitModel.h"

#include "Loc.h"
#include "support/BackupService.h"
#include "support/TestHttpServer.h"
#include "HubClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Every model polls at this short interval, so several looks fit inside each QTRY timeout and each
// qWait of a few intervals.
constexpr auto kInterval = 50ms;
// The test server answers requests on this path, and the first recorded request must target it.
const QByteArray kPairingPath = "/gallery/devices/pairing";
// The default clock always returns this fixed showing time. Device dates in the data rows are
// placed relative to it.
const QDateTime kShown = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

// One pairing device as the service lists it; no date leaves "created_at" out.
QJsonObject device(const QString& id, const QString& name, const QString& keyTag, const QDateTime& createdAt = {})
{
    QJsonObject object{{u"id"_s, id}, {u"name"_s, name}, {u"key_tag"_s, keyTag}};
    if (createdAt.isValid())
        object.insert(u"created_at"_s, createdAt.toString(Qt::ISODateWithMs));
    return object;
}

// Wraps a device list as a 200 reply with a compact JSON array body, which the model reads as one
// answer.
TestHttpServer::Reply answer(const QJsonArray& devices)
{
    return {.status = 200, .body = QJsonDocument(devices).toJson(QJsonDocument::Compact),
            .mode = TestHttpServer::Mode::answer, .extraHeaders = {}};
}

} // namespace

class TestPairWait : public QObject {
    Q_OBJECT
private:
    // Holds every library folder and the config home set in initTestCase. It is removed with the
    // test object.
    QTemporaryDir m_root;
    // Pre-incremented, so folders are named library-1, library-2 and so on, and each call gets a
    // new one.
    int m_folders = 0;
    // Started by the first service() call and reused by later tests. It is reset in
    // cleanupTestCase.
    std::unique_ptr<BackupService> m_service;

    // A new library folder holding `key` in its key file, or no key file.
    QString folder(const std::optional<QString>& key)
    {
        const QString path = m_root.filePath(u"library-%1"_s.arg(++m_folders));
        // If the folder or the key file cannot be created, the result is an empty path, and the
        // model receives that as its folder.
        if (!QDir().mkpath(path + u"/.pelorin"_s))
            return {};
        if (key) {
            QFile file(path + u"/.pelorin/server-secrets.json"_s);
            // NewOnly makes the open fail if the key file already exists. The permissions limit it
            // to the owner.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                return {};
            // The key is stored in a JSON object under "apiToken". The model's Bearer header in
            // firstAnswer carries this value.
            file.write(QJsonDocument(QJsonObject{{u"apiToken"_s, *key}}).toJson());
        }
        return path;
    }

    // A model for a profile on `port` whose folder holds `key`, polling fast,
    // with the clock at kShown unless told otherwise.
    std::unique_ptr<PairWaitModel> model(int port, const std::optional<QString>& key = u"k"_s,
                                         PairWaitModel::Clock clock = [] { return kShown; })
    {
        const Profile profile{.id = u"p00000001"_s, .name = u"Ana"_s, .folder = folder(key), .port = port,
                              .activityClearedAt = std::nullopt};
        auto waiting = std::make_unique<PairWaitModel>(profile, 3000);
        waiting->setPollInterval(kInterval);
        // The clock is a callable, so each test picks the showing time. stopAndShowAgain passes
        // one that reads a local variable by reference.
        waiting->setClock(std::move(clock));
        return waiting;
    }

    // The real service, started on first use; nothing when it does not
    // answer.
    BackupService* service()
    {
        if (!m_service) {
            m_service = std::make_unique<BackupService>();
            if (!m_service->start())
                return nullptr;
        }
        // Polls the health check for up to 20 seconds, waiting synchronously on each coroutine. If
        // it never succeeds, the result is null even though start() returned true.
        const bool answers = QTest::qWaitFor(
            [this] { return QCoro::waitFor(HubClient::healthy(m_service->libraryPort())); }, 20000);
        return answers ? m_service.get() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Points XDG_CONFIG_HOME inside the temporary directory, so config paths derived from it
        // do not touch the real user's files.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        // Fixes the language, so the status strings compared below are the English ones.
        Loc::choose(u"en"_s);
    }

    void cleanupTestCase() { m_service.reset(); }

    void phonePairsWhileShown()
    {
        BackupService* real = service();
        QVERIFY2(real, "cannot start node Server/server.js");
        // Uses the real wall clock, because the simulated phone pairs in real time and must fall
        // after the showing time.
        auto waiting = model(real->libraryPort(), real->libraryKey(), [] { return QDateTime::currentDateTimeUtc(); });
        QSignalSpy named(waiting.get(), &PairWaitModel::connectedNameChanged);
        QCOMPARE(waiting->status(), u"Waiting for the phone…"_s);
        waiting->start();
        // Waits until the key is read from the folder, then lets a few polls pass so the baseline
        // answers hold no phone.
        QTRY_COMPARE(waiting->key(), std::optional(real->libraryKey()));
        QTest::qWait(3 * kInterval.count()); // a few answers without the phone

        const std::optional<QJsonObject> phone = real->runPhone({u"--name"_s, u"Bea's phone"_s, u"--report"_s});
        QVERIFY2(phone && phone->value(u"ok"_s).toBool(), real->output().constData());
        QTRY_COMPARE(waiting->connectedName(), std::optional(u"Bea's phone"_s));
        // Exactly one change signal, so polls after connecting do not emit it again.
        QCOMPARE(named.size(), 1);
        QVERIFY(!waiting->keyMissing());
    }

    void phonePairedAnHourEarlierIsNotReported()
    {
        BackupService* real = service();
        QVERIFY2(real, "cannot start node Server/server.js");
        // This phone pairs before the model exists, so it is already in the model's first answer.
        const std::optional<QJsonObject> old = real->runPhone({u"--name"_s, u"Old phone"_s, u"--report"_s});
        QVERIFY2(old && old->value(u"ok"_s).toBool(), real->output().constData());

        // The code is shown an hour after the phones above paired.
        auto waiting = model(real->libraryPort(), real->libraryKey(),
                             [] { return QDateTime::currentDateTimeUtc().addSecs(3600); });
        waiting->start();
        QTRY_VERIFY(waiting->key());
        // Ten intervals of polling show that a phone paired an hour before the clock's time is
        // never reported.
        QTest::qWait(10 * kInterval.count());
        QCOMPARE(waiting->connectedName(), std::nullopt);

        // A phone that pairs later is absent from the first answer, so it counts no matter when it
        // paired.
        const std::optional<QJsonObject> phone = real->runPhone({u"--name"_s, u"New phone"_s, u"--report"_s});
        QVERIFY2(phone && phone->value(u"ok"_s).toBool(), real->output().constData());
        QTRY_COMPARE(waiting->connectedName(), std::optional(u"New phone"_s));
    }

    // Rows about the first answer alone. A device counts if its created_at is at most 2 seconds
    // before kShown, or any time after it. A device with no date never counts.
    void firstAnswer_data()
    {
        QTest::addColumn<QJsonArray>("devices");
        QTest::addColumn<std::optional<QString>>("expected");
        // Turns seconds before kShown into a time with millisecond precision. For example, 2.5
        // gives 10:00:00 minus 2500 ms, which is 09:59:57.500.
        const auto before = [](double seconds) { return kShown.addMSecs(qint64(-seconds * 1000)); };

        QTest::newRow("paired 1 s before the code was shown")
            << QJsonArray{device(u"d1"_s, u"Old"_s, u"t1"_s, before(3600)), device(u"d2"_s, u"Ana"_s, u"t2"_s, before(1))}
            << std::optional(u"Ana"_s);
        // Exactly 2 s before counts, and 2.5 s before does not, so the cut-off is inclusive at 2
        // seconds.
        QTest::newRow("paired exactly 2 s before")
            << QJsonArray{device(u"d1"_s, u"Ana"_s, u"t1"_s, before(2))} << std::optional(u"Ana"_s);
        QTest::newRow("paired after it was shown (a slow first answer)")
            << QJsonArray{device(u"d1"_s, u"Ana"_s, u"t1"_s, kShown.addSecs(30))} << std::optional(u"Ana"_s);
        // Both devices qualify here. The one listed first is reported, even though the other is
        // the earlier of the two.
        QTest::newRow("the first of two recent ones, in answer order")
            << QJsonArray{device(u"d9"_s, u"Bea"_s, u"t9"_s, before(0)), device(u"d1"_s, u"Ana"_s, u"t1"_s, before(1))}
            << std::optional(u"Bea"_s);
        QTest::newRow("paired 2.5 s before") << QJsonArray{device(u"d1"_s, u"Ana"_s, u"t1"_s, before(2.5))}
                                             << std::optional<QString>();
        QTest::newRow("paired an hour before") << QJsonArray{device(u"d1"_s, u"Ana"_s, u"t1"_s, before(3600))}
                                               << std::optional<QString>();
        QTest::newRow("no pairing date") << QJsonArray{device(u"d1"_s, u"Ana"_s, u"t1"_s)} << std::optional<QString>();
        QTest::newRow("no devices") << QJsonArray{} << std::optional<QString>();
    }

    void firstAnswer()
    {
        QFETCH(QJsonArray, devices);
        QFETCH(std::optional<QString>, expected);
        TestHttpServer server;
        server.answer(kPairingPath, answer(devices));
        // Default model: key "k" and a clock fixed at kShown.
        auto waiting = model(server.port());
        waiting->start();
        if (expected) {
            QTRY_COMPARE(waiting->connectedName(), expected);
            // Once connected, polling stops: four more intervals pass and the server has still
            // seen only one request.
            QTest::qWait(4 * kInterval.count());
            QCOMPARE(server.received.size(), 1); // no more looks once connected
        } else {
            // With no match, the model keeps asking with the same answer coming back; four
            // requests show it carried on.
            QTRY_VERIFY(server.received.size() >= 4); // the same answer again and again
            QCOMPARE(waiting->connectedName(), std::nullopt);
        }
        QCOMPARE(server.received.first().target, kPairingPath);
        // The key from the folder's key file is sent as a Bearer token.
        QCOMPARE(server.received.first().headers.value("authorization"), QByteArray("Bearer k"));
    }

    // Answers after the first one, which the baseline came from.
    void laterAnswer_data()
    {
        QTest::addColumn<QJsonArray>("first");
        QTest::addColumn<TestHttpServer::Reply>("later");
        QTest::addColumn<std::optional<QString>>("expected");
        // An hour before the showing, so neither device can count by its date.
        const QDateTime old = kShown.addSecs(-3600);
        const QJsonObject ana = device(u"d1"_s, u"Ana"_s, u"t1"_s, old);
        const QJsonObject bea = device(u"d2"_s, u"Bea"_s, u"t2"_s, old);

        QTest::newRow("unchanged") << QJsonArray{ana, bea} << answer({ana, bea}) << std::optional<QString>();
        // A device disappearing is not treated as a pairing.
        QTest::newRow("one gone") << QJsonArray{ana, bea} << answer({ana}) << std::optional<QString>();
        // An id missing from the first answer counts even though its date is nine days older than
        // the others.
        QTest::newRow("a new device, however old")
            << QJsonArray{ana} << answer({ana, device(u"d3"_s, u"Cy"_s, u"t3"_s, old.addDays(-9))})
            << std::optional(u"Cy"_s);
        // A known id with a different key_tag counts, and the name reported is the new entry's
        // name.
        QTest::newRow("a new key tag for a known device")
            << QJsonArray{ana, bea} << answer({ana, device(u"d2"_s, u"Bea again"_s, u"t2b"_s, old)})
            << std::optional(u"Bea again"_s);
        // Both a changed tag and a new id appear here. Whichever comes first in the answer is
        // reported.
        QTest::newRow("the first change in answer order")
            << QJsonArray{ana, bea}
            << answer({device(u"d2"_s, u"Bea again"_s, u"t2b"_s, old), device(u"d3"_s, u"Cy"_s, u"t3"_s, old), ana})
            << std::optional(u"Bea again"_s);
        // An error status, and in the next row an entry without key_tag: both leave the model
        // waiting and polling.
        QTest::newRow("the service fails")
            << QJsonArray{ana}
            << TestHttpServer::Reply{.status = 500, .body = "{}", .mode = TestHttpServer::Mode::answer, .extraHeaders = {}}
            << std::optional<QString>();
        QTest::newRow("an unreadable answer") << QJsonArray{ana}
                                              << answer({ana, QJsonObject{{u"id"_s, u"d3"_s}, {u"name"_s, u"Cy"_s}}})
                                              << std::optional<QString>();
    }

    void laterAnswer()
    {
        QFETCH(QJsonArray, first);
        QFETCH(TestHttpServer::Reply, later);
        QFETCH(std::optional<QString>, expected);
        TestHttpServer server;
        server.answer(kPairingPath, answer(first));
        auto waiting = model(server.port());
        waiting->start();
        // Two requests guarantee the first answer, the baseline, was read before the reply is
        // swapped.
        QTRY_VERIFY(server.received.size() >= 2);
        QCOMPARE(waiting->connectedName(), std::nullopt);

        server.answer(kPairingPath, later);
        // The count is taken after the swap. Three more requests show the model kept looking at
        // the later reply.
        const qsizetype asked = server.received.size();
        if (expected) {
            QTRY_COMPARE(waiting->connectedName(), expected);
        } else {
            QTRY_VERIFY(server.received.size() >= asked + 3);
            QCOMPARE(waiting->connectedName(), std::nullopt);
            // Failures and unreadable answers do not change the status text.
            QCOMPARE(waiting->status(), u"Waiting for the phone…"_s);
        }
    }

    void repeatedIdKeepsItsFirstKeyTag()
    {
        const QDateTime old = kShown.addSecs(-3600);
        TestHttpServer server;
        server.answer(kPairingPath, answer({device(u"d1"_s, u"Ana"_s, u"t1"_s, old),
                                            device(u"d1"_s, u"Ana twin"_s, u"t1x"_s, old)}));
        auto waiting = model(server.port());
        // The slower polling leaves time to swap the reply between the first request and the
        // second.
        waiting->setPollInterval(300ms); // time to change the answer after the first one
        waiting->start();
        QTRY_COMPARE(server.received.size(), 1);

        // Against the first entry's tag nothing changed; against the second's
        // this would be a new tag.
        server.answer(kPairingPath, answer({device(u"d1"_s, u"Ana"_s, u"t1"_s, old)}));
        // By the third request, at least one look has seen the swapped reply, and the model must
        // still not connect.
        QTRY_VERIFY(server.received.size() >= 3);
        QCOMPARE(waiting->connectedName(), std::nullopt);
    }

    void stopAndShowAgain()
    {
        TestHttpServer server;
        // Every answer fails, so no baseline comes from this first showing.
        server.answer(kPairingPath, {.status = 503, .body = "{}", .mode = TestHttpServer::Mode::answer, .extraHeaders = {}});
        QDateTime now = kShown;
        // The clock reads `now` by reference, so assigning to it later moves the showing time that
        // the next start() uses.
        auto waiting = model(server.port(), u"k"_s, [&now] { return now; });

        // Shown while the service does not answer, then closed: no more looks.
        waiting->start();
        QTRY_VERIFY(server.received.size() >= 2);
        waiting->stop();
        // Waits out any request already under way before counting, then checks that no further
        // request arrives.
        QTest::qWait(3 * kInterval.count());
        const qsizetype asked = server.received.size();
        QTest::qWait(4 * kInterval.count());
        QCOMPARE(server.received.size(), asked);

        // Shown again ten minutes later: a phone that paired a minute after
        // the first showing is old news for the second.
        now = kShown.addSecs(600);
        // Paired 60 s after the first showing, which is 540 s before the second showing at kShown
        // plus 600, far outside the 2-second window.
        const QJsonObject ana = device(u"d1"_s, u"Ana"_s, u"t1"_s, kShown.addSecs(60));
        server.answer(kPairingPath, answer({ana}));
        // A new start reads the clock again. Since the earlier answers failed, its baseline comes
        // from this answer.
        waiting->start();
        QTRY_VERIFY(server.received.size() >= asked + 3);
        QCOMPARE(waiting->connectedName(), std::nullopt);

        // Closed and shown again: the devices of the first answer stay known,
        // and a device missing from it counts, however old.
        waiting->stop();
        // The second device is an hour older than the first showing, yet it is reported: the stop
        // and start keep the baseline, which holds only d1.
        server.answer(kPairingPath, answer({ana, device(u"d2"_s, u"Bea"_s, u"t2"_s, kShown.addSecs(-3600))}));
        waiting->start();
        QTRY_COMPARE(waiting->connectedName(), std::optional(u"Bea"_s));
    }

    void deletedWhileWaiting()
    {
        TestHttpServer server;
        server.answer(kPairingPath, answer({}));

        // While the key is being read.
        auto reading = model(server.port());
        reading->start();
        // Destroyed right after start(), while the key file is still being read.
        reading.reset();

        // Between two looks, and while a look is under way.
        auto waiting = model(server.port());
        waiting->start();
        QTRY_VERIFY(server.received.size() >= 2);
        // Destroyed between two looks. The pause before counting lets any request already sent
        // land first.
        waiting.reset();
        QTest::qWait(3 * kInterval.count());
        const qsizetype asked = server.received.size();
        QTest::qWait(4 * kInterval.count());
        QCOMPARE(server.received.size(), asked);

        // A silent reply keeps the request open, so the model is destroyed with a look under way.
        // No later request may follow.
        server.answer(kPairingPath, {.status = 200, .body = {}, .mode = TestHttpServer::Mode::silent, .extraHeaders = {}});
        waiting = model(server.port());
        waiting->start();
        QTRY_COMPARE(server.received.size(), asked + 1);
        waiting.reset();
        QTest::qWait(4 * kInterval.count());
        QCOMPARE(server.received.size(), asked + 1);
    }

    void missingKey()
    {
        TestHttpServer server;
        server.answer(kPairingPath, answer({}));
        // No key file in the folder.
        auto waiting = model(server.port(), std::nullopt);
        QSignalSpy status(waiting.get(), &PairWaitModel::statusChanged);
        waiting->start();
        QTRY_VERIFY(waiting->keyMissing());
        // The error status names the profile's folder.
        QCOMPARE(waiting->status(),
                 u"Couldn't read the pairing code from %1. If it's on a drive that has been unplugged, plug it back in."_s
                     .arg(waiting->profile().folder));
        // The status changes once, to the error, and no key is set.
        QCOMPARE(status.size(), 1);
        QCOMPARE(waiting->key(), std::nullopt);

        // Showing it again does not try again.
        waiting->stop();
        // Starting again neither re-reads the key nor polls: the server sees no request and the
        // status does not change again.
        waiting->start();
        QTest::qWait(4 * kInterval.count());
        QVERIFY(server.received.isEmpty());
        QCOMPARE(status.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPairWait)
#include "tst_pairwait.moc"
