// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

struct CommandContext;
struct CommandOutput;

// `pair [PROFILE]`: the profile's pairing code in the terminal with the
// details for typing it in, then a wait for the phone, as the add-phone
// sheet does. Ends with 0 when a phone connects, 130 when whoever asked
// went away (Ctrl-C), 1 when the code cannot be made.
namespace PairCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
