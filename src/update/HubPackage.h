// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Expected.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <optional>

// The Hub's own package, as the system's package manager knows it, asked
// over the manager's D-Bus service. Package ids read
// "name;version;architecture;origin". Main thread.
namespace HubPackage {

struct Failure {
    QString text;
};
using Found = Expected<std::optional<QString>, Failure>;

// The id of the installed package that holds the file `program`, or nothing
// when no installed package holds it.
QCoro::Task<Found> installed(QDBusConnection bus, QString program);

// Refreshes the package lists, then gives the id of a newer version of the
// package `installedId`, or nothing when it is the newest.
QCoro::Task<Found> newer(QDBusConnection bus, QString installedId, bool interactive);

// Installs the package `id`, from trusted origins only; nothing when it
// went in, else why not. The system may ask the user to authorize it.
QCoro::Task<std::optional<QString>> install(QDBusConnection bus, QString id);

QString name(const QString& id);
QString version(const QString& id);

} // namespace HubPackage
