#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "ConfirmedAction.h"
#include "ConfigStore.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileCommands.h"
#include "ProfileLookup.h"

using namespace Qt::Literals::StringLiterals;

namespace ProfileRemoveCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != 1)
        co_return CommandUsage::refuse(output, u"profile remove PROFILE"_s);
    const std::optional<Profile> profile = findProfile(context.config.people(), arguments[0]);
    if (!profile) {
        output.err(Loc::t(u"That profile isn't set up."_s));
        co_return 1;
    }
    // The window's confirmation, accepted at once: the model refuses to
    // remove the last profile, removes, and tells the outcome in its notice.
    HubModel& hub = context.hub;
    hub.confirmRemove(profile->id);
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
