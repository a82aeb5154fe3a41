// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "DamagedCopies.h"
#include "HubTarget.h"
#include "LibrarySummary.h"
#include "PairedPhone.h"
#include "PairingDevice.h"
#include "PreviewPreparation.h"
#include "ReadFailure.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The Hub's requests to one profile's backup service. Every operation is a
// coroutine that ends when its request has ended, and never reports an
// error: a refused connection, a time-out, a status outside 200..299 or a
// body the reader cannot use all give the operation's failure result
// (nothing, false, or an unknown LibrarySummary). Requests carry
// "Authorization: Bearer <key>" when the target has a non-empty key. The
// reads of a refresh pass also tell an optional sink why they failed.
//
// All operations share the loopback client's kept connections (LoopbackHttp)
// and run on the main thread.
namespace HubClient {

// GET /gallery/devices, 10 s.
QCoro::Task<std::optional<QList<PairedPhone>>> phones(HubTarget target, ReadFailureSink failed = {});

// GET /gallery/activity?days=30, 10 s.
QCoro::Task<std::optional<QList<BackupRun>>> activity(HubTarget target, ReadFailureSink failed = {});

// GET /gallery/damaged, 10 s.
QCoro::Task<std::optional<DamagedCopies>> damaged(HubTarget target, ReadFailureSink failed = {});

// GET /gallery/preview-status, 10 s.
QCoro::Task<std::optional<PreviewPreparation>> preview(HubTarget target, ReadFailureSink failed = {});

// GET /gallery/devices/pairing, 4 s.
QCoro::Task<std::optional<QList<PairingDevice>>> pairing(HubTarget target);

// GET /gallery/devices/stats, 10 s: the library's size, pairedDeviceCount
// left at -1 for the caller to count from the phone list it reads anyway.
// A failed read gives LibrarySummary{}.
QCoro::Task<LibrarySummary> summary(HubTarget target, ReadFailureSink failed = {});

// PATCH /gallery/devices/<escape(id)> with {"name": name trimmed of white
// space at both ends}, 10 s. True when the service accepted it (2xx).
QCoro::Task<bool> renamePhone(QString id, QString name, HubTarget target);

// DELETE /gallery/devices/<escape(id)>, 10 s. True when accepted (2xx).
QCoro::Task<bool> removePhone(QString id, HubTarget target);

// GET http://127.0.0.1:<port>/health without a key, 3 s: true for any 2xx
// answer, whatever its body.
QCoro::Task<bool> healthy(int port);

// POST /hub/gallery-ticket, 10 s: a one-time ticket that opens the
// library's web gallery in a browser for a minute, so that the key itself
// never goes into an address. Nothing unless the answer's "ticket" is made
// of URL-safe Base64 characters only.
QCoro::Task<std::optional<QString>> galleryTicket(HubTarget target);

// POST /hub/reload on the main port with the main key, 10 s: the service
// serves the libraries file as it is now. True once it has.
QCoro::Task<bool> reloadLibraries(HubTarget target);

// GET /hub/changes on the main port with the main key, 4 s: each served
// port's change mark, which moves whenever that library's answers may have.
// Nothing from a service that does not tell.
QCoro::Task<std::optional<QHash<int, QString>>> changes(HubTarget target);

// The text made safe for one path segment: Unicode letters and digits and
// "-", ".", "_", "~" stay, every other character becomes the percent-encoded
// bytes of its UTF-8 form. A text with a lone surrogate is returned as it is.
QString escape(const QString& text);

} // namespace HubClient
