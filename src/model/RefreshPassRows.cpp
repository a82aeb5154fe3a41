// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The refresh pass's rows, totals and feed, built from a finished pass.
#include "RefreshPass.h"

#include "ConfigStore.h"
#include "HubFormat.h"
#include "Loc.h"
#include "ProfilePhones.h"
#include "ProfileStatus.h"
#include "ProfileText.h"
#include "ProfilesStore.h"
#include "RowBuilding.h"
#include "ServiceControl.h"
#include "SpaceAdvice.h"

#include <QSet>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// The status words every row's computation uses, built on the first call and shared by every later
// pass: possessive names, sizes and the phone wording.
const ProfileStatus::Words& words()
{
    static const ProfileStatus::Words shared{&ProfileText::possessive, &SpaceAdvice::formatSize,
                                             &ProfileText::phoneOf};
    return shared;
}

} // namespace

void RefreshPass::apply(const QList<PersonState>& states, const PhonesByProfile& shown, const QDateTime& now)
{
    // Read once so that every row and activity line of one pass formats its dates in the same
    // zone.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Totals, runs and the damaged notice are replaced only when some state read them, so a pass
    // whose reads gave none keeps the last pass's values. previewDiskFull is set every pass, and
    // becomes nothing when no state reports a full disk.
    if (std::optional<LibrarySummary> sum = RowBuilding::totals(states))
        setTotals(*sum);
    setPreviewDiskFull(RowBuilding::previewDiskFull(states));
    // backupsRead turns true on the first pass that reads any runs, and nothing here turns it
    // false again.
    if (std::optional<QList<BackupRun>> runs = RowBuilding::runs(states)) {
        m_backups = std::move(*runs);
        setBackupsRead(true);
    }
    if (std::optional<QString> text = RowBuilding::damagedNotice(states))
        setDamagedNotice(*text);

    // Taken once per apply from the service's state at this moment, not from when the reads were
    // made.
    const bool online = m_service.state().kind() == ServerState::Kind::running;
    // The work is done on a copy of the map. Rows of profiles missing from `states` stay as they
    // were, and the map is handed to setRows once at the end.
    RowMap rows = m_rows;
    for (const PersonState& state : states) {
        const QString& id = state.person.id;
        const auto existing = rows.constFind(id);
        // A profile met for the first time starts from the fresh row's values; any other profile
        // starts from its row of the last pass.
        ProfileRowState row = existing == rows.cend() ? ProfileRowState::fresh() : *existing;
        const auto phones = shown.constFind(id);

        ProfileStatusInput input;
        input.name = state.person.name;
        input.folder = state.person.folder;
        input.online = online;
        // A profile counts as available only with a target and either a known summary or read
        // phones.
        input.available = state.target && (state.summary.isKnown || state.phones);
        if (phones != shown.cend())
            input.phones = *phones;
        input.everPaired = state.phones;
        input.runs = state.backups;
        input.driveFreeBytes = state.free;
        input.driveTotalBytes = state.total;
        input.damaged = state.damaged;
        input.now = now;
        input.zone = zone;
        const ProfileStatusResult result = ProfileStatus::compute(input, words());

        row.target = state.target;
        // Empty when the drive's free space was not read.
        row.freeText = state.free ? Loc::tf(u"{0} free"_s, SpaceAdvice::formatSize(*state.free)) : QString();
        // The profile's activity is replaced only when its runs were read; otherwise the last list
        // stays. keepIds lets unchanged lines keep their ids.
        if (state.backups) {
            row.activityRead = true;
            // One clearing date per profile, applied to every run of that profile.
            const std::optional<QDateTime> cleared = m_store.clearedAt(id);
            row.activity = RowBuilding::keepIds(
                RowBuilding::activity(*state.backups, [&cleared](const BackupRun&) { return cleared; },
                                      RowBuilding::profileActivityLines, zone),
                row.activity);
        }

        // When each problem was first seen; one that went away starts anew.
        QHash<ProblemKey, QDateTime>& seen = m_firstSeen[id];
        // The keys of this pass's problems. A key already in `seen` keeps its first date, so a
        // problem that lasts over many passes keeps the date of its first sighting.
        QSet<ProblemKey> keys;
        bool unavailable = false;
        for (const ProfileProblem& problem : result.problems) {
            keys.insert(problem.key);
            if (!seen.contains(problem.key))
                seen.insert(problem.key, now);
            unavailable = unavailable || problem.key == ProblemKey::unavailable;
        }
        // Drops the dates of problems this pass no longer has, so a problem that comes back later
        // is dated from its return.
        seen.removeIf([&keys](const auto& entry) { return !keys.contains(entry.key()); });
        row.problems = RowBuilding::problemItems(result.problems, seen, now, zone);
        row.stateText = result.stateText;
        row.stateKind = result.stateKind;
        // The list note is cleared on every pass.
        row.listNote.clear();

        row.unavailable = unavailable;
        // An unavailable profile shows dashes and no line, and skips the count and phone updates
        // below. Its phone fields keep whatever the last pass set.
        if (unavailable) {
            // The phones stay as last read.
            row.line.clear();
            row.lineSuffix.clear();
            row.countText = u"—"_s;
            row.bytesText = u"—"_s;
            rows.insert(id, row);
            continue;
        }
        // Without a known summary the count and size texts keep their last values.
        if (state.summary.isKnown) {
            row.countText = HubFormat::number(state.summary.mediaCount);
            row.bytesText = HubFormat::bytes(state.summary.totalBytes);
        }
        // The phone fields change only when `shown` has an entry for this profile. An empty entry
        // gives hasPhones false and noPhonesYet true.
        if (phones != shown.cend()) {
            const PhoneListText text = ProfilePhones::text(*phones, result, now, zone);
            row.phones = ProfilePhones::inOrderAdded(*phones);
            row.hasPhones = !phones->isEmpty();
            row.noPhonesYet = phones->isEmpty();
            row.phoneNames = text.names;
            row.lineSuffix = text.lineSuffix;
            row.line = text.pageLine;
            row.phonesHeading = text.heading;
        }
        rows.insert(id, row);
    }
    setRows(rows);
    // Runs after m_backups may have been replaced above, so the feed reflects this pass's runs.
    rebuildActivity();
}

void RefreshPass::rebuildActivity()
{
    // The cut-off for everyone, used for any run without a per-profile date.
    const std::optional<QDateTime> everyone = m_config.activityClearedAt();
    QHash<QString, std::optional<QDateTime>> perProfile;
    // Per-profile dates are looked up only for profiles in the config's list. A run with no
    // profile id, or whose profile is not listed or has no date, falls back to `everyone`.
    for (const Profile& profile : m_config.people())
        perProfile.insert(profile.id, m_store.clearedAt(profile.id));
    const RowBuilding::CutOff cutOff = [&](const BackupRun& run) {
        if (run.profileId) {
            const auto found = perProfile.constFind(*run.profileId);
            // A per-profile date replaces the shared one even when the shared one is later.
            if (found != perProfile.cend() && *found)
                return *found;
        }
        return everyone;
    };
    const QList<ActivityLine> lines
        = RowBuilding::activity(m_backups, cutOff, RowBuilding::feedLines, QTimeZone::systemTimeZone());
    // Compared against the feed already shown, so unchanged lines keep their ids and an unchanged
    // feed compares equal.
    setAllActivity(RowBuilding::keepIds(lines, m_allActivity));
}
