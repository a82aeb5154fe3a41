// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "NameCarry.h"
#include "PhonesByProfile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>

// Sends the renames that carry a phone's custom name to its other records.
namespace NameCarrying {

// Renames one phone record on one profile's service: whether it was accepted.
using RenamePhone = std::function<QCoro::Task<bool>(QString profile, QString phoneId, QString name)>;

// Sends the renames of ProfilePhones::namesToCarry() one after the other
// through `rename`, skipping those that failed less than 600 seconds before
// `now`, and returns `shown` with the accepted names applied and the updated
// back-off record. The caller keeps `failedAt` between passes.
QCoro::Task<NameCarry> carry(PhonesByProfile read, PhonesByProfile shown, NameCarryFailures failedAt, QDateTime now,
                             RenamePhone rename);

} // namespace NameCarrying
