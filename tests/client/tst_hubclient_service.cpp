// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The service client against the real backup service: a phone paired and
// backed up by the phone simulator, then read, renamed and removed.
#include "support/BackupService.h"
#include "HubClient.h"
#include "Loc.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestHubClientService : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;
    // Owns the running service for the whole run; cleanupTestCase resets it so it ends before the
    // test object does.
    std::unique_ptr<BackupService> m_service;
    // Id the simulator reported for the one paired phone; renameThenRemove finally removes it.
    QString m_phoneId;
    // Key tag from the simulator, later matched against the pairing list.
    QString m_keyTag;
    // Lower bound for the timestamps the service writes during setup.
    QDateTime m_startedAt;

    // The library port with the service's own key; rejectedKey copies this and swaps the key.
    HubTarget target() const
    {
        return {.host = u"127.0.0.1"_s, .port = m_service->libraryPort(), .key = m_service->libraryKey()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        Loc::choose(u"en"_s);

        m_service = std::make_unique<BackupService>();
        QVERIFY2(m_service->start(), "cannot start node Server/server.js");
        // Startup takes time, so health is polled for up to 20 s, with the service's captured
        // output as the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(QCoro::waitFor(HubClient::healthy(m_service->libraryPort())),
                                  m_service->output().constData(), 20000);
        // The main port must answer as well once the library port does.
        QVERIFY(QCoro::waitFor(HubClient::healthy(m_service->mainPort())));

        // Set two seconds early to allow for small clock or rounding differences between the
        // service's timestamps and this process.
        m_startedAt = QDateTime::currentDateTimeUtc().addSecs(-2);
        // Pairs one phone and backs up four items, one of them a video; the counts checked in
        // reads come from these arguments.
        const std::optional<QJsonObject> phone = m_service->runPhone(
            {u"--name"_s, u"Ana phone"_s, u"--tag"_s, u"tag-ana"_s, u"--count"_s, u"4"_s, u"--videos"_s, u"1"_s});
        QVERIFY2(phone && phone->value(u"ok"_s).toBool(), m_service->output().constData());
        m_phoneId = phone->value(u"device_id"_s).toString();
        m_keyTag = phone->value(u"key_tag"_s).toString();
        QVERIFY(!m_phoneId.isEmpty());
    }

    void cleanupTestCase() { m_service.reset(); }

    void reads()
    {
        const std::optional<QList<PairedPhone>> phones = QCoro::waitFor(HubClient::phones(target()));
        QVERIFY(phones);
        QCOMPARE(phones->size(), 1);
        const PairedPhone& phone = phones->first();
        QCOMPARE(phone.id, m_phoneId);
        QCOMPARE(phone.name, u"Ana phone"_s);
        // No rename has happened yet, so the shown and reported names agree and hasCustomName is
        // false.
        QCOMPARE(phone.reportedName, u"Ana phone"_s);
        QVERIFY(!phone.hasCustomName);
        QCOMPARE(phone.mediaCount, std::optional<qint64>(4));
        QCOMPARE(phone.phoneTag, std::optional(u"tag-ana"_s));
        QVERIFY(!phone.backupOverdue);
        QVERIFY(phone.createdAt && *phone.createdAt >= m_startedAt);
        QVERIFY(phone.lastBackupAt && *phone.lastBackupAt >= m_startedAt);
        // No more than 2 s in the future either; compared as optionals.
        QVERIFY(phone.lastBackupAt <= QDateTime::currentDateTimeUtc().addSecs(2));

        const std::optional<QList<BackupRun>> runs = QCoro::waitFor(HubClient::activity(target()));
        QVERIFY(runs);
        QCOMPARE(runs->size(), 1);
        const BackupRun& run = runs->first();
        QCOMPARE(run.kind, u"run"_s);
        QCOMPARE(run.phoneName, u"Ana phone"_s);
        QCOMPARE(run.added, 4);
        // The four added items split into 3 photos and 1 video, matching --count 4 with --videos
        // 1.
        QCOMPARE(run.photos, 3);
        QCOMPARE(run.videos, 1);
        QCOMPARE(run.addedToday, 4);
        QVERIFY(run.startedAt >= m_startedAt && run.startedAt <= run.endedAt);

        const LibrarySummary summary = QCoro::waitFor(HubClient::summary(target()));
        QVERIFY(summary.isKnown);
        QCOMPARE(summary.mediaCount, 4);
        QVERIFY(summary.totalBytes > 0);
        QCOMPARE(summary.deviceCount, 1);

        // A fresh backup has no damaged copies, so both counts are zero.
        QVERIFY(QCoro::waitFor(HubClient::damaged(target())) == DamagedCopies{});
        // The four files wait for their previews, or some are done already.
        const std::optional<PreviewPreparation> preview = QCoro::waitFor(HubClient::preview(target()));
        QVERIFY(preview);
        QVERIFY(preview->remaining >= 0 && preview->remaining <= 4);
        QVERIFY(!preview->diskFull);

        const std::optional<QList<PairingDevice>> pairing = QCoro::waitFor(HubClient::pairing(target()));
        QVERIFY(pairing);
        QCOMPARE(pairing->size(), 1);
        QCOMPARE(pairing->first().id, m_phoneId);
        QCOMPARE(pairing->first().keyTag, m_keyTag);
        QVERIFY(pairing->first().createdAt);
    }

    void rejectedKey_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("no key") << std::optional<QString>();
        QTest::newRow("empty key") << std::optional<QString>(u""_s);
        QTest::newRow("another key") << std::optional<QString>(QString(64, u'0'));
    }

    void rejectedKey()
    {
        QFETCH(std::optional<QString>, key);
        HubTarget wrong = target();
        wrong.key = key;
        QVERIFY(!QCoro::waitFor(HubClient::phones(wrong)));
        QVERIFY(!QCoro::waitFor(HubClient::activity(wrong)));
        QVERIFY(!QCoro::waitFor(HubClient::damaged(wrong)));
        QVERIFY(!QCoro::waitFor(HubClient::preview(wrong)));
        QVERIFY(!QCoro::waitFor(HubClient::pairing(wrong)));
        QVERIFY(QCoro::waitFor(HubClient::summary(wrong)) == LibrarySummary());
        QVERIFY(!QCoro::waitFor(HubClient::renamePhone(m_phoneId, u"Taken"_s, wrong)));
        QVERIFY(!QCoro::waitFor(HubClient::removePhone(m_phoneId, wrong)));
        // The real key still lists the phone, so none of the refused calls changed anything.
        QCOMPARE(QCoro::waitFor(HubClient::phones(target()))->size(), 1);
    }

    // QTest runs slots in declaration order, so this comes after reads and rejectedKey, which need
    // the phone still paired.
    void renameThenRemove()
    {
        // The client trims the name; the service keeps the reported name apart and marks the new
        // one as custom.
        QVERIFY(QCoro::waitFor(HubClient::renamePhone(m_phoneId, u"  Ana's phone\n"_s, target())));
        std::optional<QList<PairedPhone>> phones = QCoro::waitFor(HubClient::phones(target()));
        QVERIFY(phones && phones->size() == 1);
        QCOMPARE(phones->first().name, u"Ana's phone"_s);
        QCOMPARE(phones->first().reportedName, u"Ana phone"_s);
        QVERIFY(phones->first().hasCustomName);

        // Ids the service does not know are refused by both calls.
        QVERIFY(!QCoro::waitFor(HubClient::renamePhone(u"no such phone"_s, u"X"_s, target())));
        QVERIFY(!QCoro::waitFor(HubClient::removePhone(u"no such phone"_s, target())));

        QVERIFY(QCoro::waitFor(HubClient::removePhone(m_phoneId, target())));
        phones = QCoro::waitFor(HubClient::phones(target()));
        QVERIFY(phones);
        // The read still succeeds, with an empty list rather than an unreadable answer.
        QVERIFY(phones->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHubClientService)
#include "tst_hubclient_service.moc"
