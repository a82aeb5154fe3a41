#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "ConfigStore.h"
#include "HubModel.h"
#include "Loc.h"
#include "ProfileCommands.h"
#include "ProfileLookup.h"
#include "ProfilesStore.h"

using namespace Qt::Literals::StringLiterals;

namespace ProfileRenameCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != 2)
        co_return CommandUsage::refuse(output, u"profile rename PROFILE NEW-NAME"_s);
    const std::optional<Profile> profile = findProfile(context.config.people(), arguments[0]);
    if (!profile) {
        output.err(Loc::t(u"That profile isn't set up."_s));
        co_return 1;
    }
    if (const std::optional<StoreError> error = context.store.rename(profile->id, arguments[1])) {
        output.err(Loc::t(u"Couldn't rename the profile."_s));
        output.err(error->description);
        co_return 1;
    }
    context.hub.forceRefresh();
    co_return 0;
}

} // namespace ProfileRenameCommand
