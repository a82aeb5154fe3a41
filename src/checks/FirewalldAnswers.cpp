// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FirewalldAnswers.h"

#include "DBusCall.h"
#include "HubLog.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

namespace {

// The same name serves as the bus name and as the main interface.
const QString kService = QStringLiteral("org.fedoraproject.FirewallD1");
const QString kPath = QStringLiteral("/org/fedoraproject/FirewallD1");
const QString kMain = QStringLiteral("org.fedoraproject.FirewallD1");
const QString kZone = QStringLiteral("org.fedoraproject.FirewallD1.zone");
const QString kQueryPanicMode = QStringLiteral("queryPanicMode");
const QString kGetZoneOfInterface = QStringLiteral("getZoneOfInterface");
const QString kGetDefaultZone = QStringLiteral("getDefaultZone");
// The "2" methods answer with a{sv} dictionaries, read through dictionary() below.
const QString kGetZoneSettings = QStringLiteral("getZoneSettings2");
const QString kGetServiceSettings = QStringLiteral("getServiceSettings2");
const QString kTarget = QStringLiteral("target");
const QString kDefaultTarget = QStringLiteral("default");
const QString kPorts = QStringLiteral("ports");
const QString kServices = QStringLiteral("services");

// Logs a refused or failed call once per method and error, however often the
// check runs.
void noteError(const QString& method, const QDBusMessage& reply)
{
    // The set of logged keys is shared by every call, so it is guarded by a mutex.
    static QMutex mutex;
    static QSet<QString> seen;
    // Method and error name together, so two different errors on one method are each logged once.
    const QString key = method + u' ' + reply.errorName();
    {
        const QMutexLocker lock(&mutex);
        if (seen.contains(key))
            return;
        seen.insert(key);
    }
    qCInfo(hubLog).noquote() << "[Firewall] firewalld gave no answer to" << method << ":" << reply.errorName();
}

QCoro::Task<std::optional<QVariant>> call(QDBusConnection bus, QString interface, QString method,
                                          QVariantList arguments = {})
{
    const QDBusMessage message = DBusCall::make(kService, kPath, interface, method, arguments);
    const QDBusMessage reply = co_await DBusCall::send(bus, message);
    // An error, a timeout or an empty reply is logged and gives nothing, which ask() treats as
    // unread.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        noteError(method, reply);
        co_return std::nullopt;
    }
    co_return reply.arguments().constFirst();
}

// A settings dictionary (a{sv}) from a reply value.
QVariantMap dictionary(const QVariant& value)
{
    return qdbus_cast<QVariantMap>(value);
}

// Whether a list of (port, protocol) pairs (a(ss)) lets TCP `port` in; a
// port entry is one number or a range "low-high".
bool portsInclude(const QVariant& value, int port)
{
    // An a(ss) arrives as a QDBusArgument; anything else, such as the empty value of a missing
    // key, counts as not open.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return false;
    const QDBusArgument list = value.value<QDBusArgument>();
    if (list.currentType() != QDBusArgument::ArrayType)
        return false;
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString ports;
        QString protocol;
        list.beginStructure();
        list >> ports >> protocol;
        list.endStructure();
        // Only TCP entries count; the same port open for UDP alone does not.
        if (protocol != u"tcp")
            continue;
        // "8080" gives low = high = 8080; "8000-8100" gives 8000 and 8100, which hold 8080; "x" or
        // "1-2-3" is skipped, since a bound fails to parse or there are more than two parts.
        const QStringList bounds = ports.split(u'-');
        bool lowRead = false;
        bool highRead = false;
        const int low = bounds.value(0).trimmed().toInt(&lowRead);
        const int high = bounds.size() == 2 ? bounds.value(1).trimmed().toInt(&highRead) : low;
        if (lowRead && (bounds.size() == 1 || highRead) && bounds.size() <= 2 && low <= port && port <= high)
            found = true;
    }
    list.endArray();
    return found;
}

} // namespace

QCoro::Task<FirewalldAnswers> FirewalldAnswers::ask(QDBusConnection bus, QString interfaceName, int port)
{
    FirewalldAnswers answers;
    // A bus that does not answer leaves presence at its default and every other answer unread.
    const std::optional<bool> running = co_await DBusCall::hasOwner(bus, kService);
    if (!running)
        co_return answers;
    answers.presence = *running ? Presence::running : Presence::absent;
    if (!*running)
        co_return answers;

    // A failed panic-mode query leaves panicMode empty, and the check goes on.
    if (const std::optional<QVariant> panic = co_await call(bus, kMain, kQueryPanicMode))
        answers.panicMode = panic->toBool();
    if (answers.panicMode == true)
        co_return answers; // nothing gets in, whatever the zone says

    QString zone;
    // The LAN interface's zone counts; an empty interface name, a failed call or an empty answer
    // falls back to the default zone.
    if (!interfaceName.isEmpty()) {
        const QVariantList arguments{interfaceName};
        if (const std::optional<QVariant> bound = co_await call(bus, kZone, kGetZoneOfInterface, arguments))
            zone = bound->toString();
    }
    if (zone.isEmpty()) {
        if (const std::optional<QVariant> fallback = co_await call(bus, kMain, kGetDefaultZone))
            zone = fallback->toString();
    }
    // With no zone, target and port stay unread, and state() gives no rule.
    if (zone.isEmpty())
        co_return answers;

    const QVariantList zoneArguments{zone};
    const std::optional<QVariant> zoneReply = co_await call(bus, kZone, kGetZoneSettings, zoneArguments);
    if (!zoneReply)
        co_return answers;
    const QVariantMap settings = dictionary(*zoneReply);
    // firewalld leaves out values that are empty; a zone without a target
    // has the default one.
    answers.zoneTarget = settings.value(kTarget).toString();
    // For example, a zone saved without a target reads as "default", which state() does not take
    // as ACCEPT.
    if (answers.zoneTarget->isEmpty())
        answers.zoneTarget = kDefaultTarget;
    // A port opened directly in the zone settles it; its services need not be asked.
    if (portsInclude(settings.value(kPorts), port)) {
        answers.portOpen = true;
        co_return answers;
    }
    // Ports may also be opened through the zone's services, each asked for its own port list.
    bool everyServiceRead = true;
    const QStringList services = qdbus_cast<QStringList>(settings.value(kServices));
    for (const QString& service : services) {
        const QVariantList serviceArguments{service};
        const std::optional<QVariant> serviceReply = co_await call(bus, kMain, kGetServiceSettings, serviceArguments);
        // A service that could not be read might open the port, so the port can no longer be
        // called closed.
        if (!serviceReply) {
            everyServiceRead = false;
            continue;
        }
        if (portsInclude(dictionary(*serviceReply).value(kPorts), port)) {
            answers.portOpen = true;
            co_return answers;
        }
    }
    // False only when every service was read and none opened the port; otherwise portOpen stays
    // unread, giving no rule and so willAsk.
    if (everyServiceRead)
        answers.portOpen = false;
    co_return answers;
}
