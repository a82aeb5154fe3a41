// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "PairedPhone.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// What one refresh pass learned about one profile.
struct ProfileStatusInput {
    QString name;
    QString folder;
    bool online = false;    // the backup service is running
    bool available = false; // the profile's service answered this pass
    std::optional<QList<PairedPhone>> phones;     // the phones the profile shows
    std::optional<QList<PairedPhone>> everPaired; // the service's full phone list
    std::optional<QList<BackupRun>> runs;
    std::optional<qint64> driveFreeBytes;
    std::optional<qint64> driveTotalBytes;
    std::optional<DamagedCopies> damaged;
    QDateTime now;
    // Whose calendar the day texts follow.
    QTimeZone zone = QTimeZone::systemTimeZone();
};
