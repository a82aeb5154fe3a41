// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfilePhones.h"

#include "Loc.h"
#include "ProfileStatus.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// When a record's phone was last heard of: lastSeenAt, else createdAt, else
// the distant past (no date).
std::optional<QDateTime> seen(const PairedPhone& phone)
{
    // Empty when the record has neither date; such a record never counts as later than another.
    return phone.lastSeenAt ? phone.lastSeenAt : phone.createdAt;
}

bool isLater(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    // A present date beats a missing one, and a missing one never wins; equal dates are not later,
    // which keeps the first on a tie.
    return a && (!b || *a > *b);
}

QString tagOf(const PairedPhone& phone)
{
    return phone.phoneTag.value_or(QString());
}

// Something remembered per tag together with when that record was seen; the
// latest wins, the first found on a tie.
template <typename T>
struct LatestByTag {
    struct Entry {
        T value;
        std::optional<QDateTime> seen;
    };
    QHash<QString, Entry> entries;

    void offer(const QString& tag, const T& value, const std::optional<QDateTime>& when)
    {
        // The first offer for a tag is stored as is; a later offer replaces it only when isLater()
        // says it is strictly later.
        const auto found = entries.find(tag);
        if (found == entries.end())
            entries.insert(tag, Entry{value, when});
        else if (isLater(when, found->seen))
            *found = Entry{value, when};
    }
};

// " and " before the last name, ", " between the others.
QString allNames(const QStringList& names)
{
    if (names.size() == 1)
        return names.first();
    return names.first(names.size() - 1).join(u", "_s) + Loc::t(u" and "_s) + names.last();
}

QString firstNamesAndMore(const QStringList& names, qsizetype k)
{
    return names.first(k).join(u", "_s) + Loc::tf(u" and {0} more"_s, names.size() - k);
}

} // namespace

namespace ProfilePhones {

QList<PairedPhone> inOrderAdded(const QList<PairedPhone>& phones)
{
    QList<PairedPhone> ordered = phones;
    // Dated records come first, in ascending createdAt; undated ones follow, and the stable sort
    // keeps input order among equal dates and among undated records.
    std::stable_sort(ordered.begin(), ordered.end(), [](const PairedPhone& a, const PairedPhone& b) {
        return a.createdAt && (!b.createdAt || *a.createdAt < *b.createdAt);
    });
    return ordered;
}

PhonesByProfile shown(const PhonesByProfile& read, const PhonesByProfile& lastKnown)
{
    PhonesByProfile merged = read;
    // A profile present in `read` keeps exactly what was read; `lastKnown` only fills in profiles
    // missing from it.
    for (auto it = lastKnown.cbegin(); it != lastKnown.cend(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }

    LatestByTag<QString> profileOfTag;
    // Each tag goes to the profile whose record with that tag was seen latest; on a tie, to the
    // first in ascending profile id order.
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        for (const PairedPhone& phone : it.value()) {
            if (!tagOf(phone).isEmpty())
                profileOfTag.offer(tagOf(phone), it.key(), seen(phone));
        }
    }

    for (auto it = merged.begin(); it != merged.end(); ++it) {
        // Tagged records are dropped from every profile except the tag's winner; untagged records
        // always stay.
        it->removeIf([&](const PairedPhone& phone) {
            const QString tag = tagOf(phone);
            return !tag.isEmpty() && profileOfTag.entries.value(tag).value != it.key();
        });
    }
    return merged;
}

QList<PhoneRename> namesToCarry(const PhonesByProfile& read, const PhonesByProfile& shown)
{
    LatestByTag<QString> customName;
    // Custom names come only from `read`, taking the latest-seen one per tag across all profiles.
    for (const QList<PairedPhone>& phones : read) {
        for (const PairedPhone& phone : phones) {
            if (!tagOf(phone).isEmpty() && phone.hasCustomName && !phone.name.trimmed().isEmpty())
                customName.offer(tagOf(phone), phone.name, seen(phone));
        }
    }

    QList<PhoneRename> renames;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        for (const PairedPhone& phone : it.value()) {
            // Untagged and already renamed records are skipped; any other record whose tag has a
            // custom name gets a rename.
            if (phone.hasCustomName || tagOf(phone).isEmpty())
                continue;
            const auto found = customName.entries.constFind(tagOf(phone));
            if (found != customName.entries.cend())
                renames << PhoneRename{it.key(), phone.id, found->value};
        }
    }
    return renames;
}

PhoneListText text(const QList<PairedPhone>& shown, const ProfileStatusResult& status,
                   const QDateTime& now, const QTimeZone& zone)
{
    PhoneListText list;
    std::optional<QDateTime> latest;
    for (const PairedPhone& phone : inOrderAdded(shown)) {
        // Names are taken in the order the phones were added, each kept once by exact text, while
        // the latest backup is sought across all records.
        if (!list.names.contains(phone.name))
            list.names << phone.name;
        if (isLater(phone.lastBackupAt, latest))
            latest = phone.lastBackupAt;
    }
    // The heading counts distinct names, so two records with the same name show "PHONES".
    list.heading = list.names.size() < 2 ? Loc::t(u"PHONES"_s)
                                         : Loc::tf(u"PHONES · {0}"_s, list.names.size());
    if (!list.names.isEmpty() && !status.mentionsLastBackup && latest) {
        const QString note = Loc::tf(u"last backup {0}"_s, ProfileStatus::day(*latest, now, zone));
        list.lineSuffix = u" · "_s + note;
        list.pageLine = note;
        if (!note.isEmpty())
            list.pageLine[0] = note[0].toUpper();
    }
    return list;
}

QString line(const QStringList& names, qreal room, const TextWidth& widthOf)
{
    const qsizetype n = names.size();
    if (n == 0)
        return {};
    // Tries every name first, then fewer and fewer with "and N more", keeping the first wording
    // that fits `room`.
    for (qsizetype k = n; k >= 1; --k) {
        const QString said = k == n ? allNames(names) : firstNamesAndMore(names, k);
        if (widthOf(said) <= room)
            return said;
    }
    if (n == 1)
        return names.first();

    const QString ellipsis = u"…"_s;
    const QString more = Loc::tf(u" and {0} more"_s, n - 1);
    QString name = names.first();
    // Cut whole characters, never half of a surrogate pair.
    const auto lastCharSize = [&] {
        return name.size() >= 2 && name.back().isLowSurrogate() && name[name.size() - 2].isHighSurrogate() ? 2 : 1;
    };
    // Otherwise the first name is shortened one character at a time until the line fits or one
    // character is left.
    while (name.size() > lastCharSize() && widthOf(name + ellipsis + more) > room)
        name.chop(lastCharSize());
    // Trimming drops a space left at the cut, so "Ana Smith" cut to "Ana " gives "Ana… and 2
    // more".
    return name.trimmed() + ellipsis + more;
}

} // namespace ProfilePhones
