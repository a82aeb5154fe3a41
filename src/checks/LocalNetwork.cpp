// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocalNetwork.h"

#include "AvahiServiceBrowser.h"

#include <QCoro/QCoroTimer>

namespace LocalNetwork {

QCoro::Task<LocalNetworkState> read(std::chrono::milliseconds time, QDBusConnection bus)
{
    AvahiServiceBrowser browser(std::move(bus));
    browser.start(QStringLiteral("_pelorin._tcp"));
    co_await QCoro::sleepFor(time);
    co_return browser.isReady() ? LocalNetworkState::allowed : LocalNetworkState::checking;
}

void openSettings() {}

} // namespace LocalNetwork
