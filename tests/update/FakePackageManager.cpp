// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FakePackageManager.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace {

// Transactions get paths below this root, which is why the root is registered with SubPath.
const QString kRoot = QStringLiteral("/org/freedesktop/PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Connects to the bus at address under its own named connection, then claims both service names
// there.
FakePackageManager::FakePackageManager(const QString& address)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-package-manager")))
{
    // m_ready is true only if every step succeeds; the && chain stops at the first failure and
    // leaves later names and objects unregistered.
    m_ready = m_bus.isConnected() && m_bus.registerService(QStringLiteral("org.freedesktop.PackageKit"))
        && m_bus.registerService(kNotifications)
        && m_bus.registerVirtualObject(kRoot, this, QDBusConnection::SubPath)
        && m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
}

FakePackageManager::~FakePackageManager()
{
    // Drops the connection by the name it was made with, which frees that name for another
    // instance.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-package-manager"));
}

int FakePackageManager::count(const QString& method) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const Call& call) { return call.method == method; }));
}

// Returns empty introspection data, so the object describes no interfaces to its callers.
QString FakePackageManager::introspect(const QString&) const
{
    return {};
}

// Signals are sent from a zero-delay timer, after the method's reply has already been sent, so a
// client sees its reply before any signal on the transaction path.
void FakePackageManager::emitLater(const QString& path, const QString& name, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, kTransaction, name);
    signal.setArguments(arguments);
    QTimer::singleShot(0, this, [this, signal] { m_bus.send(signal); });
}

void FakePackageManager::finishLater(const QString& path, const std::optional<QString>& error)
{
    // With an error, ErrorCode is queued before Finished, and the two zero-delay timers fire in
    // that order.
    if (error)
        emitLater(path, QStringLiteral("ErrorCode"), {4u, *error});
    // Finished carries 2 after an error and 1 otherwise, followed by 10 in both cases.
    emitLater(path, QStringLiteral("Finished"), {error ? 2u : 1u, 10u});
}

bool FakePackageManager::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString method = message.member();
    const QString path = message.path();
    // Arguments 3 and 4 of each Notify are recorded, and the reply is the new list size, so the
    // first notification gets 1.
    if (message.interface() == kNotifications && method == QStringLiteral("Notify")) {
        const QVariantList arguments = message.arguments();
        notifications.append({arguments.value(3).toString(), arguments.value(4).toString()});
        connection.send(message.createReply(QVariantList{uint(notifications.size())}));
        return true;
    }
    if (path == kRoot && method == QStringLiteral("CreateTransaction")) {
        // Pre-increment numbers the paths from 1: the first transaction is the root path followed
        // by /t1.
        const QString transaction = kRoot + QStringLiteral("/t") + QString::number(++m_transactions);
        connection.send(message.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(transaction))}));
        return true;
    }
    if (message.interface() != kTransaction)
        return false;
    // Every transaction method gets an empty reply first, including methods with no branch below.
    connection.send(message.createReply());
    if (method == QStringLiteral("SetHints")) {
        // Hints are stored per path rather than recorded as a call; later calls on that path carry
        // them in their record.
        m_hints.insert(path, message.arguments().value(0).toStringList());
        return true;
    }
    calls.append({method, message.arguments(), m_hints.value(path)});
    if (method == QStringLiteral("SearchFiles")) {
        // A Package signal is sent only if owner is set and the list in the second argument
        // contains program.
        if (!owner.isEmpty() && message.arguments().value(1).toStringList().contains(program))
            emitLater(path, QStringLiteral("Package"), {1u, owner, QStringLiteral("Pelorin Hub")});
        finishLater(path, std::nullopt);
    } else if (method == QStringLiteral("RefreshCache")) {
        // Both names are dropped after 50 ms and the transaction never finishes, so the client
        // sees the service vanish during the refresh.
        if (vanishOnRefresh) {
            QTimer::singleShot(50, this, [this] {
                m_bus.unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
                m_bus.unregisterService(kNotifications);
            });
            return true;
        }
        // refreshExit, when set, goes straight into Finished with no ErrorCode; otherwise
        // refreshError decides through finishLater.
        if (refreshExit)
            emitLater(path, QStringLiteral("Finished"), {*refreshExit, 10u});
        else
            finishLater(path, refreshError);
    } else if (method == QStringLiteral("GetUpdates")) {
        // One Package signal is sent for each queued update id, then a Finished without error.
        for (const QString& id : std::as_const(updates))
            emitLater(path, QStringLiteral("Package"), {5u, id, QString()});
        finishLater(path, std::nullopt);
    } else if (method == QStringLiteral("UpdatePackages")) {
        finishLater(path, installError);
    }
    // Any other transaction method is still recorded in calls and replied to, but gets no signals.
    return true;
}
