#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "ConfirmedAction.h"
#include "HubModel.h"
#include "PhoneLookup.h"
#include "ProfileCommands.h"

using namespace Qt::Literals::StringLiterals;

namespace PhoneRemoveCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != 2)
        co_return CommandUsage::refuse(output, u"phone remove PROFILE PHONE"_s);
    QCoro::Task<std::optional<ProfilePhone>> finding
        = findPhone(context, output, arguments[0], arguments[1], u"Couldn't remove {0}"_s);
    const std::optional<ProfilePhone> found = co_await finding;
    if (!found)
        co_return 1;
    // The window's confirmation, accepted at once; the model tells the
    // outcome in its notice.
    HubModel& hub = context.hub;
    hub.confirmRemovePhone(found->phone, found->profile.id);
    const std::optional<ConfirmRequest> request = hub.confirm();
    if (!request)
        co_return 1;
    QCoro::Task<int> removing = acceptAndReport(hub, *request, output);
    co_return co_await removing;
}

} // namespace PhoneRemoveCommand
