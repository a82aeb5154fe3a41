// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// Ctrl-C in the terminal: recorded instead of ending the process, so a
// waiting command ends its wait and stops what it started.
namespace Interrupt {

// The exit status of a command that Ctrl-C ended, as a shell gives it.
inline constexpr int exitStatus = 130;

void install();
bool requested();

} // namespace Interrupt
