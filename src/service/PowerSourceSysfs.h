// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PowerSource.h"

#include <QString>

// The kernel's list of power supplies (one folder per supply, each with
// small text files such as "type", "online", "scope" and "status"), read
// when the system's power daemon is not there to ask.
namespace PowerSourceSysfs {

// "/sys/class/power_supply".
QString defaultRoot();

// Reads the supplies under `root`. Supplies whose scope is "Device" (the
// batteries of mice, keyboards, phones) are left out. A battery with scope
// "System" or without a scope file is the computer's own. The computer is on
// mains power when a "Mains" or "USB" supply is online; when it has no such
// supply, when its battery is not discharging; without a battery of its own
// (a desktop, or an empty or missing folder) always.
PowerSource::Reading read(const QString& root);

} // namespace PowerSourceSysfs
