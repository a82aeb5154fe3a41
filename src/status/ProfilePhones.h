// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PairedPhone.h"
#include "PhoneListText.h"
#include "PhoneRename.h"
#include "PhonesByProfile.h"
#include "ProfileStatusResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>

// Which phones each profile shows, how names the user gave a phone follow
// it to its other records, and how a phone list is worded. A phone keeps its
// `phoneTag` when it is paired again, possibly to another profile, so the
// tag ties its records together.
namespace ProfilePhones {

// The phones in the order they were first paired (no createdAt last; ties
// keep their order).
QList<PairedPhone> inOrderAdded(const QList<PairedPhone>& phones);

// The phones each profile shows: this pass's reads, the last known lists of
// profiles whose read failed, and of the records sharing a tag only those of
// the profile where the tag was seen last.
PhonesByProfile shown(const PhonesByProfile& read, const PhonesByProfile& lastKnown);

// The renames that give shown records without a custom name the custom name
// of another record of the same phone (the most recently seen one).
QList<PhoneRename> namesToCarry(const PhonesByProfile& read, const PhonesByProfile& shown);

// The names, heading and last-backup note of one profile's shown phones.
PhoneListText text(const QList<PairedPhone>& shown, const ProfileStatusResult& status,
                   const QDateTime& now, const QTimeZone& zone);

// The names as one line that fits `room` as measured by `widthOf`: "Ana,
// Ben and Carla", "Ana, Ben and 2 more", or the first name cut short,
// "Alexand… and 3 more". A single name that doesn't fit is returned whole.
using TextWidth = std::function<qreal(const QString&)>;
QString line(const QStringList& names, qreal room, const TextWidth& widthOf);

} // namespace ProfilePhones
