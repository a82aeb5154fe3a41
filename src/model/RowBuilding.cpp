// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "RowBuilding.h"

#include "DamagedWording.h"
#include "HubFormat.h"
#include "Loc.h"
#include "LocaleWording.h"
#include "ProfileStatus.h"

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace RowBuilding {

bool worthShowing(const BackupRun& run, const QLocale& locale)
{
    // Any record whose kind is not "run" shows, as does a run that copied any photo or video or
    // failed any item.
    if (run.kind != u"run" || run.photos + run.videos > 0 || run.failed > 0)
        return true;
    // Otherwise the run shows only when its outcome gives a non-empty status text in the current
    // locale.
    return !LocaleWording::status(locale, true, run.outcome, run.detail, run.failed).text.isEmpty();
}

std::optional<LibrarySummary> totals(const QList<PersonState>& states)
{
    std::optional<LibrarySummary> sum;
    // Set when any known summary has a negative paired count. Such a count is never added to the
    // sum.
    bool pairedUnknown = false;
    for (const PersonState& state : states) {
        const LibrarySummary& summary = state.summary;
        if (!summary.isKnown)
            continue;
        // The sum starts at zero with the first known summary, so the result is nothing only when
        // no summary is known.
        if (!sum)
            sum = LibrarySummary{.isKnown = true, .mediaCount = 0, .totalBytes = 0, .deviceCount = 0,
                                 .pairedDeviceCount = 0};
        sum->mediaCount += summary.mediaCount;
        sum->totalBytes += summary.totalBytes;
        sum->deviceCount += summary.deviceCount;
        if (summary.pairedDeviceCount < 0)
            pairedUnknown = true;
        else
            sum->pairedDeviceCount += summary.pairedDeviceCount;
    }
    // Example: paired counts 2, -1 and 3 give -1, while the media, byte and device counts are
    // still summed over all three.
    if (sum && pairedUnknown)
        sum->pairedDeviceCount = -1;
    return sum;
}

std::optional<PreviewPreparation> previewDiskFull(const QList<PersonState>& states)
{
    // Remaining counts are summed and the flags are ORed over every state that reported a preview.
    // Example: {3, disk not full} and {0, disk full} give {3, full} and are returned. {0, full}
    // alone gives nothing, because nothing remains.
    PreviewPreparation all{.remaining = 0, .automatic = false, .diskFull = false};
    for (const PersonState& state : states) {
        if (!state.preview)
            continue;
        all.remaining += state.preview->remaining;
        all.automatic = all.automatic || state.preview->automatic;
        all.diskFull = all.diskFull || state.preview->diskFull;
    }
    if (!all.diskFull || all.remaining < 1)
        return std::nullopt;
    return all;
}

std::optional<QList<BackupRun>> runs(const QList<PersonState>& states)
{
    std::optional<QList<BackupRun>> all;
    for (const PersonState& state : states) {
        if (!state.backups)
            continue;
        // Created on the first state whose runs were read, even an empty list, so that state
        // yields an empty list rather than nothing.
        if (!all)
            all.emplace();
        // Each run is copied so that it can carry its profile's id and name.
        for (BackupRun run : *state.backups) {
            run.profileId = state.person.id;
            run.profileName = state.person.name;
            all->append(std::move(run));
        }
    }
    return all;
}

std::optional<QString> damagedNotice(const QList<PersonState>& states)
{
    std::optional<DamagedCopies> sum;
    for (const PersonState& state : states) {
        if (!state.damaged)
            continue;
        // Created on the first state with damaged counts, even if its counts are zero, so a
        // sentence is produced whenever any state read them.
        if (!sum)
            sum.emplace();
        sum->waiting += state.damaged->waiting;
        sum->gone += state.damaged->gone;
    }
    if (!sum)
        return std::nullopt;
    return DamagedWording::text(sum->waiting, sum->gone);
}

QList<ActivityLine> activity(const QList<BackupRun>& runs, const CutOff& cutOff, int limit, const QTimeZone& zone)
{
    const QLocale locale = Loc::locale();
    std::vector<const BackupRun*> kept;
    kept.reserve(size_t(runs.size()));
    for (const BackupRun& run : runs) {
        const std::optional<QDateTime> clearedAt = cutOff(run);
        // A run is kept when there is no cut-off or it ended strictly after it. A run ending
        // exactly at the cut-off is dropped.
        if ((!clearedAt || run.endedAt > *clearedAt) && worthShowing(run, locale))
            kept.push_back(&run);
    }
    // Stable, so runs with the same end time stay in input order: state order, then each state's
    // own order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const BackupRun* a, const BackupRun* b) { return a->endedAt > b->endedAt; });

    // A group's line is its first run, so once `limit` groups have begun the
    // runs after them change no line kept: fold a growing prefix until then.
    const qsizetype all = qsizetype(kept.size());
    QList<HubFormat::FoldedRun> folded;
    QList<BackupRun> newestFirst;
    // Example: limit 100 and 1000 kept runs. The first 200 are folded; if that gives fewer than
    // 100 groups, 400 are folded, then 800, then all 1000. Only the new runs are appended each
    // time, but the whole prefix is folded again.
    for (qsizetype take = std::min<qsizetype>(all, 2 * qsizetype(limit));; take = std::min(all, 2 * take)) {
        newestFirst.reserve(take);
        for (qsizetype i = newestFirst.size(); i < take; ++i)
            newestFirst.append(*kept[size_t(i)]);
        folded = HubFormat::fold(newestFirst, zone);
        // Stops once enough groups exist or every run has been taken. With no kept runs, take
        // starts at 0 and the loop ends at once.
        if (folded.size() >= limit || take == all)
            break;
    }
    QList<ActivityLine> lines;
    lines.reserve(std::min<qsizetype>(folded.size(), limit));
    for (const HubFormat::FoldedRun& group : folded) {
        if (lines.size() == limit)
            break;
        // Each group shows as the line of its latest run.
        lines.append(ActivityLine::backup(group.latest));
    }
    // The lines are sorted again by their own time, stably, since a group's line time can differ
    // from its runs' end order.
    std::stable_sort(lines.begin(), lines.end(), [](const ActivityLine& a, const ActivityLine& b) { return a.at > b.at; });
    return lines;
}

QList<ActivityLine> keepIds(QList<ActivityLine> fresh, const QList<ActivityLine>& previous)
{
    // Only places present in both lists are compared; lines beyond the shorter list keep their new
    // ids.
    const qsizetype common = std::min(fresh.size(), previous.size());
    for (qsizetype i = 0; i < common; ++i) {
        ActivityLine& line = fresh[i];
        const QUuid id = line.id;
        // The line takes the old id and is compared whole. If anything else differs, its own id is
        // put back. Example: one new run at the top shifts every line down one place, so each line
        // meets a different old line and most get new ids.
        line.id = previous[i].id;
        if (!(line == previous[i]))
            line.id = id;
    }
    return fresh;
}

QList<ProblemItem> problemItems(const QList<ProfileProblem>& problems, const QHash<ProblemKey, QDateTime>& seen,
                                const QDateTime& now, const QTimeZone& zone)
{
    struct Item {
        QDateTime when;
        ProblemItem shown;
    };
    QList<Item> items;
    items.reserve(problems.size());
    for (const ProfileProblem& problem : problems) {
        // The sort date is the problem's own start when it has one, else its first sighting, else
        // `now`.
        const QDateTime when = problem.since ? *problem.since : seen.value(problem.key, now);
        const QString sinceText = problem.since ? Loc::tf(u"since {0}"_s, ProfileStatus::day(*problem.since, now, zone))
                                                  : QString();
        items.append(Item{when, ProblemItem{problem, sinceText}});
    }
    // Stable, so problems with equal dates keep the order the status computation gave them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.when < b.when; });
    QList<ProblemItem> shown;
    shown.reserve(items.size());
    for (Item& item : items)
        shown.append(std::move(item.shown));
    return shown;
}

} // namespace RowBuilding
