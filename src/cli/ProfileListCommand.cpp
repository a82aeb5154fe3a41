// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandContext.h"
#include "CommandOutput.h"
#include "ConfigStore.h"
#include "ProfileCommands.h"

namespace ProfileListCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    Q_UNUSED(arguments)
    // One profile a line: name, folder and port, tab-separated for scripts.
    for (const Profile& profile : context.config.people())
        output.out(profile.name + u'\t' + profile.folder + u'\t' + QString::number(profile.port));
    co_return 0;
}

} // namespace ProfileListCommand
