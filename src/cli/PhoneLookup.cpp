// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PhoneLookup.h"

#include "CommandContext.h"
#include "CommandOutput.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileLookup.h"
#include "ServiceSession.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Two passes over the list, so an exact id match anywhere beats a name match earlier in the list;
// among equal names the first phone in list order wins.
std::optional<PairedPhone> matching(const QList<PairedPhone>& phones, const QString& wanted)
{
    for (const PairedPhone& phone : phones) {
        if (phone.id == wanted)
            return phone;
    }
    for (const PairedPhone& phone : phones) {
        // Both sides are trimmed at each comparison, so " pixel " matches a phone shown as "Pixel"
        // or one reporting "PIXEL ".
        if (phone.name.trimmed().compare(wanted.trimmed(), Qt::CaseInsensitive) == 0
            || phone.reportedName.trimmed().compare(wanted.trimmed(), Qt::CaseInsensitive) == 0)
            return phone;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<ProfilePhone>> findPhone(CommandContext& context, CommandOutput& output,
                                                   QString profileName, QString phoneName, QString refusal)
{
    const std::optional<Profile> profile = knownProfile(context, output, profileName);
    if (!profile)
        co_return std::nullopt;
    // The service is read afresh only when it answers; otherwise the phone is matched against the
    // rows the model already holds.
    QCoro::Task<bool> starting = ServiceSession::running(context);
    if (co_await starting) {
        QCoro::Task<> reading = ServiceSession::freshPass(context);
        co_await reading;
    }
    // Only the named profile's phones are searched, so a phone of another profile with the same
    // name is never taken.
    const std::optional<PairedPhone> phone = matching(context.hub.row(profile->id).phones, phoneName);
    if (!phone) {
        // {0} is the name as typed, since no phone matched it.
        output.err(Loc::tf(refusal, phoneName));
        co_return std::nullopt;
    }
    co_return ProfilePhone{*profile, *phone};
}
