// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The wording of backup runs: badges, sentences and folding.
#include "HubFormat.h"

#include "CalendarDays.h"
#include "HubText.h"
#include "Loc.h"
#include "LocaleWording.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a phone's detail code means in a run's sentence: why it skipped a
// run and why a run was interrupted. nullptr means the code itself is shown.
struct Reason {
    // Compared against the phone's detail code; the empty code is a row of its own, matched only
    // by an empty detail.
    QStringView code;
    const char* skipped;
    const char* interrupted;
};

// The columns are skipped, then interrupted; a nullptr in the column asked for makes reason()
// return the raw code, so reason("disk_full", &Reason::skipped) gives "disk_full".
const Reason reasons[] = {
    {u"not_on_wifi", "it wasn't on Wi-Fi", nullptr},
    {u"network_unknown", "it had no network", nullptr},
    {u"no_photo_access", "Pelorin can't see the photo library", nullptr},
    {u"not_paired", "it isn't paired", nullptr},
    {u"no_address", "it doesn't have this computer's address", nullptr},
    {u"auto_backup_off", "automatic backup is off", nullptr},
    {u"low_data_mode", "Low Data Mode was on", "Low Data Mode was on"},
    {u"server_unreachable", nullptr, "it couldn't reach this computer"},
    {u"disk_full", nullptr, "this computer's disk is full"},
    {u"unauthorized", nullptr, "this computer refused its access key"},
    {u"server_error", nullptr, "the backup service here ran into a problem"},
    {u"unexpected_response", nullptr, "this computer gave an answer the phone didn't expect"},
    {u"mobile_data", nullptr, "it was on mobile data (backups use Wi-Fi only)"},
    {u"", "no reason given", "something went wrong"},
};

// The reason for `detail` from the column `pick` of the table.
QString reason(const QString& detail, const char* Reason::*pick)
{
    // Scans in table order and stops at the first equal code; a detail missing from the table also
    // comes back unchanged.
    for (const Reason& row : reasons) {
        if (row.code == detail)
            return row.*pick ? Loc::t(QString::fromUtf8(row.*pick)) : detail;
    }
    return detail;
}

// The badge label of a problem a phone reports; empty for other codes.
QString problemLabel(const QString& detail)
{
    // Built once on first use; the labels go through Loc::t on each call, so the current language
    // applies.
    static const QHash<QString, QString> labels = {
        {u"server_unreachable"_s, u"No connection"_s},
        {u"disk_full"_s, u"Computer disk full"_s},
        {u"unauthorized"_s, u"Needs pairing"_s},
        {u"server_error"_s, u"Hub problem"_s},
        {u"unexpected_response"_s, u"Hub problem"_s},
        {u"no_photo_access"_s, u"No photo access"_s},
        {u"not_paired"_s, u"Not paired"_s},
        {u"no_address"_s, u"No address"_s},
        {u"network_unknown"_s, u"No network"_s},
    };
    const auto found = labels.constFind(detail);
    return found == labels.cend() ? QString() : Loc::t(*found);
}

// The badge of a report without a problem label or failed items, before
// failed files count.
HubFormat::Status reportBase(const QString& outcome, const QString& detail)
{
    const auto info = [](const QString& text) { return HubFormat::Status{text, u"info"_s}; };
    // These outcomes are a normal end of a run: an info badge with no text.
    if (outcome == u"limit_reached" || outcome == u"caught_up" || outcome == u"done"
        || outcome == u"time_up" || outcome == u"more_to_check")
        return info({});
    if (outcome == u"stopped" && (detail == u"paused" || detail == u"by_user"))
        return info({});
    if (outcome == u"interrupted" && detail == u"mobile_data")
        return info(Loc::t(u"On mobile data"_s));
    if ((outcome == u"interrupted" || outcome == u"skipped") && detail == u"low_data_mode")
        return info(Loc::t(u"Low Data Mode"_s));
    if (outcome == u"skipped" && detail == u"not_on_wifi")
        return info(Loc::t(u"Not on Wi-Fi"_s));
    if (outcome == u"skipped" && detail == u"auto_backup_off")
        return info({});
    // Any other pair, unknown outcomes included, asks the user to check the backup.
    return {Loc::t(u"Check backup"_s), u"warn"_s};
}

