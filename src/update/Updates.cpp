// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Updates.h"

#include "PackageUpdates.h"

#include <QCoreApplication>

std::unique_ptr<Updates> makeSystemUpdates(ConfigStore& config)
{
    // Uses the system bus for the package manager, the session bus for notifications and the
    // running binary's path; timings keep Setup's defaults.
    return std::make_unique<PackageUpdates>(
        config, PackageUpdates::Setup{QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                      QCoreApplication::applicationFilePath()});
}
