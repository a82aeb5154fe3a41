// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileCommands.h"
#include "NamedTarget.h"
#include "ProfilesStore.h"

using namespace Qt::Literals::StringLiterals;

namespace ProfileRenameCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    // Two words: the profile and its new name, so arguments[1] exists once the lookup has
    // succeeded.
    const Expected<Profile, int> profile
        = NamedTarget::profile(arguments, 2, u"profile rename PROFILE NEW-NAME"_s, context, output);
    if (!profile.ok())
        co_return profile.error();
    // The store returns an error on failure and nothing on success; on failure a fixed line and
    // then the store's own description go to standard error.
    if (const std::optional<StoreError> error = context.store.rename(profile.value().id, arguments[1])) {
        output.err(Loc::t(u"Couldn't rename the profile."_s));
        output.err(error->description);
        co_return 1;
    }
    // The model is refreshed only after a rename that succeeded.
    context.hub.forceRefresh();
    co_return 0;
}

} // namespace ProfileRenameCommand
