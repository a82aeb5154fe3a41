// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QJsonObject>

struct CommandContext;

// The status as `status --json` prints it: a snapshot of what the hub window
// shows, with the window's own texts in the current language next to the
// plain values a script reads. The shape is documented in the README and
// only ever grows:
//
//   { "version": 1, "language": "en"|"es",
//     "service": { "state": "stopped"|"starting"|"running"|"failed",
//                  "word": …, "headline": …, "message": … },
//     "storage": { "full": bool, "low": bool, "warning": text or "" },
//     "notices": [ text, … ],
//     "profiles": [ { "id", "name", "folder", "port", "state", "stateKind",
//                     "unavailable", "lastBackup", "count", "size", "free",
//                     "problems": [ { "key", "title", "description",
//                                     "since": ISO date or null, "sinceText" } ],
//                     "phones": [ { "id", "name", "reportedName",
//                                   "lastBackupAt", "lastSeenAt", "backup" } ],
//                     "activity": [ { "at", "when", "phone", "status",
//                                     "text" } ] } ] }
namespace StatusReport {

// At most this many activity lines per profile, newest first.
inline constexpr int activityLines = 5;

QJsonObject build(const CommandContext& context, const QDateTime& now);

} // namespace StatusReport
