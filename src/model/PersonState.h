// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "HubTarget.h"
#include "LibrarySummary.h"
#include "PairedPhone.h"
#include "PreviewPreparation.h"
#include "Profile.h"
#include "ReadFailure.h"

#include <QList>

#include <optional>

// What one refresh pass read about one profile. Each read that failed is
// missing (or the unknown summary); the others still count.
struct PersonState {
    Profile person;
    // Where the profile's service answers; none when no access key was read.
    std::optional<HubTarget> target;
    LibrarySummary summary;
    std::optional<QList<PairedPhone>> phones;
    std::optional<QList<BackupRun>> backups;
    std::optional<DamagedCopies> damaged;
    std::optional<PreviewPreparation> preview;
    // Free and total bytes of the folder's volume, both or neither.
    std::optional<qint64> free;
    std::optional<qint64> total;
    // Why reads failed, in the order they failed; none when all went through.
    QList<ReadFailure> failures;
};
