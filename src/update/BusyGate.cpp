// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "BusyGate.h"

#include "ConfigStore.h"
#include "HubBusy.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

namespace {

// The gate is a QPointer so the loop can tell when the gate is gone; each pass asks the service
// once and either runs the action or sleeps for pause.
QCoro::Task<> waitForQuiet(QPointer<BusyGate> gate, ConfigStore* config, std::chrono::milliseconds pause,
                           std::function<void()> action)
{
    while (gate) {
        const std::optional<bool> busy = co_await HubBusy::isBackingUp(config->port());
        // The gate can be destroyed during the request; then the action is dropped and never runs.
        if (!gate)
            co_return;
        // Only a clear true holds the action back; false and no answer both run it.
        if (busy != true) {
            action();
            co_return;
        }
        Q_EMIT gate->heldBack();
        co_await QCoro::sleepFor(pause);
    }
}

} // namespace

BusyGate::BusyGate(ConfigStore& config, std::chrono::milliseconds pause, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_pause(pause)
{
}

// The counter goes up now and down just before the action runs; the call returns without waiting
// for the service.
void BusyGate::whenNoPhoneIsBackingUp(std::function<void()> action)
{
    ++m_waiting;
    waitForQuiet(this, &m_config, m_pause, [this, action = std::move(action)] {
        --m_waiting;
        action();
    });
}
