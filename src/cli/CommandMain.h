// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// `pelorin-hub <command> …`: the Hub's command line, for a computer without
// a desktop. One writer at a time: when a Hub runs for this user the
// command goes through it; otherwise the command line takes the instance
// lock for as long as it runs and works on the files (and the backup
// service) itself.
namespace CommandMain {

// The first argument asks for the command line rather than the Hub.
bool wanted(const QString& firstArgument);

// Runs the command line; the process's exit status.
int run(int argc, char* argv[]);

} // namespace CommandMain
