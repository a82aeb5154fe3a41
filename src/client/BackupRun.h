// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One entry of a profile's activity: a backup run or another event of a phone.
struct BackupRun {
    QString kind;      // "run" for a backup run; may be empty
    QString phoneName; // "a phone" when the service gives none
    QDateTime startedAt;
    QDateTime endedAt;
    // For a run: the photos and videos it added; for other kinds: the
    // counts the event reports.
    qint64 photos = 0;
    qint64 videos = 0;
    QString trigger;
    qint64 added = 0;       // files added, photos and videos together
    qint64 addedVideos = 0;
    qint64 failed = 0;
    qint64 dailyLimit = 0;  // 0 when the phone has no daily limit
    qint64 addedToday = 0;
    qint64 stillPending = 0;
    QString outcome;
    QString detail;
    // Which profile the run belongs to; left empty by the reader and set by
    // the hub model.
    std::optional<QString> profileId;
    QString profileName;

    friend bool operator==(const BackupRun&, const BackupRun&) = default;
};
