// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// How a profile's state pill is drawn.
enum class StateKind {
    plain, // nothing under way, or nothing to tell
    go,    // phones are backing up: photos still to go
    ok,    // every phone is backed up
};
