// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

struct CommandContext;
struct CommandOutput;

// `setup NAME FOLDER`: the first run without a desktop. Makes the profile as
// `profile add` does, marks the setup complete and starts the backup
// service. The terminal questions of a bare `setup` (SetupQuestions) end
// here, and `pair` follows.
namespace SetupCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
