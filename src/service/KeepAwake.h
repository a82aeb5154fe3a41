// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>

#include <optional>

class ConfigStore;
class PowerSource;
class SleepHold;

// Keeps the computer awake while phones can back up to it: the sleep hold is
// wanted exactly when the keep-awake setting is on, the computer is on mains
// power and the backup service is starting or running. The rule is applied
// when the service's state changes, when the power source changes and when
// the setting really changes. Lives on the main thread beside the service
// supervisor, which reports its state through setServiceActive().
class KeepAwake : public QObject {
    Q_OBJECT

public:
    // `config`, `power` and `hold` must outlive this object. Nothing is held
    // until the service is reported active.
    KeepAwake(ConfigStore& config, PowerSource& power, SleepHold& hold, QObject* parent = nullptr);

    // Applies the rule now, with `enabled` as the setting's value, or the
    // configuration's when absent.
    void updateSleepHold(std::optional<bool> enabled = std::nullopt);

    bool isServiceActive() const { return m_serviceActive; }

public Q_SLOTS:
    // To be called at every change of the supervisor's state, with whether
    // the new state is starting or running. Each call applies the rule, so a
    // hold the system refused is asked for again.
    void setServiceActive(bool active);

private:
    void settingChanged();

    ConfigStore& m_config;
    PowerSource& m_power;
    SleepHold& m_hold;
    bool m_serviceActive = false;
    // The setting's last value seen; equal values that follow are ignored.
    bool m_setting;
};
