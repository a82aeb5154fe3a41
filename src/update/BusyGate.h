// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class ConfigStore;

// Holds an action back while a phone is backing up: asks the backup service
// on the configuration's port and, while it says a backup is running, asks
// again after `pause`. Any other answer, and no answer at all, lets the
// action run at once. Each call waits on its own; a wait never blocks the
// event loop. Main thread.
class BusyGate : public QObject {
    Q_OBJECT
public:
    explicit BusyGate(ConfigStore& config, std::chrono::milliseconds pause = std::chrono::seconds(30),
                      QObject* parent = nullptr);

    // Runs `action` once, when no phone is backing up. Dropped with the gate.
    void whenNoPhoneIsBackingUp(std::function<void()> action);

    // How many actions are waiting now.
    int waiting() const { return m_waiting; }

Q_SIGNALS:
    // The service said a phone is backing up, so an action waits `pause`.
    void heldBack();

private:
    ConfigStore& m_config;
    std::chrono::milliseconds m_pause;
    int m_waiting = 0;
};
