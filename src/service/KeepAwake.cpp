// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "KeepAwake.h"

#include "ConfigStore.h"
#include "PowerSource.h"
#include "SleepHold.h"

KeepAwake::KeepAwake(ConfigStore& config, PowerSource& power, SleepHold& hold, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_power(power)
    , m_hold(hold)
    , m_setting(config.keepAwakeWhenPluggedIn())
{
    // A power change carries no setting, so updateSleepHold() reads the configuration's current
    // value.
    connect(&m_power, &PowerSource::onPowerChanged, this, [this] { updateSleepHold(); });
    connect(&m_config, &ConfigStore::keepAwakeWhenPluggedInChanged, this, &KeepAwake::settingChanged);
}

void KeepAwake::updateSleepHold(std::optional<bool> enabled)
{
    // A value passed in by settingChanged() wins over the stored one. Example: setting on, on
    // mains, service not active gives false, so the hold is released.
    const bool wanted = enabled.value_or(m_config.keepAwakeWhenPluggedIn()) && m_power.isOnPower() && m_serviceActive;
    m_hold.set(wanted);
}

void KeepAwake::setServiceActive(bool active)
{
    m_serviceActive = active;
    updateSleepHold();
}

void KeepAwake::settingChanged()
{
    const bool setting = m_config.keepAwakeWhenPluggedIn();
    // Notifications that repeat the last value are dropped, so the hold is not set again for
    // nothing.
    if (setting == m_setting)
        return;
    m_setting = setting;
    updateSleepHold(setting);
}
