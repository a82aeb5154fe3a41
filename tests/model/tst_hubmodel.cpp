// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The hub model's rules with scripted passes: a stand-in for the service's
// supervisor whose state the test sets, profiles whose keys are read through
// a counting (and, on request, holding) reader, a small HTTP server in place
// of a profile's service where the answers matter, a clock of the test's
// own, and the model's short periods.

#include "FakeService.h"
#include "HubModel.h"
#include "ModelTestSupport.h"

#include "AtomicFile.h"
#include "ConfigStore.h"
#include "FolderKeys.h"
#include "HubPaths.h"
#include "Loc.h"
#include "ProfilesStore.h"
#include "support/TestHttpServer.h"
#include "support/ServiceRuns.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace ModelTestSupport;

namespace {

const QDateTime kStart = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);

// Counts the key reads, one per profile without a cached key and pass, and
// holds them while told to, so that a pass stays under way.
struct KeyReads {
    std::atomic<int> count{0};
    std::atomic<bool> hold{false};
    QSemaphore released;

    void letGo()
    {
        hold = false;
        released.release(100);
    }
};

QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

TestHttpServer::Reply ok(const QJsonValue& body)
{
    return {.status = 200, .body = json(body), .mode = TestHttpServer::Mode::answer, .extraHeaders = {}};
}

TestHttpServer::Reply status(int code)
{
    return {.status = code, .body = "{}", .mode = TestHttpServer::Mode::answer, .extraHeaders = {}};
}

PairedPhone phone(const QString& id, const QString& name, const std::optional<QDateTime>& lastSeen,
                  const std::optional<QDateTime>& movedAt = std::nullopt)
{
    PairedPhone phone;
    phone.id = id;
    phone.name = name;
    phone.reportedName = name;
    phone.createdAt = kStart.addDays(-30);
    phone.lastSeenAt = lastSeen;
    phone.movedAt = movedAt;
    phone.mediaCount = 0;
    return phone;
}

// A run of `phone` that copied one photo and ended at `ended`.
BackupRun run(const QString& phone, const QDateTime& ended)
{
    BackupRun run;
    run.kind = u"run"_s;
    run.phoneName = phone;
    run.startedAt = ended.addSecs(-60);
    run.endedAt = ended;
    run.photos = 1;
    run.added = 1;
    run.outcome = u"caught_up"_s;
    return run;
}

// Answers the five reads of a pass as a library with 3 photos and two
// phones does.
void serveLibrary(TestHttpServer& service)
{
    service.answer("/gallery/devices/stats", ok(QJsonArray{QJsonObject{{u"media_count"_s, 3}}}));
    service.answer("/gallery/devices", ok(QJsonArray{QJsonObject{{u"id"_s, u"d1"_s}, {u"name"_s, u"Pixel"_s}},
                                                     QJsonObject{{u"id"_s, u"d2"_s}, {u"name"_s, u"Tab"_s}}}));
    service.answer("/gallery/activity?days=30", ok(QJsonArray{}));
    service.answer("/gallery/damaged", ok(QJsonObject{{u"waiting"_s, 0}, {u"gone"_s, 0}}));
    service.answer("/gallery/preview-status",
                   ok(QJsonObject{{u"remaining"_s, 0}, {u"automatic"_s, true}, {u"diskFull"_s, false}}));
}

// The log lines of the model's read failures and recoveries, while it lives.
class ReadLogLines {
public:
    ReadLogLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(u"'s library (port "_s))
                s_lines->append(text);
        });
    }
    ~ReadLogLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // The lines so far that contain `part`.
    QStringList with(const QString& part) const { return m_lines.filter(part); }
    qsizetype size() const { return m_lines.size(); }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// The firewall as the watch sees it: a verdict, and whether a titled window
// is on screen.
struct FirewallScript {
    FirewallView verdict = FirewallView::on;
    bool windowShown = true;
    int checks = 0;
};

QCoro::Task<FirewallView> answer(FirewallView verdict)
{
    co_return verdict;
}

// The English words a Spanish text must not hold; a word of a name or a
// number never is one of them.
QStringList englishWords(const QString& text)
{
    static const QSet<QString> english{
        u"the"_s,    u"since"_s,   u"remove"_s,  u"removed"_s, u"couldn't"_s, u"profile"_s, u"phone"_s,
        u"phones"_s, u"photos"_s,  u"backup"_s,  u"backups"_s, u"last"_s,     u"this"_s,    u"and"_s,
        u"to"_s,     u"is"_s,      u"are"_s,     u"yet"_s,     u"free"_s,     u"today"_s,   u"yesterday"_s,
        u"ago"_s,    u"folder"_s,  u"drive"_s,   u"rename"_s,  u"name"_s,     u"it"_s,      u"its"_s,
        u"from"_s,   u"with"_s,    u"was"_s,     u"not"_s,     u"can't"_s,    u"for"_s,     u"stopped"_s,
        u"paused"_s, u"checking"_s, u"save"_s,   u"needs"_s,   u"show"_s,     u"open"_s,    u"of"_s};
    QStringList found;
    static const QRegularExpression words(u"[A-Za-z']+"_s);
    for (auto match = words.globalMatch(text); match.hasNext();) {
        const QString word = match.next().captured().toLower();
        if (english.contains(word))
            found << word;
    }
    return found;
}

} // namespace

