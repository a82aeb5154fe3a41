// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "LibrarySummary.h"
#include "PairedPhone.h"
#include "PairingDevice.h"
#include "PreviewPreparation.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Turns the backup service's JSON answers into records. No reader fails
// loudly: a body it cannot use gives nothing, and the caller treats that as
// a missing answer.
namespace HubParse {

// The phones of GET /gallery/devices: an array of objects, else nothing.
// Elements without a usable "id" are skipped.
std::optional<QList<PairedPhone>> phones(const QByteArray& body);

// The runs of GET /gallery/activity: an array of objects, else nothing.
// Elements without a readable "ended_at" are skipped.
std::optional<QList<BackupRun>> activity(const QByteArray& body);

// Damaged copies: an object, missing counts read as 0.
std::optional<DamagedCopies> damaged(const QByteArray& body);

// Preview preparation: an object without "error", with a "remaining" of at
// least 0 and JSON booleans "automatic" and "diskFull"; else nothing.
std::optional<PreviewPreparation> preview(const QByteArray& body);

// Library statistics: an array of objects, one per phone; the sums saturate
// at the 64-bit limits. `pairedDeviceCount` is left at -1.
std::optional<LibrarySummary> stats(const QByteArray& body);

// Phones that used a pairing code: an array of objects that all have usable
// "id", "name" and "key_tag" texts; a single bad element gives nothing.
std::optional<QList<PairingDevice>> pairing(const QByteArray& body);

// Each port's change mark from GET /hub/changes: an object whose
// "libraries" object maps port numbers to texts; entries that are not a port
// and a text are skipped. Else nothing.
std::optional<QHash<int, QString>> changeMarks(const QByteArray& body);

} // namespace HubParse
