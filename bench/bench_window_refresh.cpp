// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// A refresh pass with the hub window open: the model's apply() over 10
// profiles of 1,000 runs each, plus the views' update and repaint it causes
// on the main thread. The passes alternate between two sets of reads (each
// profile's newest run there or not) so that every pass changes the rows and
// the feed. BM_Apply is the model alone for comparison; BM_ApplyUnchanged a
// pass that changes nothing, which must leave the views alone.
#include "ConfigStore.h"
#include "HubModel.h"
#include "HubTheme.h"
#include "HubWindowView.h"
#include "Loc.h"
#include "ProfilesStore.h"
#include "ServerController.h"
#include "Updates.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int profileCount = 10;
constexpr int runsPerProfile = 1000;
constexpr int phonesPerProfile = 5;

// The hub model over a temporary config with ten profiles, plus two prepared sets of reads to feed
// apply() without any service.
struct Setup {
    Setup()
        : config(root.filePath(u"hub/config.json"_s), root.filePath(u"main"_s), [] { return u"127.0.0.1"_s; })
        , store(config)
        , server(config, [] { return std::nullopt; }, Timing{}, false)
    {
        // The drive, focus and window hooks are replaced with fixed answers, so the passes do not
        // depend on the machine's disks or on which window is active.
        HubModelPlatform platform = HubModelPlatform::system();
        platform.drive = [](const QString&) { return DriveSpace{}; };
        platform.isActive = [] { return false; };
        platform.titledWindowShown = [] { return false; };
        model = std::make_unique<HubModel>(config, store, server, platform);
        QList<Profile> people;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int p = 0; p < profileCount; ++p) {
            const QString folder = root.filePath(u"Photos/Person %1"_s.arg(p));
            QDir().mkpath(folder);
            // The id is zero-padded to eight digits: p = 3 gives "p00000003", the id
            // BM_RefreshProfilePage selects.
            people << Profile{.id = u"p%1"_s.arg(p, 8, 10, QChar(u'0')), .name = u"Person %1"_s.arg(p),
                              .folder = folder, .port = 20000 + p, .activityClearedAt = std::nullopt};
        }
        config.setPeople(people);
        for (const Profile& person : people) {
            PersonState state;
            state.person = person;
            state.target = HubTarget{u"127.0.0.1"_s, person.port, u"k"_s};
            state.summary = LibrarySummary{.isKnown = true, .mediaCount = 40000, .totalBytes = 90'000'000'000,
                                           .deviceCount = phonesPerProfile, .pairedDeviceCount = phonesPerProfile};
            QList<PairedPhone> phones;
            for (int d = 0; d < phonesPerProfile; ++d) {
                PairedPhone phone;
                phone.id = u"%1-d%2"_s.arg(person.id).arg(d);
                phone.name = u"Phone %1"_s.arg(d);
                phone.reportedName = phone.name;
                phone.createdAt = now.addDays(-200 + d);
                phone.lastSeenAt = now.addSecs(-600 * d);
                phone.lastBackupAt = phone.lastSeenAt;
                phones << phone;
            }
            state.phones = phones;
            QList<BackupRun> runs;
            for (int r = 0; r < runsPerProfile; ++r) {
                BackupRun run;
                run.kind = u"run"_s;
                run.phoneName = phones[r % phonesPerProfile].name;
                // Runs are newest first, 15 minutes apart, the newest ending 60 s ago: run 0 ends
                // at now−60 s, run 999 at now−899,160 s, about 10.4 days back.
                run.endedAt = now.addSecs(-900LL * r - 60);
                run.startedAt = run.endedAt.addSecs(-120);
                run.photos = r % 7;
                run.added = r % 7;
                run.outcome = u"caught_up"_s;
                runs << run;
            }
            state.backups = runs;
            state.damaged = DamagedCopies{};
            // full receives a copy with all 1,000 runs; removing the newest run afterwards gives
            // older 999 runs, so switching between the two sets changes each profile's latest run.
            full << state;
            state.backups->removeFirst();
            older << state;
            // Both sets use the same phone list, so only the activity differs between them.
            shown.insert(person.id, phones);
        }
    }

    QTemporaryDir root;
    ConfigStore config;
    ProfilesStore store;
    ServerController server;
    std::unique_ptr<HubModel> model;
    Updates updates;
    QList<PersonState> full;
    QList<PersonState> older;
    PhonesByProfile shown;
};

Setup* setup = nullptr;

// One pass and what the window does with it before the next frame.
void refresh(const QList<PersonState>& states)
{
    // After apply(), posted events and pending events are handled, so the queued view updates and
    // repaints count inside the timed iteration.
    setup->model->apply(states, setup->shown, QDateTime::currentDateTimeUtc());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void runPasses(benchmark::State& state, bool changing)
{
    // odd starts false, so the first timed pass uses full. With changing, the passes go full,
    // older, full, …; without it every pass repeats full.
    bool odd = false;
    for (auto _ : state) {
        refresh(changing && odd ? setup->older : setup->full);
        odd = !odd;
    }
}

void withWindow(benchmark::State& state, const std::optional<QString>& selected, bool changing)
{
    // The selection is set before the view is built; BM_RefreshProfilePage passes the fourth
    // profile's id, and the other benchmarks pass none.
    setup->model->setSelectedId(selected);
    HubWindowView view({.hub = *setup->model,
                        .updates = setup->updates,
                        .showSetupWizard = {}});
    HubTheme::applyTo(&view);
    // A fixed size, so the layout and the painted area are the same in every run.
    view.resize(1000, 700);
    view.show();
    // An untimed first pass builds the view's contents, so the timed passes measure updates and
    // not the first build; in the unchanged case this is the same set of reads that every later
    // pass repeats.
    refresh(setup->full);
    runPasses(state, changing);
}

void BM_Apply(benchmark::State& state)
{
    // The selection is cleared and no view exists, so this measures apply() and the event handling
    // in refresh() with no view attached.
    setup->model->setSelectedId(std::nullopt);
    runPasses(state, true);
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond);

void BM_RefreshOverview(benchmark::State& state)
{
    withWindow(state, std::nullopt, true);
}
BENCHMARK(BM_RefreshOverview)->Unit(benchmark::kMillisecond);

void BM_RefreshProfilePage(benchmark::State& state)
{
    withWindow(state, u"p00000003"_s, true);
}
BENCHMARK(BM_RefreshProfilePage)->Unit(benchmark::kMillisecond);

void BM_RefreshUnchanged(benchmark::State& state)
{
    withWindow(state, std::nullopt, false);
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // Uses the offscreen platform unless the caller chose one, so the window can be created
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Loc::choose(u"en"_s);
    benchmark::Initialize(&argc, argv);
    // Built after the QApplication and kept on main's stack; the global pointer gives every
    // benchmark access to it until main returns.
    Setup made;
    setup = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
