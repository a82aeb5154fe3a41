// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// What wording one profile costs on a refresh pass: 30 days of activity
// (5,000 runs) and 20 phones folded, worded as activity lines, the state and
// problems computed, and the phone list worded and fitted to one line.
#include "ActivityLine.h"
#include "HubFormat.h"
#include "Loc.h"
#include "ProfilePhones.h"
#include "ProfileStatus.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int runCount = 5000;
constexpr int phoneCount = 20;

// A fixed "now", so the generated dates and any wording relative to the present time are the same
// in every run.
const QDateTime now = QDateTime(QDate(2024, 5, 31), QTime(18, 0), Qt::UTC);

QList<PairedPhone> phones()
{
    QList<PairedPhone> list;
    for (int i = 0; i < phoneCount; ++i) {
        PairedPhone phone;
        phone.id = u"d%1"_s.arg(i);
        // i % 15 over 20 phones makes phones 15 to 19 reuse the names of phones 0 to 4.
        phone.name = u"Phone of person %1"_s.arg(i % 15); // some names twice
        phone.reportedName = u"iPhone"_s;
        // Every third phone (0, 3, 6, …) has a custom name.
        phone.hasCustomName = i % 3 == 0;
        phone.createdAt = now.addDays(-200 + i);
        phone.lastSeenAt = now.addSecs(-3600 * i);
        phone.lastBackupAt = now.addSecs(-7200 * i);
        phone.mediaCount = 1000 * i;
        phone.stillPending = i % 4;
        phone.pendingAt = now.addDays(-i);
        phone.phoneTag = u"tag%1"_s.arg(i);
        list << phone;
    }
    return list;
}

// Runs newest first over 30 days: mostly backups with files, a share of
// empty skipped or interrupted runs (which fold), and every outcome.
QList<BackupRun> runs(const QList<PairedPhone>& phones)
{
    const QStringList outcomes = {u"done"_s, u"caught_up"_s, u"limit_reached"_s, u"time_up"_s,
                                  u"interrupted"_s, u"failed_items"_s, u"more_to_check"_s, u"stopped"_s};
    QList<BackupRun> list;
    for (int i = 0; i < runCount; ++i) {
        BackupRun run;
        run.kind = i % 20 == 0 ? u"import"_s : u"run"_s;
        run.phoneName = phones[i % phoneCount].name;
        run.profileId = u"p1a2b3c4d"_s;
        run.profileName = u"Ana"_s;
        // Same spacing as 30 days over 5,000 runs: run i ends about i × 518 s before now, so the
        // list is newest first.
        run.endedAt = now.addSecs(-qint64(i) * 30 * 24 * 3600 / runCount);
        run.startedAt = run.endedAt.addSecs(-95);
        // Every third run adds nothing; odd i gives "skipped" and even i gives "interrupted" (i =
        // 3 is skipped, i = 6 interrupted, i = 0 interrupted).
        const bool empty = i % 3 == 0;
        run.added = empty ? 0 : i % 40 + 1;
        run.addedVideos = empty ? 0 : i % 7;
        // Photos are the added files minus videos, floored at zero: for i = 8, added is 9 and
        // videos 1, so photos is 8.
        run.photos = std::max<qint64>(run.added - run.addedVideos, 0);
        run.videos = run.addedVideos;
        run.failed = i % 50 == 0 ? 2 : 0;
        run.dailyLimit = 500;
        run.stillPending = i % 13 * 100;
        // Runs that add files cycle through the eight outcomes by i % 8, so each outcome is
        // worded.
        run.outcome = empty ? (i % 2 ? u"skipped"_s : u"interrupted"_s) : outcomes[i % outcomes.size()];
        run.detail = empty ? u"not_on_wifi"_s : (i % 9 == 0 ? u"server_unreachable"_s : QString());
        list << run;
    }
    return list;
}

void wordProfile(benchmark::State& state, const QString& language)
{
    Loc::choose(language);
    // A fixed zone, so the day boundaries used for folding do not depend on the machine's own time
    // zone.
    const QTimeZone zone("America/Mexico_City");
    const QList<PairedPhone> shown = phones();
    const QList<BackupRun> activity = runs(shown);
    // The first callable forms a possessive by appending "'s" to a name; the second formats byte
    // counts through HubFormat::bytes.
    const ProfileStatus::Words words{[](const QString& name) { return name + u"'s"_s; },
                                     [](qint64 bytes) { return HubFormat::bytes(bytes); }};
    // Measures width in characters, so fitting to 120 means 120 characters and needs no font.
    const auto characters = [](const QString& text) { return qreal(text.size()); };

    qsizetype lineCount = 0;
    for (auto _ : state) {
        // The whole chain runs inside the loop: folding, line wording, status computation and
        // phone-list fitting are all paid in every iteration.
        const QList<HubFormat::FoldedRun> folded = HubFormat::fold(activity, zone);
        QList<ActivityLine> lines;
        lines.reserve(folded.size());
        for (const HubFormat::FoldedRun& group : folded)
            lines << ActivityLine::backup(group.latest);

        ProfileStatusInput input;
        input.name = u"Ana"_s;
        input.folder = u"/media/ana/Photos"_s;
        input.online = true;
        input.available = true;
        input.phones = shown;
        input.runs = activity;
        input.driveFreeBytes = 50'000'000'000;
        input.driveTotalBytes = 1'000'000'000'000;
        input.damaged = DamagedCopies{3, 1};
        input.now = now;
        input.zone = zone;
        const ProfileStatusResult status = ProfileStatus::compute(input, words);
        const PhoneListText list = ProfilePhones::text(shown, status, now, zone);
        const QString line = ProfilePhones::line(list.names, 120, characters);

        // Keeps the worded lines and the fitted line alive so the compiler cannot drop the work.
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(line);
        lineCount = lines.size();
    }
    state.counters["lines"] = double(lineCount);
}

} // namespace

// Registers the same benchmark once per language; each one switches the language at its start.
BENCHMARK_CAPTURE(wordProfile, english, u"en"_s)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wordProfile, spanish, u"es"_s)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Switching the language writes the setting: keep it out of the user's.
    QTemporaryDir settings;
    // encodeName converts the path into the local file-name encoding that the environment variable
    // expects.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
