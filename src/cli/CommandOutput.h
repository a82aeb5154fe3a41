// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <functional>

// Where a command writes: the lines for standard output and standard error,
// and whether whoever asked is still there (Ctrl-C in the terminal, or a
// client that hung up on the running Hub). A long command such as a wait for
// a phone ends once `gone` says so.
struct CommandOutput {
    std::function<void(const QString& line)> out;
    std::function<void(const QString& line)> err;
    std::function<bool()> gone = [] { return false; };
    // The lines end up on a terminal that shows colours.
    bool colour = false;
};
