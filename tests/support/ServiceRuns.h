// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// What the tests that run real processes on loopback share: a free port, and
// whether the real backup service can run here.

#include "HubPaths.h"
#include "ServiceLocation.h"

#include <QFileInfo>
#include <QString>
#include <QTcpServer>

// A loopback port that nothing listens on just now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What is missing for the real service to run, or empty.
inline QString missingForService()
{
    if (!ServiceLocation::locateNodeAndServer())
        return QStringLiteral("Node or Server/server.js not found");
    if (!QFileInfo::exists(HubPaths::resourcesFolder() + QStringLiteral("/Server/node_modules/better-sqlite3")))
        return QStringLiteral("the service's packages are not installed (cd Server && npm ci)");
    return {};
}
