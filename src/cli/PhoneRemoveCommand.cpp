// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "ConfirmedAction.h"
#include "HubModel.h"
#include "NamedTarget.h"
#include "ProfileCommands.h"

using namespace Qt::Literals::StringLiterals;

namespace PhoneRemoveCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    QCoro::Task<Expected<ProfilePhone, int>> finding
        = NamedTarget::phone(arguments, 2, u"phone remove PROFILE PHONE"_s, u"Couldn't remove {0}"_s, context, output);
    const Expected<ProfilePhone, int> found = co_await finding;
    if (!found.ok())
        co_return found.error();
    // The window's confirmation, accepted at once; the model tells the
    // outcome in its notice.
    HubModel& hub = context.hub;
    hub.confirmRemovePhone(found.value().phone, found.value().profile.id);
    const std::optional<ConfirmRequest> request = hub.confirm();
    if (!request)
        co_return 1;
    QCoro::Task<int> removing = acceptAndReport(hub, *request, output);
    co_return co_await removing;
}

} // namespace PhoneRemoveCommand
