// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileStatus.h"

#include "DamagedWording.h"
#include "DayText.h"
#include "HubFormat.h"
#include "Loc.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A drive whose free bytes are at or below this counts as full, whatever its size; above it, the
// percentage rule decides.
constexpr qint64 fullBelowOrAt = 2147483647; // free bytes of a drive that counts as full
// Free share of the total, in percent, under which a drive that isn't full counts as almost full:
// 5 GB free of 100 GB is 5 percent, so "Drive almost full".
constexpr double almostFullPercent = 10.0;
// Seven days in seconds; a pending count reported longer ago than this no longer drives the "to
// go" or "Backed up" state.
constexpr qint64 reportWindowSeconds = 7 * 24 * 3600; // a phone's pending count is current this long

// An empty side is ignored, and both empty gives empty; on equal times `a` is kept.
std::optional<QDateTime> later(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *b > *a ? b : a;
}

// Empty when no phone has a lastBackupAt, an empty list included.
std::optional<QDateTime> latestBackup(const QList<PairedPhone>& phones)
{
    std::optional<QDateTime> latest;
    for (const PairedPhone& phone : phones)
        latest = later(latest, phone.lastBackupAt);
    return latest;
}

// The name of the most recently seen phone; the first one on a tie.
QString phoneName(const QList<PairedPhone>& phones)
{
    // With no phones the wording falls back to a generic translated name.
    if (phones.isEmpty())
        return Loc::t(u"the phone"_s);
    // Starting from the first phone means that when no phone has been seen the first name wins;
    // the strict comparison keeps the earlier phone on a tie.
    const PairedPhone* chosen = &phones.first();
    for (const PairedPhone& phone : phones) {
        if (phone.lastSeenAt && (!chosen->lastSeenAt || *phone.lastSeenAt > *chosen->lastSeenAt))
            chosen = &phone;
    }
    return chosen->name;
}

// "once", "3 times", "at least 60 times".
QString countText(qsizetype n)
{
    if (n == 1)
        return Loc::t(u"once"_s);
    // Counts from 60 up all read the same; callers pass only counts of at least one found run.
    if (n < 60)
        return Loc::tf(u"{0} times"_s, n);
    return Loc::t(u"at least 60 times"_s);
}

// Only the title is translated here: descriptions arrive already translated with their
// placeholders filled; since, action text and action start empty.
ProfileProblem problem(ProblemKey key, const QString& title, const QString& description)
{
    return ProfileProblem{key, Loc::t(title), description, std::nullopt, std::nullopt, std::nullopt};
}

// Both fields are set together, so a problem has either a button with its text or neither.
void setAction(ProfileProblem& problem, const QString& text, ProblemAction action)
{
    problem.actionText = Loc::t(text);
    problem.action = action;
}

// The state text and kind from the phones.
void describeState(ProfileStatusResult& result, const QList<PairedPhone>& phones,
                   const QList<PairedPhone>& ever, const ProfileStatusInput& input)
{
    // Plain unless a current report below says otherwise; every early return keeps it plain.
    result.stateKind = StateKind::plain;
    // With no shown phones the full paired list decides, so a profile whose phones left still
    // tells its last backup; mentionsLastBackup then keeps the phone list from repeating it.
    if (phones.isEmpty()) {
        const std::optional<QDateTime> latest = latestBackup(ever);
        if (!latest) {
            result.stateText = Loc::t(u"No phone yet"_s);
            return;
        }
        result.stateText = Loc::t(u"Last backup "_s) + ProfileStatus::day(*latest, input.now, input.zone);
        result.mentionsLastBackup = true;
        return;
    }

    // pendingSum adds only counts reported inside the window; allPending adds every known count,
    // stale ones included, for the quieter plain fallback.
    qint64 pendingSum = 0;
    qint64 allPending = 0;
    bool anyReport = false;
    for (const PairedPhone& phone : phones) {
        allPending += phone.stillPending.value_or(0);
        if (phone.stillPending && phone.pendingAt
            && phone.pendingAt->secsTo(input.now) < reportWindowSeconds) {
            anyReport = true;
            pendingSum += *phone.stillPending;
        }
    }
    // Example: phone A reported 40 pending two days ago, phone B 0 an hour ago: sum 40 gives "40
    // to go" as go. Were A's report nine days old, only B is current, so the sum is 0 but a report
    // exists: "Backed up" as ok.
    if (pendingSum > 0) {
        result.stateText = Loc::tf(u"{0} to go"_s, HubFormat::number(pendingSum));
        result.stateKind = StateKind::go;
    } else if (anyReport) {
        result.stateText = Loc::t(u"Backed up"_s);
        result.stateKind = StateKind::ok;
    } else if (!latestBackup(phones)) {
        result.stateText = Loc::t(u"Nothing backed up yet"_s);
    } else if (allPending >= 1) {
        result.stateText = Loc::tf(u"{0} to go"_s, HubFormat::number(allPending));
    }
}

} // namespace

