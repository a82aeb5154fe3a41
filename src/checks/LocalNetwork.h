// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "LocalNetworkState.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>

#include <chrono>

// Whether phones on the local network can be seen from here. Linux has no
// permission for this; what can stop it is a missing or failing Avahi
// daemon, so the check is a short browse for the Hub's own service type.
namespace LocalNetwork {

// Browses "_pelorin._tcp" through Avahi on `bus` for `time`, then ends the
// browse: allowed when it got going, else checking (no Avahi, a failure, or
// no word in time). Never off. Main thread.
QCoro::Task<LocalNetworkState> read(std::chrono::milliseconds time, QDBusConnection bus = QDBusConnection::systemBus());

// Does nothing: there is no Local Network setting on Linux, and the state
// that would call for it (off) never comes up.
void openSettings();

} // namespace LocalNetwork
