// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PowerSource.h"

PowerSource::PowerSource(QObject* parent)
    : QObject(parent)
{
}

void PowerSource::publish(const Reading& reading)
{
    // The old reading is kept so each field is compared on its own. Both signals fire after
    // m_reading holds the new values.
    const Reading old = m_reading;
    m_reading = reading;
    if (reading.onPower != old.onPower)
        Q_EMIT onPowerChanged();
    if (reading.hasBattery != old.hasBattery)
        Q_EMIT hasBatteryChanged();
}