class TestHubModel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ProfilesStore> m_store;
    std::unique_ptr<FakeService> m_service;
    std::shared_ptr<KeyReads> m_reads;
    std::shared_ptr<Desktop> m_desktop;
    std::shared_ptr<FirewallScript> m_firewall;
    std::unique_ptr<HubModel> m_model;
    QDateTime m_now;
    int m_folders = 0;

    HubModel& model() { return *m_model; }


    // A profile on `port` whose folder holds `key`, or has no key file.
    Profile profile(const QString& name, int port, const std::optional<QString>& key = std::nullopt)
    {
        const QString folder = m_root.filePath(u"library-%1"_s.arg(++m_folders));
        QDir().mkpath(folder + u"/.pelorin"_s);
        if (key)
            writeKey(folder, *key);
        return Profile{.id = u"p0000000%1"_s.arg(m_folders), .name = name, .folder = folder, .port = port,
                       .activityClearedAt = std::nullopt};
    }

    static void writeKey(const QString& folder, const QString& key)
    {
        QSaveFile file(folder + u"/.pelorin/server-secrets.json"_s);
        file.open(QIODevice::WriteOnly);
        file.write(json(QJsonObject{{u"apiToken"_s, key}}));
        file.commit();
    }

    // The service starts and runs.
    bool runService()
    {
        m_service->run();
        return m_service->state() == ServerState::running();
    }

    // Ticks once: whether that started a pass, which is then waited for. A
    // pass whose reads end at once may finish within the tick.
    static bool tickPasses(HubModel& hub, QSignalSpy& finished)
    {
        const qsizetype before = finished.size();
        hub.tick();
        if (!hub.isRefreshing())
            return finished.size() > before;
        return finished.wait();
    }

    // A pass of a profile with target and known phones, as a service gives it.
    static PersonState reached(const Profile& person, const QList<PairedPhone>& phones,
                               const std::optional<qint64> media = std::nullopt)
    {
        PersonState state;
        state.person = person;
        state.target = HubTarget{u"127.0.0.1"_s, person.port, u"k"_s};
        if (media)
            state.summary = LibrarySummary{.isKnown = true, .mediaCount = *media, .totalBytes = *media * 1000,
                                           .deviceCount = 1, .pairedDeviceCount = phones.size()};
        state.phones = phones;
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
        Loc::choose(u"en"_s);
    }

    void init()
    {
        m_now = kStart;
        m_config = std::make_unique<ConfigStore>(m_root.filePath(u"hub/config.json"_s), m_root.filePath(u"main"_s),
                                                 [] { return u"127.0.0.1"_s; });
        m_config->setPort(freePort());
        m_config->setSetupCompleted(true);
        m_store = std::make_unique<ProfilesStore>(*m_config);
        m_service = std::make_unique<FakeService>();

        m_reads = std::make_shared<KeyReads>();
        m_desktop = std::make_shared<Desktop>();
        HubModelPlatform platform = ModelTestSupport::platform(m_desktop);
        platform.now = [this] { return m_now; };
        platform.drive = [](const QString&) { return DriveSpace{}; };
        platform.readKey = [reads = m_reads](const QString& folder) {
            ++reads->count;
            if (reads->hold)
                reads->released.acquire();
            return FolderKeys::readKey(folder);
        };
        m_firewall = std::make_shared<FirewallScript>();
        platform.titledWindowShown = [firewall = m_firewall] { return firewall->windowShown; };
        platform.readFirewall = [firewall = m_firewall](int) {
            ++firewall->checks;
            return answer(firewall->verdict);
        };
        HubModelTiming timing;
        timing.noticeLifetime = 1000ms;
        timing.firewallBlocked = 20ms;
        timing.firewallOther = 1000ms;
        m_model = std::make_unique<HubModel>(*m_config, *m_store, *m_service, platform, timing);
    }

    void cleanup()
    {
        m_reads->letGo();
        QTRY_VERIFY(!m_model->isRefreshing());
        m_model.reset();
        m_service.reset();
        m_store.reset();
        m_config.reset();
        HubPaths::settings()->remove(QLatin1String(HubModel::noteHiddenKey));
    }

    // Passes start at most every 30 s unless forced; a clock set back forces one.
    void passesKeepTheirSpacing()
    {
        m_config->setPeople({profile(u"Ana"_s, 1)});
        QVERIFY(runService());
        HubModel& hub = model();
        QSignalSpy finished(&hub, &HubModel::passFinished);

        struct Step {
            qint64 secondsAfterStart;
            bool passes;
        };
        const QList<Step> steps{{0, true},    // forced from the start
                                {10, false},  {29, false}, {30, true}, // 30 s after the first
                                {45, false},  {-3600, true}, // the clock went back
                                {-3590, false}};
        for (const Step& step : steps) {
            m_now = kStart.addSecs(step.secondsAfterStart);
            QVERIFY2(tickPasses(hub, finished) == step.passes, qPrintable(QString::number(step.secondsAfterStart)));
        }
        QCOMPARE(finished.size(), 3);
        QCOMPARE(m_reads->count.load(), 3); // no key: read again at every pass

        // A new language rebuilds every text at once.
        QSignalSpy words(&hub, &HubModel::serviceWordsChanged);
        Loc::choose(u"es"_s);
        QVERIFY(hub.isRefreshing());
        QVERIFY(finished.wait());
        QCOMPARE(words.size(), 1);
        QCOMPARE(hub.statusWord(), Loc::t(u"Online"_s));
        Loc::choose(u"en"_s);
        QVERIFY(finished.wait());
    }

    // Forced ticks during a pass start nothing; the request is served by the
    // first tick after the pass.
    void forcedTicksDuringAPassWait()
    {
        m_config->setPeople({profile(u"Ana"_s, 1)});
        QVERIFY(runService());
        HubModel& hub = model();
        QSignalSpy finished(&hub, &HubModel::passFinished);
        m_reads->hold = true;
        hub.forceRefresh();
        QVERIFY(hub.isRefreshing());
        hub.forceRefresh();
        hub.forceRefresh();
        QTRY_COMPARE(m_reads->count.load(), 1);
        m_reads->hold = false;
        m_reads->released.release();
        QVERIFY(finished.wait());
        QVERIFY(!hub.isRefreshing());

        QVERIFY(tickPasses(hub, finished)); // no time went by: only the pending request lets it pass
        QVERIFY(!tickPasses(hub, finished));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(m_reads->count.load(), 2);
    }

    // While the service is down no pass starts and the preview notice goes;
    // a request made meanwhile is served once it runs.
    void noPassWhileTheServiceIsDown()
    {
        const Profile ana = profile(u"Ana"_s, 1);
        m_config->setPeople({ana});
        HubModel& hub = model();
        PersonState stopped = reached(ana, {});
        stopped.preview = PreviewPreparation{.remaining = 30, .automatic = false, .diskFull = true};
        hub.apply({stopped}, {}, m_now);
        QCOMPARE(hub.previewDiskFull()->remaining, 30);

        QSignalSpy finished(&hub, &HubModel::passFinished);
        QSignalSpy changed(&hub, &HubModel::changed);
        hub.forceRefresh();
        QVERIFY(!hub.isRefreshing());
        QCOMPARE(hub.previewDiskFull(), std::nullopt);
        QCOMPARE(hub.statusWord(), u"Offline"_s);
        QCOMPARE(hub.profilesHeadline(), u"Backups are paused"_s);

        QVERIFY(runService());
        QVERIFY(changed.size() >= 2); // starting, running
        QCOMPARE(hub.statusWord(), u"Online"_s);
        QCOMPARE(hub.profilesHeadline(), QString());
        QVERIFY(tickPasses(hub, finished));

        // Without profiles a tick does nothing at all.
        m_config->setPeople({});
        hub.apply({stopped}, {}, m_now);
        hub.forceRefresh();
        QVERIFY(!tickPasses(hub, finished));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(hub.previewDiskFull()->remaining, 30);
    }

    // A key stays cached until the service refuses the summary; then the
    // folder's key is read again.
    void keyIsReadAgainAfterAFailedSummary()
    {
        TestHttpServer service;
        service.answer("/gallery/devices/stats", ok(QJsonArray{}));
        service.answer("/gallery/devices", ok(QJsonArray{}));
        const Profile ana = profile(u"Ana"_s, service.port(), u"k1"_s);
        m_config->setPeople({ana});
        QVERIFY(runService());
        HubModel& hub = model();
        const auto keysOfPass = [&] {
            const qsizetype before = service.received.size();
            if (!pass(hub))
                return QSet<QByteArray>{{"no pass"}};
            QSet<QByteArray> keys;
            for (qsizetype i = before; i < service.received.size(); ++i)
                keys.insert(service.received[i].headers.value("authorization"));
            return keys;
        };

        QCOMPARE(keysOfPass(), QSet<QByteArray>{"Bearer k1"});
        writeKey(ana.folder, u"k2"_s);
        QCOMPARE(keysOfPass(), QSet<QByteArray>{"Bearer k1"}); // cached
        QCOMPARE(m_reads->count.load(), 1);
        service.answer("/gallery/devices/stats", status(401));
        QCOMPARE(keysOfPass(), QSet<QByteArray>{"Bearer k1"}); // refused: dropped after this pass
        QCOMPARE(keysOfPass(), QSet<QByteArray>{"Bearer k2"});
        QCOMPARE(m_reads->count.load(), 2);
    }

    // A pass asks each of a profile's lists once: the phone list serves the
    // phones and the summary's phone count alike.
    void passReadsEachListOnce()
    {
        TestHttpServer service;
        serveLibrary(service);
        m_config->setPeople({profile(u"Ana"_s, service.port(), u"k"_s)});
        QVERIFY(runService());
        HubModel& hub = model();
        QVERIFY(pass(hub));

        QHash<QByteArray, int> asked;
        for (const TestHttpServer::Request& request : std::as_const(service.received))
            ++asked[request.target];
        const QHash<QByteArray, int> once{{"/gallery/devices/stats", 1}, {"/gallery/devices", 1},
                                          {"/gallery/activity?days=30", 1}, {"/gallery/damaged", 1},
                                          {"/gallery/preview-status", 1}};
        QCOMPARE(asked, once);
        QVERIFY(hub.totals().isKnown);
        QCOMPARE(hub.totals().mediaCount, 3);
        QCOMPARE(hub.totals().pairedDeviceCount, 2);
    }

    // A library whose change mark stays is not read again by the next
    // ordinary pass; a forced pass, or a mark that moved, reads it afresh.
    void unchangedLibrariesAreNotReadAgain()
    {
        TestHttpServer service;
        serveLibrary(service);
        TestHttpServer main; // the main port tells the libraries' change marks
        m_config->setPort(main.port());
        m_config->setPeople({profile(u"Ana"_s, service.port(), u"k"_s)});
        const auto mark = [&main, &service](const QString& text) {
            main.answer("/hub/changes",
                        ok(QJsonObject{{u"libraries"_s, QJsonObject{{QString::number(service.port()), text}}}}));
        };
        mark(u"a"_s);
        QVERIFY(runService());
        HubModel& hub = model();
        QSignalSpy finished(&hub, &HubModel::passFinished);
        const auto readsOfAPass = [&]() -> qsizetype {
            m_now = m_now.addSecs(31);
            const qsizetype before = service.received.size();
            if (!tickPasses(hub, finished))
                return -1;
            return service.received.size() - before;
        };
        QCOMPARE(readsOfAPass(), 5); // the first pass is forced
        QCOMPARE(readsOfAPass(), 5); // its mark is kept from now on
        QCOMPARE(readsOfAPass(), 0);
        QCOMPARE(hub.row(m_config->people().first().id).phoneNames, QStringList({u"Pixel"_s, u"Tab"_s}));
        QVERIFY(hub.totals().isKnown);
        mark(u"b"_s);
        QCOMPARE(readsOfAPass(), 5);
        QCOMPARE(readsOfAPass(), 0);
        hub.forceRefresh();
        QVERIFY(finished.wait());
        QCOMPARE(service.received.size(), 20);
    }

    // A failed read is logged once per profile and kind of failure, not at
    // every pass; a profile read again says so, and a new failure is told anew.
    void failedReadsAreLoggedOnce()
    {
        TestHttpServer ana; // answers nothing yet: 404 everywhere
        const Profile anaProfile = profile(u"Ana"_s, ana.port(), u"k"_s);
        const Profile ben = profile(u"Ben"_s, freePort(), u"k"_s); // nothing listens
        const Profile cora = profile(u"Cora"_s, 1);                // no key file
        m_config->setPeople({anaProfile, ben, cora});
        QVERIFY(runService());
        HubModel& hub = model();
        ReadLogLines log;
        for (int i = 0; i < 3; ++i)
            QVERIFY(pass(hub));
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.with(u"Ana's library"_s).size(), 1);
        QVERIFY(log.with(u"Ana's library"_s).first().contains(u"with HTTP 404"_s));
        QCOMPARE(log.with(u"Ben's library"_s).size(), 1);
        QVERIFY(log.with(u"Ben's library"_s).first().contains(u"did not answer"_s));
        QCOMPARE(log.with(u"Cora's library"_s).size(), 1);
        QVERIFY(log.with(u"Cora's library"_s).first().contains(u"access key could not be read"_s));

        serveLibrary(ana);
        QVERIFY(pass(hub));
        QVERIFY(pass(hub));
        QCOMPARE(log.with(u"Ana's library (port "_s + QString::number(ana.port()) + u") is read again"_s).size(), 1);
        ana.answer("/gallery/devices", status(401));
        QVERIFY(pass(hub));
        QVERIFY(pass(hub));
        QCOMPARE(log.with(u"refused the folder's key for /gallery/devices (HTTP 401)"_s).size(), 1);
        QCOMPARE(log.size(), 5);
    }

    // An ordinary notice goes by itself unless a newer one replaced it; a
    // warning stays until replaced.
    void noticesReplaceEachOther()
    {
        TestHttpServer service;
        const QJsonArray phones{QJsonObject{{u"id"_s, u"d1"_s}, {u"name"_s, u"Ana's phone"_s}},
                                QJsonObject{{u"id"_s, u"d2"_s}, {u"name"_s, u"Old phone"_s}}};
        service.answer("/gallery/devices/stats", ok(QJsonArray{}));
        service.answer("/gallery/devices", ok(phones));
        service.answer("/gallery/devices/d1", ok(QJsonObject{}));
        service.answer("/gallery/devices/d2", status(404));
        const Profile ana = profile(u"Ana"_s, service.port(), u"k"_s);
        m_config->setPeople({ana});
        QVERIFY(runService());
        HubModel& hub = model();
        QVERIFY(pass(hub));
        const QList<PairedPhone> shown = hub.row(ana.id).phones;
        QCOMPARE(shown.size(), 2);
        const auto remove = [&](const PairedPhone& phone) {
            hub.confirmRemovePhone(phone, ana.id);
            const std::optional<ConfirmRequest> request = hub.confirm();
            hub.setConfirm(std::nullopt);
            request->action();
        };

        remove(shown[0]);
        QTRY_VERIFY(hub.notice());
        const Notice first = *hub.notice();
        QCOMPARE(first.text, u"Removed Ana's phone"_s);
        QTest::qWait(600);
        remove(shown[0]);
        QTRY_VERIFY(hub.notice()->id != first.id);
        const Notice second = *hub.notice();
        QTest::qWait(600); // the first one's time is up, the second's is not
        QCOMPARE(hub.notice(), std::optional(second));
        QTRY_COMPARE(hub.notice(), std::nullopt);

        remove(shown[1]);
        QTRY_VERIFY(hub.notice());
        QCOMPARE(hub.notice()->text, u"Couldn't remove Old phone"_s);
        QVERIFY(hub.notice()->warning);
        QTest::qWait(1200);
        QVERIFY(hub.notice() && hub.notice()->warning);
        remove(shown[0]);
        QTRY_VERIFY(hub.notice() && !hub.notice()->warning);
        QTRY_COMPARE(hub.notice(), std::nullopt);
    }

    // In Spanish, nothing the rows, notices and requests hold is English.
    void spanishLeavesNoEnglish()
    {
        TestHttpServer service;
        service.answer("/gallery/devices/d1", ok(QJsonObject{}));
        const Profile ana = profile(u"Ana"_s, service.port(), u"k"_s);
        const Profile ben = profile(u"Ben"_s, 2);
        m_config->setPeople({ana, ben});
        HubModel& hub = model();
        Loc::choose(u"es"_s);
        const auto restore = qScopeGuard([] { Loc::choose(u"en"_s); });

        QStringList texts;
        const auto take = [&texts](const QString& where, const QString& text) { texts << where + u": "_s + text; };
        const QList<PairedPhone> phones{phone(u"d1"_s, u"Pixel"_s, kStart.addDays(-3))};
        PersonState anaState = reached(ana, phones, 12);
        anaState.free = 5'000'000'000;
        anaState.total = 500'000'000'000;
        anaState.backups = QList<BackupRun>{run(u"Pixel"_s, kStart.addDays(-2)), run(u"Pixel"_s, kStart.addDays(-1))};
        (*anaState.backups)[0].detail = u"unauthorized"_s;
        (*anaState.backups)[1].detail = u"disk_full"_s;
        hub.apply({anaState, reached(ben, {}, 0)}, {{ana.id, phones}, {ben.id, {}}}, m_now);
        for (auto row = hub.rows().cbegin(); row != hub.rows().cend(); ++row) {
            for (const QString& text : {row->line, row->lineSuffix, row->listNote, row->phonesHeading, row->countText,
                                        row->bytesText, row->freeText, row->stateText})
                take(u"row"_s, text);
            for (const ProblemItem& item : row->problems) {
                for (const QString& text : {item.problem.title, item.problem.description,
                                            item.problem.actionText.value_or(QString()), item.sinceText})
                    take(u"problem"_s, text);
            }
            for (const ActivityLine& line : row->activity)
                take(u"activity"_s, line.status.text + u" "_s + line.detail);
        }
        QVERIFY(!hub.row(ana.id).problems.isEmpty());

        const auto takeConfirm = [&] {
            QVERIFY(hub.confirm());
            const ConfirmRequest request = *hub.confirm();
            hub.setConfirm(std::nullopt);
            take(u"confirm"_s, request.title + u" "_s + request.message + u" "_s + request.button);
            request.action();
        };
        const auto takeNotice = [&] {
            QTRY_VERIFY(hub.notice());
            take(u"notice"_s, hub.notice()->text);
            hub.setNotice(std::nullopt);
        };

        hub.promptRename(ana.id);
        QVERIFY(hub.prompt());
        const PromptRequest rename = *hub.prompt();
        take(u"prompt"_s, rename.title + u" "_s + rename.message + u" "_s + rename.button);
        rename.action(u"Ben"_s); // taken: the store refuses it
        takeNotice();

        hub.promptRenamePhone(phones[0], ana.id);
        QVERIFY(hub.prompt());
        take(u"prompt"_s, hub.prompt()->title + u" "_s + hub.prompt()->message);

        hub.confirmRemovePhone(phones[0], ana.id);
        takeConfirm();
        takeNotice();

        AtomicFile::setWriteFunction([](int, const void*, size_t) -> ssize_t {
            errno = EIO;
            return -1;
        });
        const auto writes = qScopeGuard([] { AtomicFile::setWriteFunction(nullptr); });
        hub.confirmRemove(ana.id);
        takeConfirm();
        takeNotice();

        QStringList english;
        for (const QString& text : std::as_const(texts)) {
            if (const QStringList words = englishWords(text); !words.isEmpty())
                english << text + u"  <- "_s + words.join(u", "_s);
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u"\n"_s)));
    }

    void firstProfileStartsAStoppedService_data()
    {
        QTest::addColumn<ServerState>("state");
        QTest::addColumn<int>("freshStarts");
        QTest::newRow("stopped") << ServerState::stopped() << 1;
        QTest::newRow("failed") << ServerState::failed(u"gave up"_s) << 1;
        QTest::newRow("starting") << ServerState::starting() << 0;
        QTest::newRow("running") << ServerState::running() << 0;
    }

    // Making the main library the first profile has the service serve it: a
    // service that is down starts once, with a fresh count of restarts; one
    // that is up is left to the store's restart.
    void firstProfileStartsAStoppedService()
    {
        QFETCH(ServerState, state);
        QFETCH(int, freshStarts);
        m_config->setPeople({});
        const QString folder = m_config->storagePath();
        QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        m_service->set(state);

        QCOMPARE(QCoro::waitFor(model().confirmFirstProfile(u"Dana"_s)), std::nullopt);
        QCOMPARE(m_config->people().size(), 1);
        QCOMPARE(m_config->people().first().folder, folder);
        QCOMPARE(m_service->freshStarts, freshStarts);
        QCOMPARE(m_service->state().isStartingOrRunning(), true);
    }

    // A configuration file that could not be read holds every save back;
    // the model says so, naming the file, in the current language.
    void unreadConfigurationIsShown()
    {
        QCOMPARE(model().configNotice(), QString());

        const QString file = m_root.filePath(u"held/config.json"_s);
        QVERIFY(QDir().mkpath(file)); // a folder where the file belongs: it cannot be read
        ConfigStore held(file, m_root.filePath(u"main"_s), [] { return u"127.0.0.1"_s; });
        ProfilesStore store(held);
        HubModel hub(held, store, *m_service, ModelTestSupport::platform(m_desktop));
        const QString english = hub.configNotice();
        QVERIFY2(english.contains(file) && english.contains(u"nothing you change is saved"_s), qPrintable(english));

        QSignalSpy changed(&hub, &HubModel::configNoticeChanged);
        Loc::choose(u"es"_s);
        const QString spanish = hub.configNotice();
        Loc::choose(u"en"_s);
        QCOMPARE(changed.size(), 2);
        QVERIFY2(spanish.contains(file) && englishWords(spanish).isEmpty(), qPrintable(spanish));
        QCOMPARE(hub.configNotice(), english);
    }

    // The watch looks often while the firewall blocks, seldom otherwise, and
    // only while a titled window is shown.
    void firewallWatch()
    {
        HubModel& hub = model();
        QCOMPARE(hub.firewall(), FirewallView::checking);
        m_firewall->verdict = FirewallView::blockedApp;
        hub.startFirewallWatch();
        hub.startFirewallWatch();
        QCOMPARE(hub.firewall(), FirewallView::blockedApp);
        QTRY_VERIFY(m_firewall->checks >= 4);

        m_firewall->verdict = FirewallView::on;
        QTRY_COMPARE(hub.firewall(), FirewallView::on);
        const int checks = m_firewall->checks;
        QTest::qWait(200);
        QCOMPARE(m_firewall->checks, checks);

        hub.stopFirewallWatch();
        m_firewall->windowShown = false;
        m_firewall->verdict = FirewallView::blockedAll;
        hub.startFirewallWatch();
        QTest::qWait(100);
        QCOMPARE(m_firewall->checks, checks);
        QCOMPARE(hub.firewall(), FirewallView::on);
        hub.stopFirewallWatch();
    }

    void localNetworkNote_data()
    {
        QTest::addColumn<QList<PairedPhone>>("phones");
        QTest::addColumn<qint64>("hoursAfterHiding");
        QTest::addColumn<bool>("shown");
        const auto hoursAfter = [](int hours) { return std::optional(kStart.addSecs(qint64(hours) * 3600)); };

        QTest::newRow("every phone seen since") << QList{phone(u"a"_s, u"A"_s, hoursAfter(1)),
                                                         phone(u"b"_s, u"B"_s, hoursAfter(-5))}
                                                << qint64(47) << false;
        QTest::newRow("one silent for 48 h since the hiding")
            << QList{phone(u"a"_s, u"A"_s, hoursAfter(40)), phone(u"b"_s, u"B"_s, hoursAfter(-240))} << qint64(48)
            << true;
        QTest::newRow("silent for 48 h since its last contact")
            << QList{phone(u"a"_s, u"A"_s, hoursAfter(2))} << qint64(50) << true;
        QTest::newRow("47 h since its last contact")
            << QList{phone(u"a"_s, u"A"_s, hoursAfter(2))} << qint64(49) << false;
        QTest::newRow("never seen: the hiding counts") << QList{phone(u"a"_s, u"A"_s, std::nullopt)} << qint64(48)
                                                       << true;
        QTest::newRow("moved phones do not count")
            << QList{phone(u"a"_s, u"A"_s, hoursAfter(-240), hoursAfter(-200))} << qint64(100) << false;
        QTest::newRow("no phones") << QList<PairedPhone>{} << qint64(100) << false;
    }

    // Hidden, the Local Network note comes back once a phone has gone 48
    // hours without contact since the later of its last contact and the hiding.
    void localNetworkNote()
    {
        QFETCH(QList<PairedPhone>, phones);
        QFETCH(qint64, hoursAfterHiding);
        QFETCH(bool, shown);
        const Profile ana = profile(u"Ana"_s, 1);
        m_config->setPeople({ana});
        HubModel& hub = model();
        hub.apply({reached(ana, phones, 0)}, {{ana.id, phones}}, m_now);
        QVERIFY(!hub.showsLocalNetworkNote()); // still checking
        hub.noteLocalNetwork(LocalNetworkState::off);
        QVERIFY(hub.showsLocalNetworkNote());

        hub.hideLocalNetworkNote();
        QCOMPARE(hub.localNetworkNoteHiddenAt(), std::optional(kStart));
        QVERIFY(!hub.showsLocalNetworkNote());
        m_now = kStart.addSecs(hoursAfterHiding * 3600);
        QCOMPARE(hub.showsLocalNetworkNote(), shown);
    }

    // The hidden date lives in the preferences until access is allowed.
    void localNetworkNoteHiddenDateIsKept()
    {
        model().noteLocalNetwork(LocalNetworkState::off);
        model().hideLocalNetworkNote();
        m_model.reset();
        init();
        HubModel& hub = model();
        QCOMPARE(hub.localNetworkNoteHiddenAt(), std::optional(kStart));
        hub.noteLocalNetwork(LocalNetworkState::off);
        QVERIFY(!hub.showsLocalNetworkNote());
        hub.noteLocalNetwork(LocalNetworkState::checking); // no verdict: kept as it was
        QCOMPARE(hub.localNetwork(), LocalNetworkState::off);
        hub.noteLocalNetwork(LocalNetworkState::allowed);
        QCOMPARE(hub.localNetworkNoteHiddenAt(), std::nullopt);
        QVERIFY(!HubPaths::settings()->contains(QLatin1String(HubModel::noteHiddenKey)));
        hub.noteLocalNetwork(LocalNetworkState::off);
        QVERIFY(hub.showsLocalNetworkNote());
    }

    // What a pass could not read keeps its last value; what it computes is
    // replaced; totals cover the libraries that were read.
    void rowsKeepWhatAFailedReadCouldNotRenew()
    {
        const Profile ana = profile(u"Ana"_s, 1);
        const Profile ben = profile(u"Ben"_s, 2);
        m_config->setPeople({ana, ben});
        HubModel& hub = model();
        const QList<PairedPhone> phones{phone(u"a"_s, u"Ana's phone"_s, kStart), phone(u"b"_s, u"Ana's tablet"_s, kStart)};
        hub.apply({reached(ana, phones, 1000), reached(ben, {}, 2500)}, {{ana.id, phones}, {ben.id, {}}}, m_now);
        QCOMPARE(hub.totals().mediaCount, 3500);
        QCOMPARE(hub.row(ana.id).countText, u"1,000"_s);
        QCOMPARE(hub.row(ben.id).noPhonesYet, true);
        QCOMPARE(hub.row(ben.id).phonesHeading, u"PHONES"_s);

        // Ana's summary and phones fail; Ben's summary is read.
        PersonState anaFailed = reached(ana, {});
        anaFailed.phones = std::nullopt;
        anaFailed.target = std::nullopt;
        hub.apply({anaFailed, reached(ben, {}, 2600)}, {{ana.id, phones}, {ben.id, {}}}, m_now);
        QCOMPARE(hub.totals().mediaCount, 2600);
        const ProfileRowState row = hub.row(ana.id);
        QVERIFY(row.unavailable);
        QCOMPARE(row.countText, u"—"_s);
        QCOMPARE(row.phoneNames, (QStringList{u"Ana's phone"_s, u"Ana's tablet"_s}));
        QCOMPARE(row.target, std::nullopt);
        QCOMPARE(row.problems.last().problem.key, ProblemKey::unavailable); // after "paused": no service runs here

        // Every read failed: the totals stay.
        PersonState benFailed = reached(ben, {});
        benFailed.phones = std::nullopt;
        hub.apply({anaFailed, benFailed}, {}, m_now);
        QCOMPARE(hub.totals().mediaCount, 2600);
    }

    void previewNotice_data()
    {
        QTest::addColumn<QList<PreviewPreparation>>("reports");
        QTest::addColumn<std::optional<PreviewPreparation>>("notice");
        QTest::newRow("one full, one waiting")
            << QList<PreviewPreparation>{{120, true, false}, {30, false, true}}
            << std::optional(PreviewPreparation{150, true, true});
        QTest::newRow("full with nothing left") << QList<PreviewPreparation>{{0, false, true}}
                                                << std::optional<PreviewPreparation>();
        QTest::newRow("none full") << QList<PreviewPreparation>{{5, false, false}}
                                   << std::optional<PreviewPreparation>();
    }

    void previewNotice()
    {
        QFETCH(QList<PreviewPreparation>, reports);
        QFETCH(std::optional<PreviewPreparation>, notice);
        QList<PersonState> states;
        for (const PreviewPreparation& report : reports) {
            PersonState state = reached(profile(u"P"_s, 1), {});
            state.preview = report;
            states << state;
        }
        model().apply(states, {}, m_now);
        QCOMPARE(model().previewDiskFull(), notice);
    }

    // Each profile lists at most 60 lines, the feed 100; clearing one
    // profile's activity empties its list and its lines in the feed at once.
    void activityLimitsAndClearing()
    {
        const Profile ana = profile(u"Ana"_s, 1);
        const Profile ben = profile(u"Ben"_s, 2);
        m_config->setPeople({ana, ben});
        HubModel& hub = model();
        PersonState anaState = reached(ana, {}, 70);
        PersonState benState = reached(ben, {}, 70);
        anaState.backups.emplace();
        benState.backups.emplace();
        for (int i = 0; i < 70; ++i) {
            anaState.backups->append(run(u"Ana's phone"_s, kStart.addSecs(-60 * (2 * i))));
            benState.backups->append(run(u"Ben's phone"_s, kStart.addSecs(-60 * (2 * i + 1))));
        }
        // A quiet run that copied nothing leaves no line.
        BackupRun quiet = run(u"Ana's phone"_s, kStart.addSecs(30));
        quiet.photos = 0;
        quiet.added = 0;
        anaState.backups->append(quiet);
        hub.apply({anaState, benState}, {}, m_now);
        QCOMPARE(hub.row(ana.id).activity.size(), 60);
        QCOMPARE(hub.row(ana.id).activity.first().at, kStart);
        const QList<ActivityLine> feed = hub.allActivity();
        QCOMPARE(feed.size(), 100);
        QCOMPARE(feed[0].profile, u"Ana"_s);
        QCOMPARE(feed[1].profile, u"Ben"_s);

        QSignalSpy feedChanged(&hub, &HubModel::allActivityChanged);
        hub.apply({anaState, benState}, {}, m_now); // the same runs: nothing changes
        QCOMPARE(feedChanged.size(), 0);

        m_now = kStart.addSecs(-60 * 20); // Ana's activity cleared 20 minutes before
        hub.clearActivity(ana.id);
        QCOMPARE(hub.row(ana.id).activity, QList<ActivityLine>());
        QCOMPARE(hub.row(ben.id).activity.size(), 60);
        int anaLines = 0;
        for (const ActivityLine& line : hub.allActivity()) {
            if (line.profile == u"Ana"_s) {
                ++anaLines;
                QVERIFY(line.at > m_now);
            }
        }
        QCOMPARE(anaLines, 10);
        QCOMPARE(hub.allActivity().size(), 80);
        m_now = kStart;
        hub.apply({anaState, benState}, {}, m_now);
        QCOMPARE(hub.row(ana.id).activity.size(), 10);
    }
};

QTEST_MAIN(TestHubModel)
#include "tst_hubmodel.moc"
