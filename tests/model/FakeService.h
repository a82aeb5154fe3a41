// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// The backup service as the model's rule tests need it: a state the test
// sets, announced as the supervisor announces it, and a count of the fresh
// starts asked for.

#include "ServiceControl.h"

class FakeService : public ServiceControl {
public:
    ServerState state() const override { return m_state; }
    void start() override { run(); }
    void stop() override { set(ServerState::stopped()); }
    void restart() override { run(); }
    // A fresh start takes the service through starting to running at once.
    void startAfresh() override
    {
        ++freshStarts;
        run();
    }
    bool storageFull() const override { return false; }
    bool storageLow() const override { return false; }

    void set(const ServerState& state)
    {
        if (state == m_state)
            return;
        m_state = state;
        Q_EMIT stateChanged(m_state);
    }
    void run()
    {
        set(ServerState::starting());
        set(ServerState::running());
    }

    int freshStarts = 0;

private:
    ServerState m_state = ServerState::stopped();
};
