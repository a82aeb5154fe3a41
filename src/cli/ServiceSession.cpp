// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServiceSession.h"

#include "CommandContext.h"
#include "HubModel.h"
#include "ServerController.h"

#include <QCoro/QCoroSignal>

namespace ServiceSession {

QCoro::Task<bool> running(CommandContext& context)
{
    ServerController& server = context.server;
    if (context.ownsService && !server.state().isStartingOrRunning()) {
        server.startAfresh();
    }
    const auto deadline = std::chrono::steady_clock::now() + startWait;
    while (server.state().kind() == ServerState::Kind::starting) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        co_await qCoro(&server, &ServerController::stateChanged, left);
    }
    co_return server.state().kind() == ServerState::Kind::running;
}

QCoro::Task<> freshPass(CommandContext& context)
{
    HubModel& hub = context.hub;
    // A pass already under way may have read before the caller's change:
    // let it end, then read again.
    if (hub.isRefreshing())
        co_await qCoro(&hub, &HubModel::passFinished, passWait);
    hub.forceRefresh();
    if (hub.isRefreshing())
        co_await qCoro(&hub, &HubModel::passFinished, passWait);
}

} // namespace ServiceSession
