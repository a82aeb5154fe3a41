#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "HubClient.h"
#include "HubModel.h"
#include "Loc.h"
#include "PhoneLookup.h"
#include "ProfileCommands.h"

using namespace Qt::Literals::StringLiterals;

namespace PhoneRenameCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != 3)
        co_return CommandUsage::refuse(output, u"phone rename PROFILE PHONE NEW-NAME"_s);
    QCoro::Task<std::optional<ProfilePhone>> finding
        = findPhone(context, output, arguments[0], arguments[1], u"Couldn't rename {0}"_s);
    const std::optional<ProfilePhone> found = co_await finding;
    if (!found)
        co_return 1;
    const std::optional<HubTarget> target = context.hub.row(found->profile.id).target;
    // As the window's rename: an empty name gives the phone back the name
    // it reports.
    bool renamed = false;
    if (target) {
        QCoro::Task<bool> renaming = HubClient::renamePhone(found->phone.id, arguments[2], *target);
        renamed = co_await renaming;
    }
    context.hub.forceRefresh();
    if (!renamed) {
        output.err(Loc::tf(u"Couldn't rename {0}"_s, found->phone.name));
        co_return 1;
    }
    co_return 0;
}

} // namespace PhoneRenameCommand
