// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

struct CommandContext;

// The backup service and the model as a command needs them.
namespace ServiceSession {

// How long a command waits for the service to come up, and for one pass.
inline constexpr std::chrono::seconds startWait{30};
inline constexpr std::chrono::seconds passWait{20};

// True once the service answers. When the command line owns the service it
// starts it first (with a fresh crash count); the running Hub's service is
// left as the Hub keeps it, and a service that is not starting is not waited
// for.
QCoro::Task<bool> running(CommandContext& context);

// Reads every profile's service once (a forced pass of the model) and
// returns when it has been applied; at once when no pass can start.
QCoro::Task<> freshPass(CommandContext& context);

} // namespace ServiceSession
