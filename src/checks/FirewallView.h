// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>

// What the firewall means for phones that want to reach the backup service.
enum class FirewallView {
    checking,   // no answer yet: shown while a check runs; a check never returns it
    off,        // the firewall is off
    on,         // the firewall is on and lets the service in
    willAsk,    // the firewall is on and what it does with the service's port is not known
    blockedApp, // the firewall has a rule that blocks the service
    blockedAll, // the firewall blocks all incoming connections
    unknown,    // no usable answer
};

Q_DECLARE_METATYPE(FirewallView)
