// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// One refresh pass of the hub model over 10 profiles, against the real
// backup service supervised as the Hub runs it. Each library holds 1,000
// runs of 5 phones, filled through the phone API by bench_pass_seed.js.
//
// BM_Pass: wall time of a forced pass (five reads per profile, all in flight
// at once, then the rows and the feed); its CPU time is the main thread's,
// the model's own share. BM_ServiceAnswers: the same requests without the
// model, what the service and the transport take. BM_Apply: the model's CPU
// time in apply() alone, over the answers of one such pass.
#include "../tests/config/AwaitTask.h"

#include "ConfigStore.h"
#include "FolderKeys.h"
#include "HubClient.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfilePhones.h"
#include "ProfilesStore.h"
#include "ServerController.h"
#include "ServiceLocation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include "SourceDir.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int profileCount = 10;
constexpr int runsPerLibrary = 1000;
constexpr int phonesPerLibrary = 5;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The Hub's pieces over 10 filled libraries, with the service running.
class Hub {
public:
    Hub()
        : m_config(m_root.filePath(u"hub/config.json"_s), m_root.filePath(u"main"_s), [] { return u"127.0.0.1"_s; }),
          m_store(m_config), m_server(m_config, {}, Timing{}, false), m_model(m_config, m_store, m_server)
    {
        m_config.setPort(freePort());
        m_config.setSetupCompleted(true);
    }
    ~Hub() { m_server.shutdown(); }

    // Adds the profiles, starts the service and fills the libraries; the
    // reason when something failed.
    QString prepare()
    {
        QJsonArray libraries;
        for (int i = 0; i < profileCount; ++i) {
            const QString name = u"Person %1"_s.arg(i + 1);
            const auto added = awaitTask(m_store.add(name, m_root.filePath(u"libraries/"_s + name)));
            if (!added.ok())
                return u"adding a profile: "_s + added.error().description;
            const Profile& profile = added.value();
            const QString key = FolderKeys::readKey(profile.folder).value_or(QString());
            m_targets << HubTarget{u"127.0.0.1"_s, profile.port, key};
            libraries.append(QJsonObject{{u"port"_s, profile.port}, {u"key"_s, key}});
        }
        m_server.start();
        if (!QTest::qWaitFor([this] { return m_server.state() == ServerState::running(); }, 30000))
            return u"the service did not start"_s;
        for (const HubTarget& target : m_targets) {
            if (!QTest::qWaitFor([&] { return QCoro::waitFor(HubClient::healthy(target.port)); }, 30000))
                return u"a library's port does not answer"_s;
        }

        const QString list = m_root.filePath(u"libraries-to-fill.json"_s);
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(libraries).toJson()) < 0)
            return u"cannot write "_s + list;
        file.close();
        QProcess seed;
        seed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        seed.start(ServiceLocation::locateNodeAndServer()->node,
                   {QStringLiteral(PELORIN_SOURCE_DIR "/bench/bench_pass_seed.js"), list, m_root.path(),
                    QString::number(runsPerLibrary), QString::number(phonesPerLibrary)});
        if (!seed.waitForFinished(600000) || seed.exitCode() != 0)
            return u"filling the libraries: "_s + QString::fromUtf8(seed.readAllStandardOutput());
        return {};
    }

    // The five reads of every profile, as a pass makes them.
    void readOnce(QList<PersonState>& states, PhonesByProfile& shown)
    {
        const QList<Profile> people = m_config.people();
        PhonesByProfile read;
        for (int i = 0; i < people.size(); ++i) {
            PersonState state;
            state.person = people[i];
            state.target = m_targets[i];
            state.summary = QCoro::waitFor(HubClient::summary(m_targets[i]));
            state.phones = awaitTask(HubClient::phones(m_targets[i]));
            state.backups = awaitTask(HubClient::activity(m_targets[i]));
            state.damaged = awaitTask(HubClient::damaged(m_targets[i]));
            state.preview = awaitTask(HubClient::preview(m_targets[i]));
            if (state.phones)
                read.insert(state.person.id, *state.phones);
            states << state;
        }
        shown = ProfilePhones::shown(read, read);
    }

    HubModel& model() { return m_model; }
    const QList<HubTarget>& targets() const { return m_targets; }

private:
    QTemporaryDir m_root;
    ConfigStore m_config;
    ProfilesStore m_store;
    ServerController m_server;
    HubModel m_model;
    QList<HubTarget> m_targets;
};

Hub* hub = nullptr;

void BM_Pass(benchmark::State& state)
{
    HubModel& model = hub->model();
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&model, &HubModel::passFinished, &loop, &QEventLoop::quit);
        model.forceRefresh();
        loop.exec();
    }
    state.counters["rows"] = double(model.rows().size());
    state.counters["feed lines"] = double(model.allActivity().size());
    state.counters["media"] = double(model.totals().mediaCount);
}
BENCHMARK(BM_Pass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

// The service alone: the same requests, all in flight at once, their
// answers received but not read.
void BM_ServiceAnswers(benchmark::State& state)
{
    const QList<QByteArray> paths{"/gallery/devices/stats", "/gallery/devices", "/gallery/activity?days=30",
                                  "/gallery/damaged", "/gallery/preview-status"};
    QNetworkAccessManager network;
    qint64 bytes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        int open = 0;
        bytes = 0;
        for (const HubTarget& target : hub->targets()) {
            for (const QByteArray& path : paths) {
                QNetworkRequest request(QUrl(u"http://127.0.0.1:%1"_s.arg(target.port) + QString::fromLatin1(path)));
                request.setRawHeader("Authorization", "Bearer " + target.key->toLatin1());
                QNetworkReply* reply = network.get(request);
                ++open;
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                    bytes += reply->readAll().size();
                    reply->deleteLater();
                    if (--open == 0)
                        loop.quit();
                });
            }
        }
        loop.exec();
    }
    state.counters["answer bytes"] = double(bytes);
}
BENCHMARK(BM_ServiceAnswers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

void BM_Apply(benchmark::State& state)
{
    QList<PersonState> states;
    PhonesByProfile shown;
    hub->readOnce(states, shown);
    qint64 runs = 0;
    for (const PersonState& person : states)
        runs += person.backups ? person.backups->size() : 0;
    HubModel& model = hub->model();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        model.apply(states, shown, now);
    state.counters["runs"] = double(runs);
    state.counters["profile lines"] = double(model.rows().cbegin()->activity.size());
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QCoreApplication app(argc, argv);
    Loc::choose(u"en"_s);
    benchmark::Initialize(&argc, argv);
    Hub setup;
    const QString problem = setup.prepare();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bench_pass: %s\n", qPrintable(problem));
        return 1;
    }
    hub = &setup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
