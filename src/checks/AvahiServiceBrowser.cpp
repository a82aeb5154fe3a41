// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AvahiServiceBrowser.h"

#include "DBusCall.h"
#include "HubLog.h"

#include <QDBusError>
#include <QDBusObjectPath>

#include <atomic>

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kServer2 = QStringLiteral("org.freedesktop.Avahi.Server2");
const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");

// AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC.
constexpr int kAnyInterface = -1;
constexpr int kAnyProtocol = -1;

// Logs why a browse could not start or went wrong, once per process.
void logFailure(const QString& what)
{
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        qCInfo(hubLog).noquote() << "[LocalNetwork] no browse through Avahi:" << what;
}

bool isUnknownMethod(const QDBusMessage& reply)
{
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::UnknownMethod || type == QDBusError::UnknownInterface;
}

} // namespace

AvahiServiceBrowser::AvahiServiceBrowser(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    // Any sender and any path: connecting by service name would ask the bus
    // for its owner with a blocking call. Only our browser's path counts.
    for (const char* ready : {"AllForNow", "CacheExhausted"}) {
        m_bus.connect(QString(), QString(), kBrowser, QLatin1String(ready), this,
                      SLOT(noteReady(QDBusMessage)));
    }
    m_bus.connect(QString(), QString(), kBrowser, QStringLiteral("Failure"), this, SLOT(noteFailure(QDBusMessage)));
}

AvahiServiceBrowser::~AvahiServiceBrowser()
{
    for (const char* ready : {"AllForNow", "CacheExhausted"}) {
        m_bus.disconnect(QString(), QString(), kBrowser, QLatin1String(ready), this,
                         SLOT(noteReady(QDBusMessage)));
    }
    m_bus.disconnect(QString(), QString(), kBrowser, QStringLiteral("Failure"), this,
                     SLOT(noteFailure(QDBusMessage)));
    if (!m_path.isEmpty())
        free(m_bus, m_path);
}

void AvahiServiceBrowser::start(const QString& type)
{
    create(QPointer(this), m_bus, type);
}

void AvahiServiceBrowser::noteReady(const QDBusMessage& signal)
{
    m_readyPaths.insert(signal.path());
}

void AvahiServiceBrowser::noteFailure(const QDBusMessage& signal)
{
    // A failed browse simply never counts as ready.
    if (signal.path() == m_path)
        logFailure(signal.arguments().value(0).toString());
}

QCoro::Task<> AvahiServiceBrowser::create(QPointer<AvahiServiceBrowser> self, QDBusConnection bus, QString type)
{
    const QVariantList arguments{kAnyInterface, kAnyProtocol, type, QString(), 0u};
    // Prepared browsers start only when told, after our signal handlers are
    // in place; Avahi before 0.8 has only browsers that start at once.
    const QDBusMessage prepare =
        DBusCall::make(kAvahi, QStringLiteral("/"), kServer2, QStringLiteral("ServiceBrowserPrepare"), arguments);
    QDBusMessage reply = co_await DBusCall::send(bus, prepare);
    bool prepared = true;
    if (isUnknownMethod(reply)) {
        prepared = false;
        const QDBusMessage browseNow =
            DBusCall::make(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ServiceBrowserNew"), arguments);
        reply = co_await DBusCall::send(bus, browseNow);
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        logFailure(reply.errorName());
        co_return;
    }
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty()) {
        logFailure(QStringLiteral("no browser object"));
        co_return;
    }
    if (!self) {
        free(bus, path);
        co_return;
    }
    self->m_path = path;
    if (!prepared)
        co_return;

    const QDBusMessage startBrowsing = DBusCall::make(kAvahi, path, kBrowser, QStringLiteral("Start"));
    const QDBusMessage started = co_await DBusCall::send(bus, startBrowsing);
    if (started.type() != QDBusMessage::ReplyMessage)
        logFailure(started.errorName());
}

void AvahiServiceBrowser::free(const QDBusConnection& bus, const QString& path)
{
    bus.send(DBusCall::make(kAvahi, path, kBrowser, QStringLiteral("Free"))); // the reply is not wanted
}
