// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PackageTransaction.h"

#include "Loc.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");

// A reply limit for the calls that only start work; the work itself ends
// with the transaction's Finished signal.
constexpr int kReplyLimitMs = 25000;
// Downloading and installing may take long; a transaction silent for this
// long is taken as lost.
constexpr auto kWorkLimit = std::chrono::minutes(30);

// The package manager's exit code for success.
constexpr uint kExitSuccess = 1;

QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments, bool interactive)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // The service is started on demand and leaves when idle.
    message.setAutoStartService(true);
    message.setInteractiveAuthorizationAllowed(interactive);
    return message;
}

PackageTransaction::Outcome failure(const QString& why)
{
    PackageTransaction::Outcome outcome;
    outcome.error = why;
    return outcome;
}

// Whether the system may ask the user, and the Hub's language, in which the
// manager then writes its own messages.
QStringList hints(bool interactive)
{
    return {interactive ? QStringLiteral("interactive=true") : QStringLiteral("interactive=false"),
            QStringLiteral("locale=") + Loc::locale().name() + QStringLiteral(".UTF-8")};
}

bool isReply(const QDBusMessage& message)
{
    return message.type() == QDBusMessage::ReplyMessage;
}

} // namespace

QCoro::Task<PackageTransaction::Outcome> PackageTransaction::run(QDBusConnection bus, QString method,
                                                                 QVariantList arguments, bool interactive)
{
    if (!bus.isConnected())
        co_return failure(Loc::t(u"not connected to the system bus"_s));
    const QDBusMessage created = co_await bus.asyncCall(
        call(QStringLiteral("/org/freedesktop/PackageKit"), kService, QStringLiteral("CreateTransaction"),
             QVariantList(), interactive),
        kReplyLimitMs);
    if (!isReply(created) || created.arguments().isEmpty())
        co_return failure(created.errorMessage().isEmpty() ? Loc::t(u"the package manager opened no transaction"_s)
                                                           : created.errorMessage());
    const QString path = qdbus_cast<QDBusObjectPath>(created.arguments().constFirst()).path();

    const std::unique_ptr<PackageTransaction> transaction(new PackageTransaction);
    PackageTransaction* self = transaction.get();
    bus.connect(kService, path, kTransaction, QStringLiteral("Package"), self,
                SLOT(package(uint, QString, QString)));
    bus.connect(kService, path, kTransaction, QStringLiteral("ErrorCode"), self, SLOT(errorCode(uint, QString)));
    bus.connect(kService, path, kTransaction, QStringLiteral("Finished"), self, SLOT(finished(uint, uint)));
    // A manager that goes away mid-transaction never finishes it.
    QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, self, [self] {
        if (self->m_ended)
            return;
        self->m_outcome.error = Loc::t(u"the package manager went away"_s);
        self->m_ended = true;
        Q_EMIT self->ended();
    });
    const auto disconnectAll = [&] {
        bus.disconnect(kService, path, kTransaction, QStringLiteral("Package"), self,
                       SLOT(package(uint, QString, QString)));
        bus.disconnect(kService, path, kTransaction, QStringLiteral("ErrorCode"), self,
                       SLOT(errorCode(uint, QString)));
        bus.disconnect(kService, path, kTransaction, QStringLiteral("Finished"), self, SLOT(finished(uint, uint)));
    };

    // Hints are advice: a service that refuses one still runs the method.
    QVariantList hintArguments;
    hintArguments << hints(interactive);
    co_await bus.asyncCall(call(path, kTransaction, QStringLiteral("SetHints"), hintArguments, interactive),
                           kReplyLimitMs);
    const QDBusMessage started = co_await bus.asyncCall(call(path, kTransaction, method, arguments, interactive),
                                                        kReplyLimitMs);
    if (!isReply(started)) {
        disconnectAll();
        co_return failure(started.errorMessage());
    }
    if (!self->m_ended && !(co_await qCoro(self, &PackageTransaction::ended, kWorkLimit))) {
        disconnectAll();
        co_return failure(Loc::t(u"the package manager did not finish"_s));
    }
    disconnectAll();
    co_return self->m_outcome;
}

void PackageTransaction::package(uint, const QString& id, const QString&)
{
    m_outcome.packages.append(id);
}

void PackageTransaction::errorCode(uint, const QString& details)
{
    m_outcome.error = details;
}

void PackageTransaction::finished(uint exit, uint)
{
    if (exit != kExitSuccess && !m_outcome.error)
        m_outcome.error = Loc::tf(QStringLiteral("the package manager stopped (exit {0})"), exit);
    m_ended = true;
    Q_EMIT ended();
}
