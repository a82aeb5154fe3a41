// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "ConfirmedAction.h"
#include "ConfigStore.h"
#include "HubModel.h"
#include "NamedTarget.h"
#include "ProfileCommands.h"

using namespace Qt::Literals::StringLiterals;

namespace ProfileRemoveCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    const Expected<Profile, int> profile
        = NamedTarget::profile(arguments, 1, u"profile remove PROFILE"_s, context, output);
    if (!profile.ok())
        co_return profile.error();
    // The window's confirmation, accepted at once: the model refuses to
    // remove the last profile, removes, and tells the outcome in its notice.
    HubModel& hub = context.hub;
    hub.confirmRemove(profile.value().id);
    const std::optional<ConfirmRequest> request = hub.confirm();
    if (!request)
        co_return 1;
    if (context.config.people().size() == 1) {
        hub.setConfirm(std::nullopt);
        output.err(request->title);
        output.err(request->message);
        co_return 1;
    }
    QCoro::Task<int> removing = acceptAndReport(hub, *request, output);
    co_return co_await removing;
}

} // namespace ProfileRemoveCommand
