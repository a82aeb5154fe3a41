// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "HubClient.h"
#include "HubModel.h"
#include "Loc.h"
#include "NamedTarget.h"
#include "ProfileCommands.h"

using namespace Qt::Literals::StringLiterals;

namespace PhoneRenameCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    // Three words: profile, phone and the new name, so arguments[2] exists once the lookup has
    // succeeded.
    QCoro::Task<Expected<ProfilePhone, int>> finding
        = NamedTarget::phone(arguments, 3, u"phone rename PROFILE PHONE NEW-NAME"_s, u"Couldn't rename {0}"_s,
                              context, output);
    const Expected<ProfilePhone, int> found = co_await finding;
    if (!found.ok())
        co_return found.error();
    // With no target for the profile no rename is tried, renamed stays false and the command ends
    // with 1.
    const std::optional<HubTarget> target = context.hub.row(found.value().profile.id).target;
    // As the window's rename: an empty name gives the phone back the name
    // it reports.
    bool renamed = false;
    if (target) {
        QCoro::Task<bool> renaming = HubClient::renamePhone(found.value().phone.id, arguments[2], *target);
        renamed = co_await renaming;
    }
    // The model is refreshed whether or not the rename worked, before the exit status is chosen.
    context.hub.forceRefresh();
    if (!renamed) {
        // The failure names the phone by its shown name from the lookup, not by the words typed.
        output.err(Loc::tf(u"Couldn't rename {0}"_s, found.value().phone.name));
        co_return 1;
    }
    co_return 0;
}

} // namespace PhoneRenameCommand
