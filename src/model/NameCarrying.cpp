// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "NameCarrying.h"

#include "ProfilePhones.h"

#include <algorithm>

namespace {

constexpr qint64 renameBackOffSeconds = 600;

} // namespace

namespace NameCarrying {

QCoro::Task<NameCarry> carry(PhonesByProfile read, PhonesByProfile shown, NameCarryFailures failedAt, QDateTime now,
                             RenamePhone rename)
{
    NameCarry carry{shown, failedAt};
    // A failure past its back-off holds nothing back any more: forget it, so
    // the phones whose renames failed and that then vanished do not pile up.
    carry.failedAt.removeIf([&](const NameCarryFailures::iterator& entry) {
        return entry.value().secsTo(now) >= renameBackOffSeconds;
    });
    for (const PhoneRename& item : ProfilePhones::namesToCarry(read, shown)) {
        const QString key = item.profile + u'/' + item.phoneId;
        const auto failed = carry.failedAt.constFind(key);
        if (failed != carry.failedAt.cend() && failed->secsTo(now) < renameBackOffSeconds)
            continue;
        if (!co_await rename(item.profile, item.phoneId, item.name)) {
            carry.failedAt.insert(key, now);
            continue;
        }
        carry.failedAt.remove(key);
        QList<PairedPhone>& phones = carry.shown[item.profile];
        const auto phone = std::find_if(phones.begin(), phones.end(),
                                        [&](const PairedPhone& p) { return p.id == item.phoneId; });
        if (phone != phones.end()) {
            phone->name = item.name;
            phone->hasCustomName = true;
        }
    }
    co_return carry;
}

} // namespace NameCarrying
