// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

struct CommandOutput;

// The command line's syntax, which is not translated: command words and
// placeholders.
namespace CommandUsage {

// Every command, one a line, for --help.
QStringList lines();

// Writes "usage: pelorin-hub <syntax>" on standard error; returns 2, the
// exit status of a wrong command line.
int refuse(CommandOutput& output, const QString& syntax);

} // namespace CommandUsage
