// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "CommandProtocol.h"

#include <QString>

#include <functional>
#include <optional>

struct CommandOutput;

// The command line's side of a command run by the running Hub: sends the
// request over the Hub's local socket and passes the answer's lines on as
// they come. Blocking; the command line has nothing else to do meanwhile.
namespace HubConnection {

// The command's exit status; nothing when no Hub answers on `socketPath`.
// Ends with 130 once `output.gone` says the user pressed Ctrl-C (the Hub
// then ends the command), and with 1 when the Hub hangs up early.
std::optional<int> run(const QString& socketPath, const CommandProtocol::Request& request, CommandOutput& output);

} // namespace HubConnection
