// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QList>

#include <chrono>

// The supervisor's periods and limits. Tests pass small values so that the
// same restart and kill logic runs in milliseconds.
struct Timing {
    using ms = std::chrono::milliseconds;

    // Period of the health poll.
    ms healthPollInterval{2000};
    // Longest silence of one health request before it counts as no answer.
    ms healthTimeout{5000};
    // Delay of the forced kill after stop().
    ms stopGrace{5000};
    // Longest wait of shutdown() before the forced kill.
    ms shutdownGrace{3000};
    // Delay before the 1st, 2nd, ... automatic restart; its length is the
    // number of restarts allowed in one unstable stretch.
    QList<ms> restartDelays{ms{2000}, ms{5000}, ms{15000}, ms{15000}, ms{15000}};
    // Uptime after which the restart count starts again from zero.
    ms stableUptime{600000};
};
