#pragma once

// How a profile's state pill is drawn.
enum class StateKind {
    plain, // nothing under way, or nothing to tell
    go,    // phones are backing up: photos still to go
    ok,    // every phone is backed up
};