// "3 photos", "2 videos", or "3 photos and 2 videos".
QString countsPhrase(const QLocale& locale, const BackupRun& run)
{
    // Videos stand alone only when there are no photos; otherwise photos lead, so a run with
    // neither still reads "0 photos".
    if (run.photos < 1 && run.videos > 0)
        return LocaleWording::count(locale, run.videos, u"video"_s);
    if (run.videos < 1)
        return LocaleWording::count(locale, run.photos, u"photo"_s);
    return Loc::tf(u"{0} and {1}"_s, LocaleWording::count(locale, run.photos, u"photo"_s),
                   LocaleWording::count(locale, run.videos, u"video"_s));
}

// The sentence of a run of kind "run".
QString describeBackupRun(const QLocale& locale, const BackupRun& run)
{
    // The lead looks only at `added`, while the counts phrase uses photos and videos.
    const QString lead = run.added < 1
        ? Loc::tf(u"Nothing backed up from {0}"_s, run.phoneName)
        : Loc::tf(u"Backed up {0} from {1}"_s, countsPhrase(locale, run), run.phoneName);
    // The tails, each with its leading space, made only where a sentence
    // uses them.
    const auto pending = [&] {
        return run.stillPending < 1
            ? QString()
            : Loc::tf(u" · {0} still to back up"_s, LocaleWording::number(locale, run.stillPending));
    };
    const auto failedPhotos = [&] { return LocaleWording::count(locale, run.failed, u"photo"_s); };
    const auto failedTail = [&] {
        return run.failed < 1 ? QString()
                              : Loc::tf(u" · {0} couldn't be read and will be tried again"_s, failedPhotos());
    };
    const auto failedSentence = [&] {
        return run.failed < 1 ? QString()
                              : Loc::tf(u" {0} couldn't be read and will be tried again."_s, failedPhotos());
    };
    const auto because = [&](const QString& why, const QString& followUp) {
        // With 3 photos added and the reason "this computer's disk is full", this gives "Backed up
        // 3 photos from Ana's phone, then it stopped because this computer's disk is full."
        QString sentence = run.added < 1 ? Loc::tf(u"{0} because {1}."_s, lead, why)
                                         : Loc::tf(u"{0}, then it stopped because {1}."_s, lead, why);
        if (!followUp.isEmpty())
            sentence += u' ' + followUp;
        return sentence;
    };

    const QString& outcome = run.outcome;
    const QString& detail = run.detail;
    // A skipped run is worded only from its reason; its counts are not shown.
    if (outcome == u"skipped")
        return Loc::tf(u"Didn't back up from {0}: {1}"_s, run.phoneName, reason(detail, &Reason::skipped));
    if (outcome == u"done")
        return lead + failedTail();
    if (outcome == u"caught_up")
        return Loc::tf(u"{0} · everything is backed up"_s, lead) + failedTail();
    if (outcome == u"limit_reached") {
        // Without a daily limit set, the limit is not named, and only the pending and failed tails
        // follow.
        if (run.dailyLimit < 1)
            return lead + pending() + failedTail();
        // For example: "Backed up 3 photos from Ana's phone · reached today's limit of 500 · 12
        // still to back up".
        return Loc::tf(u"{0} · reached today's limit of {1}{2}"_s, lead,
                       LocaleWording::number(locale, run.dailyLimit), pending())
            + failedTail();
    }
    if (outcome == u"time_up")
        return because(Loc::t(u"the phone ended the run early"_s), Loc::t(u"The rest goes next time."_s))
            + failedSentence();
    // The reason comes from the interrupted column, so "mobile_data" reads "it was on mobile data
    // (backups use Wi-Fi only)".
    if (outcome == u"interrupted")
        return because(reason(detail, &Reason::interrupted), {});
    if (outcome == u"failed_items")
        return because(Loc::tf(u"{0} couldn't be read"_s, failedPhotos()), Loc::t(u"They'll be tried again."_s));
    if (outcome == u"more_to_check")
        return Loc::tf(u"{0} · still checking older photos. It carries on next time"_s, lead);
    if (outcome == u"stopped" && detail == u"paused")
        return Loc::tf(u"{0} · paused on the phone"_s, lead) + failedTail();
    if (outcome == u"stopped" && detail == u"by_user")
        return Loc::tf(u"{0} · stopped on the phone"_s, lead) + pending() + failedTail();
    // Every other outcome, and a stop for any other detail, falls back to "stopped", with the raw
    // detail in parentheses when it is not blank.
    QString sentence = Loc::tf(u"{0} · stopped"_s, lead);
    if (!HubText::trimSpacesAndTabs(detail).isEmpty())
        sentence += u" ("_s + detail + u')';
    return sentence + failedTail();
}

