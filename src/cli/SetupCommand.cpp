// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupCommand.h"

#include "CommandContext.h"
#include "CommandOutput.h"
#include "CommandUsage.h"
#include "ConfigStore.h"
#include "HubModel.h"
#include "ProfileCommands.h"
#include "ProfileLookup.h"
#include "ServerController.h"
#include "ServiceSession.h"

using namespace Qt::Literals::StringLiterals;

namespace SetupCommand {

QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output)
{
    if (arguments.size() != 2)
        co_return CommandUsage::refuse(output, u"setup [NAME FOLDER]"_s);
    QCoro::Task<int> adding = ProfileAddCommand::run(arguments, context, output);
    const int status = co_await adding;
    if (status != 0)
        co_return status;
    context.config.setSetupCompleted(true);
    context.config.save();
    // Set up now: the service runs from here on, also in a Hub that was
    // waiting for its setup.
    ServerController& server = context.server;
    if (!server.state().isStartingOrRunning()) {
        server.startAfresh();
    }
    if (!context.ownsService)
        context.hub.startTicking();
    QCoro::Task<bool> starting = ServiceSession::running(context);
    co_await starting;
    co_return 0;
}

} // namespace SetupCommand
