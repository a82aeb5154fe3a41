#pragma once

#include <QList>

#include <chrono>

// The supervisor's timing, in seconds. Tests pass small values so that the
// same restart and kill logic runs in milliseconds.
struct Timing {
    // Period of the health poll.
    double healthPollInterval = 2.0;
    // Longest silence of one health request before it counts as no answer.
    double healthTimeout = 5.0;
    // Delay of the forced kill after stop().
    double stopGrace = 5.0;
    // Longest wait of shutdown() before the forced kill.
    double shutdownGrace = 3.0;
    // Delay before the 1st, 2nd, ... automatic restart; its length is the
    // number of restarts allowed in one unstable stretch.
    QList<double> restartDelays{2.0, 5.0, 15.0, 15.0, 15.0};
    // Uptime after which the restart count starts again from zero.
    double stableUptime = 600.0;

    // `seconds` as a duration for timers, rounded to whole milliseconds.
    static std::chrono::milliseconds ms(double seconds)
    {
        return std::chrono::milliseconds(qRound64(seconds * 1000.0));
    }
};
