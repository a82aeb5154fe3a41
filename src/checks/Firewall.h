// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "DesktopLauncher.h"
#include "FirewallState.h"
#include "FirewallView.h"
#include "FirewalldAnswers.h"
#include "UfwSettings.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

// Whether this computer's firewall lets phones reach the backup service's
// main port. firewalld is asked over D-Bus when it runs; otherwise ufw's
// world-readable settings are read. Nothing here can bring up a password
// prompt, and what cannot be read without one stays unknown.
namespace Firewall {

// Where the firewall's state is read from.
struct Sources {
    QDBusConnection bus{QString()};
    // The LAN interface, whose firewalld zone counts; empty: the default zone.
    QString interfaceName;
    QString ufwConf;
    QString ufwDefaults;

    // The system bus, the interface of ConfigStore::lanIPv4(),
    // "/etc/ufw/ufw.conf" and "/etc/default/ufw".
    static Sources system();
};

// The firewall's state from what firewalld and ufw said:
// - firewalld running: on; panic mode is block-all; a zone target of ACCEPT
//   or the port open in the zone is an allowing rule; another target without
//   the port a blocking one; anything unread no rule, and signed software is
//   never let in by itself (so: willAsk);
// - else ufw enabled: on, an allowing rule when its input policy is ACCEPT,
//   else no rule (its rules are root's to read); ufw disabled: off;
// - else: off when the bus said firewalld is not running and ufw is not
//   installed, unknown when nothing could be read.
FirewallState state(const FirewalldAnswers& firewalld, const UfwSettings& ufw);

// The verdict for TCP `port`, read from `sources`. Runs on the main thread
// (the bus is asked asynchronously, the files are read in a background job).
QCoro::Task<FirewallView> read(int port, Sources sources = Sources::system());

// The line shown for a verdict, translated; empty for checking and unknown.
QString text(FirewallView view, int port);

// Opens the firewall tool this computer has (firewall-config, gufw), else
// the desktop's network settings. False when none could be started.
bool openSettings(const DesktopLauncher& launcher = DesktopLauncher::system());

} // namespace Firewall
