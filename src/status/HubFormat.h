// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "PairedPhone.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The short texts made from the service's records: a sentence and a badge
// per backup run, the folding of repeated empty runs, phone summaries, and
// the helpers for counts, sizes, spans, days and times. Every function is
// pure: its result depends only on its arguments, the current language
// (Loc) and the locale's data. Any thread.
//
// Days are calendar days in `zone`; the hub passes QTimeZone::systemTimeZone().
namespace HubFormat {

// The badge of an activity line. `kind` is "info" or "warn" here.
struct Status {
    QString text; // may be empty
    QString kind;

    friend bool operator==(const Status&, const Status&) = default;
};

// One run standing for `count` alike runs of the same phone and day.
struct FoldedRun {
    BackupRun latest; // the first run of the group in input order
    int count = 1;
    QDateTime from;   // endedAt of the last run folded in

    friend bool operator==(const FoldedRun&, const FoldedRun&) = default;
};

// n with the digit grouping of Loc::locale(): "1,234".
QString number(qint64 n);

// "1 photo", "0 photos", "1,234 videos": noun is "photo" or "video"; its
// plural adds an "s" before translation.
QString count(qint64 n, const QString& noun);

// Decimal units, never translated: "999 B", "2 KB", "2.5 GB", "3 GB".
QString bytes(qint64 n);

// Whole days, hours or minutes ("1 hour", "3 days"), or "a few seconds".
QString span(double seconds);

// "today", "yesterday", or the month and day ("May 3"; with the year when
// it is not now's year).
QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

// "Today, 3:05 PM", "Yesterday, 3:05 PM", or "May 3, 3:05 PM".
QString when(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

// "", "Ana", "Ana and Ben", "Ana and 2 more".
QString who(const QStringList& names);

// The badge of a run or of a report from a phone.
Status status(bool isReport, const QString& outcome, const QString& detail, qint64 failed);

// The sentence of one run: "Backed up 3 photos from Ana's phone ·
// everything is backed up".
QString describe(const BackupRun& run);

// Runs in the same order, where a phone's empty runs that end alike on the
// same calendar day fold into the latest group of that phone.
QList<FoldedRun> fold(const QList<BackupRun>& runs, const QTimeZone& zone);

// "Nothing backed up yet", "1 item backed up", "1,234 items backed up".
QString phoneBackup(const PairedPhone& phone);

// The phone's own name when renamed, the profile, and where the phone is
// ("Last connected 5 minutes ago"), joined with " · ".
QString phoneDetail(const PairedPhone& phone, const std::optional<QString>& profile,
                    const QDateTime& now);

} // namespace HubFormat