// A run of kind "run" without files and without failed files.
bool isEmptyBackupRun(const BackupRun& run)
{
    // Only `photos`, `videos` and `failed` decide emptiness; `added` and `stillPending` are not
    // looked at.
    return run.kind == u"run" && run.photos + run.videos == 0 && run.failed == 0;
}

} // namespace

namespace LocaleWording {

HubFormat::Status status(const QLocale& locale, bool isReport, const QString& outcome,
                         const QString& detail, qint64 failed)
{
    // For a run that is not a report, the badge depends only on `failed`: an empty info badge at
    // 0, otherwise a warning.
    HubFormat::Status base{QString(), u"info"_s};
    if (isReport) {
        // A report's problem label outranks its outcome; failed files can still be added to it
        // below.
        const QString label = problemLabel(detail);
        if (!label.isEmpty()) {
            base = {label, u"warn"_s};
        } else if (outcome == u"failed_items") {
            // Already about unreadable files: not worded twice.
            return {failed < 1 ? Loc::t(u"Unreadable files"_s) : Loc::tf(u"{0} unreadable"_s, number(locale, failed)),
                    u"warn"_s};
        } else {
            base = reportBase(outcome, detail);
        }
    }
    if (failed < 1)
        return base;
    const QString unreadable = Loc::tf(u"{0} unreadable"_s, number(locale, failed));
    // The unreadable count is appended to any base text and always makes the badge a warning:
    // "Computer disk full · 2 unreadable".
    return {base.text.isEmpty() ? unreadable : base.text + u" · "_s + unreadable, u"warn"_s};
}

QString describe(const QLocale& locale, const BackupRun& run)
{
    // Any kind other than "run" is worded as a plain backup with its counts, whatever its outcome.
    if (run.kind != u"run")
        return Loc::tf(u"Backed up {0} from {1}"_s, countsPhrase(locale, run), run.phoneName);
    return describeBackupRun(locale, run);
}

} // namespace LocaleWording

namespace HubFormat {

Status status(bool isReport, const QString& outcome, const QString& detail, qint64 failed)
{
    return LocaleWording::status(Loc::locale(), isReport, outcome, detail, failed);
}

QString describe(const BackupRun& run)
{
    return LocaleWording::describe(Loc::locale(), run);
}

QList<FoldedRun> fold(const QList<BackupRun>& runs, const QTimeZone& zone)
{
    QList<FoldedRun> folded;
    // Kept in step with `folded`: the day of each group's first run, which a later run must share
    // to fold in.
    QList<QDate> latestDays; // the calendar day of each group's latest run
    QHash<QString, qsizetype> groupOfPhone;
    CalendarDays days(zone);
    folded.reserve(runs.size());
    latestDays.reserve(runs.size());
    for (const BackupRun& run : runs) {
        // The newline keeps the profile id and the phone name apart in the key; a run without a
        // profile id uses an empty one.
        const QString key = run.profileId.value_or(QString()) + u'\n' + run.phoneName;
        const QDate day = days.dayOf(run.endedAt);
        const auto found = groupOfPhone.constFind(key);
        if (found != groupOfPhone.cend()) {
            FoldedRun& group = folded[*found];
            const BackupRun& latest = group.latest;
            // The group's first run and this run must both be empty, with the same outcome and
            // detail, and this run must end on the group's day; otherwise a new group starts.
            if (isEmptyBackupRun(latest) && isEmptyBackupRun(run) && latest.outcome == run.outcome
                && latest.detail == run.detail && latestDays[*found] == day) {
                ++group.count;
                // `from` moves to each run folded in, so it ends as the endedAt of the group's
                // last run in input order.
                group.from = run.endedAt;
                continue;
            }
        }
        // Overwrites the phone's entry, so later runs compare only with this newest group: empty,
        // full, empty gives three groups.
        groupOfPhone.insert(key, folded.size());
        folded.append(FoldedRun{run, 1, run.endedAt});
        latestDays.append(day);
    }
    // Gives back the room reserved for one group per run.
    folded.squeeze();
    return folded;
}

} // namespace HubFormat
