// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ReadFailureLog.h"

#include "HubLog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

unsigned bit(ReadFailure::Kind kind)
{
    // The kind's value picks the bit: a kind with value 2 gives the mask 0b100.
    return 1u << unsigned(kind);
}

QString reason(const ReadFailure& failure)
{
    switch (failure.kind) {
    case ReadFailure::Kind::noKey:
        return u"the folder's access key could not be read"_s;
    case ReadFailure::Kind::unreachable:
        return u"the service did not answer "_s + failure.path + u" ("_s + failure.detail + u")"_s;
    case ReadFailure::Kind::refused:
        return u"the service refused the folder's key for "_s + failure.path + u" ("_s + failure.detail + u")"_s;
    case ReadFailure::Kind::status:
        return u"the service answered "_s + failure.path + u" with "_s + failure.detail;
    case ReadFailure::Kind::unreadable:
        return u"the service's answer to "_s + failure.path + u" could not be read"_s;
    }
    // Reached only for a value outside the enumerators; the reason is then empty.
    return {};
}

QString library(const Profile& profile)
{
    return u"[Hub] "_s + profile.name + u"'s library (port "_s + QString::number(profile.port) + u")"_s;
}

} // namespace

void ReadFailureLog::note(const Profile& profile, const QList<ReadFailure>& failures)
{
    if (failures.isEmpty()) {
        // A profile is said to be read again only if a failure was told for it; a profile that
        // never failed stays silent.
        if (m_told.remove(profile.id))
            qCInfo(hubLog).noquote() << library(profile) + u" is read again"_s;
        return;
    }
    // Creates a zero mask on the profile's first failure since its last clean pass.
    unsigned& told = m_told[profile.id];
    for (const ReadFailure& failure : failures) {
        // A kind already told for this profile is skipped, even when its path or detail differs.
        if (told & bit(failure.kind))
            continue;
        told |= bit(failure.kind);
        qCWarning(hubLog).noquote() << library(profile) + u" could not be read: "_s + reason(failure)
                                           + u"; said once until it is read again"_s;
    }
}

void ReadFailureLog::keepOnly(const QSet<QString>& ids)
{
    // A profile that leaves the list loses its mask, so if it is added back later, every kind is
    // told again.
    m_told.removeIf([&ids](const auto& entry) { return !ids.contains(entry.key()); });
}
