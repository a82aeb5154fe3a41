// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One phone known to a profile's backup service.
struct PairedPhone {
    QString id;
    QString name;          // the translated "Phone" when the service gives none
    QString reportedName;  // the name the phone reports; `name` when absent
    bool hasCustomName = false; // the user renamed the phone on this computer
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastSeenAt;
    std::optional<QDateTime> lastBackupAt;
    // Photos and videos on this computer: "photo_count", else "media_count",
    // else 0. Always set by the reader.
    std::optional<qint64> mediaCount;
    std::optional<qint64> photoCount; // "photo_count" only
    std::optional<qint64> stillPending; // files the phone still has to send
    std::optional<QDateTime> pendingAt; // when the phone last reported stillPending
    bool backupOverdue = false;
    std::optional<QString> phoneTag;
    std::optional<QDateTime> movedAt;

    friend bool operator==(const PairedPhone&, const PairedPhone&) = default;
};
