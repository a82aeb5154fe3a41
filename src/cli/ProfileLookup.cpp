// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileLookup.h"

#include "CommandContext.h"
#include "CommandOutput.h"
#include "ConfigStore.h"
#include "Loc.h"

using namespace Qt::Literals::StringLiterals;

// The id pass compares the words exactly and untrimmed over the whole list before any name is
// tried; among equal names the first profile in list order wins.
std::optional<Profile> findProfile(const QList<Profile>& people, const QString& nameOrId)
{
    for (const Profile& profile : people) {
        if (profile.id == nameOrId)
            return profile;
    }
    // Both sides are trimmed for names, so "  home " matches a profile named "Home".
    const QString wanted = nameOrId.trimmed();
    for (const Profile& profile : people) {
        if (profile.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return profile;
    }
    return std::nullopt;
}

std::optional<Profile> knownProfile(CommandContext& context, CommandOutput& output, const QString& nameOrId)
{
    // The configured profiles are read anew on each call.
    std::optional<Profile> profile = findProfile(context.config.people(), nameOrId);
    if (!profile)
        output.err(Loc::t(u"That profile isn't set up."_s));
    return profile;
}
