// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

struct CommandContext;
struct CommandOutput;

// The profile and phone commands. Each takes the words after its name, and
// returns the exit status: 0 done, 1 refused (the reason on standard error,
// in the words the windows use), 2 a wrong command line.
namespace ProfileListCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
namespace ProfileAddCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
namespace ProfileRenameCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
namespace ProfileRemoveCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
namespace PhoneRenameCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
namespace PhoneRemoveCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
