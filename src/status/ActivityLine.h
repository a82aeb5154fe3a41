// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "HubFormat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

// One line of the activity feed.
struct ActivityLine {
    QUuid id;        // new for every line built
    QDateTime at;    // when it happened
    QString phone;
    QString profile;
    QString copied;  // files copied, in the user's number format, or empty
    QString left;    // files still to back up, or empty
    HubFormat::Status status;
    QString detail;  // the run's sentence
    bool isEvent = false; // every line the Hub builds comes from a run

    friend bool operator==(const ActivityLine&, const ActivityLine&) = default;

    // The line of one run, with a new id.
    static ActivityLine backup(const BackupRun& run);

    // The lines as text, one per line: "Today, 3:05 PM  ·  [profile  ·  ]detail".
    static QString copyText(const QList<ActivityLine>& lines, bool withProfile,
                            const QDateTime& now, const QTimeZone& zone);
};
