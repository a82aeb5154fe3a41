// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

struct CommandContext;
struct CommandOutput;

// `status [--json]`: what the hub window shows, after one fresh read of
// every profile's service.
namespace StatusCommand {
QCoro::Task<int> run(QStringList arguments, CommandContext& context, CommandOutput& output);
}
