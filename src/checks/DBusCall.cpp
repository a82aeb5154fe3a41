// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DBusCall.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusPendingCall>

namespace {

// The timeout handed to asyncCall, in milliseconds.
constexpr int kReplyLimitMs = 5000;

} // namespace

namespace DBusCall {

QDBusMessage make(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Without auto-start, a call to a service that is not running fails instead of activating it;
    // with interactive authorization off, the service cannot bring up a password prompt.
    message.setAutoStartService(false);
    message.setInteractiveAuthorizationAllowed(false);
    return message;
}

QCoro::Task<QDBusMessage> send(QDBusConnection bus, QDBusMessage message)
{
    // A disconnected bus gives an error reply built from the message itself, so callers check the
    // reply's type just as they do for an error from the bus.
    if (!bus.isConnected())
        co_return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("not connected to the bus"));
    // A call with no reply within kReplyLimitMs completes with an error reply.
    QDBusPendingCall pending = bus.asyncCall(message, kReplyLimitMs);
    co_return co_await pending;
}

QCoro::Task<std::optional<bool>> hasOwner(QDBusConnection bus, QString name)
{
    const QDBusMessage ask = make(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {name});
    const QDBusMessage reply = co_await send(bus, ask);
    // An error, a timeout or a reply without arguments gives nothing; otherwise the first argument
    // is the bus's yes or no.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return reply.arguments().constFirst().toBool();
}

} // namespace DBusCall
