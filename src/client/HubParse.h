#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "LibrarySummary.h"
#include "PairedPhone.h"
#include "PairingDevice.h"
#include "PreviewPreparation.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Turns the backup service's JSON answers into records. No reader fails
// loudly: a body it cannot use gives nothing, and the caller treats that as
// a missing answer.
namespace HubParse {

// A JSON number with its fraction cut off toward zero (2.9 gives 2, -2.9
// gives -2), or a JSON string that is exactly a decimal integer with an
// optional sign ("+12", "-3"; no spaces, no fraction). Anything else, and any
// value outside the 64-bit range (number or string), gives nothing.
std::optional<qint64> integer(const QJsonValue& value);

// A JSON string that is not blank once spaces and tabs are trimmed from both
// ends, returned as received (untrimmed); anything else gives nothing.
std::optional<QString> string(const QJsonValue& value);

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

} // namespace HubParse
