// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ActivityLine.h"
#include "BackupRun.h"
#include "LibrarySummary.h"
#include "PersonState.h"
#include "PreviewPreparation.h"
#include "ProblemItem.h"
#include "ProfileProblem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

// The pure steps of turning a refresh pass into rows and the activity feed:
// records and the pass's time in, values out. Main thread (the wording looks
// up the current language).
namespace RowBuilding {

// Longest activity list of one profile, and of the feed over all profiles.
inline constexpr int profileActivityLines = 60;
inline constexpr int feedLines = 100;

// A run leaves a line unless it is a backup run that copied and failed
// nothing and whose outcome has no badge.
bool worthShowing(const BackupRun& run, const QLocale& locale);

// The sums over the states whose summary is known (pairedDeviceCount -1 when
// any of them lacks it); nothing when no summary is known.
std::optional<LibrarySummary> totals(const QList<PersonState>& states);

// The preview preparation over all states that reported it, when one of them
// stopped on a full disk and at least one preview is waiting; else nothing.
std::optional<PreviewPreparation> previewDiskFull(const QList<PersonState>& states);

// Every state's runs in state order, each marked with its profile's id and
// name; nothing when no state's runs were read.
std::optional<QList<BackupRun>> runs(const QList<PersonState>& states);

// The damaged-copies sentence over the states that read their counts;
// nothing when none did.
std::optional<QString> damagedNotice(const QList<PersonState>& states);

// When the runs of a profile were last cleared; nothing: never.
using CutOff = std::function<std::optional<QDateTime>(const BackupRun& run)>;

// The lines of the runs worth showing that ended after their cut-off, newest
// first, repeated empty runs folded, at most `limit` lines.
QList<ActivityLine> activity(const QList<BackupRun>& runs, const CutOff& cutOff, int limit,
                             const QTimeZone& zone);

// `fresh`, with the ids of the lines at the same place in `previous` when
// everything else about them is the same, so that an unchanged list compares
// equal and its views redraw nothing.
QList<ActivityLine> keepIds(QList<ActivityLine> fresh, const QList<ActivityLine>& previous);

// The problems as shown: "since <day>" where a problem knows when it
// started, ordered by that date, else by when it was first seen (`seen`,
// by key), else `now`; oldest first, ties in their given order.
QList<ProblemItem> problemItems(const QList<ProfileProblem>& problems, const QHash<ProblemKey, QDateTime>& seen,
                                const QDateTime& now, const QTimeZone& zone);

} // namespace RowBuilding
