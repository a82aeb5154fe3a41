// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

struct CommandContext;
struct CommandOutput;

// Runs one command of the command line on a context: in the running Hub for
// a request that came over its socket, or in the command line's own
// process when no Hub runs.
namespace CommandRunner {

// `status`, `setup`, `pair`, `profile` and `phone`.
bool isCommand(const QString& word);

// `arguments` start with the command's word. The exit status.
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);

} // namespace CommandRunner