namespace ProfileStatus {

ProfileStatusResult compute(const ProfileStatusInput& input, const Words& words)
{
    // Problems go in a fixed order: paused, unavailable, then pairing, photos and disk from the
    // runs, then drive space and damaged copies; the state text comes last.
    ProfileStatusResult result;
    // Being offline doesn't stop the other checks; an unavailable folder does.
    if (!input.online) {
        result.problems << problem(ProblemKey::paused, u"Backups paused"_s,
                                   Loc::t(u"The backup service on this computer is stopped, so phones can't back up. Start it again from the tray icon."_s));
    }
    // Returns right after this problem, so an unavailable profile gets no run, drive or damaged
    // problems and keeps an empty plain state.
    if (!input.available) {
        result.problems << problem(ProblemKey::unavailable, u"Folder not available"_s,
                                   Loc::tf(u"{0} can't be reached. If it's on a drive that has been unplugged, plug it back in."_s,
                                           input.folder));
        return result;
    }

    // A missing list reads as empty, except that a missing everPaired falls back to the shown
    // phones.
    const QList<PairedPhone> phones = input.phones.value_or(QList<PairedPhone>());
    const QList<PairedPhone> ever = input.everPaired.value_or(phones);
    const QList<BackupRun> runs = input.runs.value_or(QList<BackupRun>());

    // Runs that no paired phone has followed with a successful contact.
    std::optional<QDateTime> latestContact;
    // The latest time any phone ever paired was seen or backed up.
    for (const PairedPhone& phone : ever)
        latestContact = later(later(latestContact, phone.lastSeenAt), phone.lastBackupAt);
    QList<const BackupRun*> recent;
    for (const BackupRun& run : runs) {
        // Only entries of kind "run" count, and only those ending strictly after that contact;
        // with no contact ever, every run counts.
        if (run.kind == u"run" && (!latestContact || run.endedAt > *latestContact))
            recent << &run;
    }
    // Sorting by end time makes the first match of each detail the earliest; stable sort keeps
    // list order on equal times.
    std::stable_sort(recent.begin(), recent.end(),
                     [](const BackupRun* a, const BackupRun* b) { return a->endedAt < b->endedAt; });

    // The most recently seen shown phone names the phone in the pairing and photo texts.
    const QString name = phoneName(phones);
    const QString possessive = words.possessive(input.name);

    // Each detail gives at most one problem, in this order.
    for (const QString& detail : {u"unauthorized"_s, u"no_photo_access"_s, u"disk_full"_s}) {
        const auto first = std::find_if(recent.cbegin(), recent.cend(),
                                        [&](const BackupRun* run) { return run->detail == detail; });
        if (first == recent.cend())
            continue;
        // n counts the matching runs from the earliest on, and since is that run's end. Example:
        // runs ending Monday unauthorized, Tuesday disk_full, Wednesday unauthorized give "2 times
        // since" Monday's day text, and a disk problem "once".
        const qsizetype n = std::count_if(first, recent.cend(),
                                          [&](const BackupRun* run) { return run->detail == detail; });
        const QDateTime since = (*first)->endedAt;
        const QString sinceDay = day(since, input.now, input.zone);
        ProfileProblem found;
        if (detail == u"unauthorized") {
            found = problem(ProblemKey::pair, u"Needs pairing"_s,
                            Loc::tf(u"This computer refused {0} {1} since {2}. Show the code and scan it with the phone."_s,
                                    words.phoneOf(input.name, name), countText(n), sinceDay));
            setAction(found, u"Show Pairing QR Code"_s, ProblemAction::showCode);
        } else if (detail == u"no_photo_access") {
            found = problem(ProblemKey::photos, u"No photo access"_s,
                            Loc::tf(u"Pelorin on {0} can't see the photo library. On the phone, open Settings > Pelorin > Photos and allow access."_s,
                                    name));
        } else {
            found = problem(ProblemKey::disk, u"Computer disk full"_s,
                            Loc::tf(u"The drive with {0} folder filled up, so backups stopped {1} since {2}. Make room on it, or move the folder to a bigger drive."_s,
                                    possessive, countText(n), sinceDay));
            setAction(found, u"Open folder"_s, ProblemAction::openFolder);
        }
        found.since = since;
        result.problems << found;
    }

    // Both sizes must be known, and a total of at least one byte keeps the percentage away from a
    // division by zero.
    if (input.driveFreeBytes && input.driveTotalBytes && *input.driveTotalBytes >= 1) {
        const qint64 free = *input.driveFreeBytes;
        std::optional<ProfileProblem> drive;
        // The absolute limit is checked first, so a drive at or below it reads "Drive full" even
        // when that is a large share of a small drive.
        if (free <= fullBelowOrAt) {
            drive = problem(ProblemKey::drive, u"Drive full"_s,
                            Loc::tf(u"The drive with {0} folder has {1} free, so it can't take more photos."_s,
                                    possessive, words.formatSize(free)));
        } else if (double(free) * 100.0 / double(*input.driveTotalBytes) < almostFullPercent) {
            drive = problem(ProblemKey::drive, u"Drive almost full"_s,
                            Loc::tf(u"The drive with {0} folder has {1} free."_s, possessive, words.formatSize(free)));
        }
        // Either drive problem gets the open-folder button.
        if (drive) {
            setAction(*drive, u"Open folder"_s, ProblemAction::openFolder);
            result.problems << *drive;
        }
    }

    if (input.damaged) {
        const DamagedCopies& damaged = *input.damaged;
        qint64 total = 0;
        // On overflow the total saturates: two large positive counts give the maximum, two large
        // negative ones the minimum, which then fails the positive test below.
        if (qAddOverflow(damaged.waiting, damaged.gone, &total))
            total = damaged.waiting > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        // Only a positive total makes a problem; its title carries the total, while the
        // description gets the two counts apart.
        if (total > 0) {
            result.problems << ProfileProblem{ProblemKey::damaged, Loc::tf(u"{0} damaged"_s, HubFormat::number(total)),
                                              DamagedWording::text(damaged.waiting, damaged.gone),
                                              std::nullopt, std::nullopt, std::nullopt};
        }
    }

    // The state is worked out last and only for an available profile.
    describeState(result, phones, ever, input);
    return result;
}

QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    // A date under a minute old, or one after now, reads "just now".
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return Loc::t(u"just now"_s);
    const auto plural = [](qint64 n) { return n == 1 ? QString() : u"s"_s; };
    if (seconds < 3600) {
        // Minutes round down: 3599 seconds gives "59 minutes ago".
        const qint64 minutes = seconds / 60;
        return Loc::tf(u"{0} minute{1} ago"_s, minutes, plural(minutes));
    }
    // From an hour on, calendar days in `zone` decide: 22:00 seen at 00:30 the next day reads
    // "yesterday", not "2 hours ago".
    const QDate today = DayText::dayOf(now, zone);
    const QDate dateDay = DayText::dayOf(date, zone);
    if (dateDay == today) {
        // Hours round down: 2 hours 59 minutes gives "2 hours ago".
        const qint64 hours = seconds / 3600;
        return Loc::tf(u"{0} hour{1} ago"_s, hours, plural(hours));
    }
    if (DayText::isDayBefore(dateDay, today))
        return Loc::t(u"yesterday"_s);
    // Older dates go to the month-and-day text, which also gets now and zone.
    return DayText::monthDay(date, now, zone);
}

} // namespace ProfileStatus
