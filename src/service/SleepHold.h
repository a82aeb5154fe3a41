// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// A hold that keeps the computer from going to sleep on its own. KeepAwake
// decides when it is wanted; an implementation talks to the system.
class SleepHold {
public:
    virtual ~SleepHold() = default;

    // Takes the hold (on) or lets go of it (off). Taking may finish later;
    // asking to take while held or while taking does nothing. Letting go is
    // immediate and also cancels a take that has not finished: whatever it
    // is granted later is given back at once.
    virtual void set(bool on) = 0;

    virtual bool isHeld() const = 0;

protected:
    SleepHold() = default;
    SleepHold(const SleepHold&) = delete;
    SleepHold& operator=(const SleepHold&) = delete;
};
