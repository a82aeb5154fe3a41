// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <optional>

// D-Bus calls for the reachability checks: asynchronous, never starting a
// service that is not running, never letting it ask the user for a password.
namespace DBusCall {

// A method call with those two flags set.
QDBusMessage make(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {});

// Sends `message` and gives the reply or the error; an error after 5 seconds
// without a reply.
QCoro::Task<QDBusMessage> send(QDBusConnection bus, QDBusMessage message);

// Whether `name` has an owner on `bus`; nothing when the bus is not
// connected or does not answer.
QCoro::Task<std::optional<bool>> hasOwner(QDBusConnection bus, QString name);

} // namespace DBusCall
