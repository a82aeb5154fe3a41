// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DesktopTrayHost.h"

#include "HubLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QSystemTrayIcon>

using namespace Qt::Literals::StringLiterals;

namespace {

// The watcher's bus name, also used below as the interface of its signals and property.
const QString kWatcher = u"org.kde.StatusNotifierWatcher"_s;
const QString kWatcherPath = u"/StatusNotifierWatcher"_s;
// Each property read gives up after two seconds.
constexpr int kReplyLimitMs = 2000;

// True only for a proper reply whose first argument, unwrapped from the variant that
// Properties.Get returns, is true; errors and timeouts count as no host.
bool hostRegistered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qdbus_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

bool underX11()
{
    // "xcb" is the name of Qt's X11 platform plugin.
    return QGuiApplication::platformName() == u"xcb";
}

} // namespace

DesktopTrayHost::DesktopTrayHost(QDBusConnection bus, QObject* parent)
    : TrayHost(parent)
    , m_bus(bus)
    , m_watcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    if (m_bus.isConnected()) {
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    // An empty new owner means the watcher left, so no host; a new owner may
                    // already have a host, so it is asked.
                    if (owner.isEmpty())
                        setStatusNotifier(false);
                    else
                        askWatcher();
                });
        // Either signal only prompts a fresh question; the reply decides the state.
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            m_bus.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), this, SLOT(hostsChanged()));
        // Clearing this makes the first answer emit changed even when it matches the starting
        // value.
        m_answered = false;
        askWatcher();
    }
    if (underX11()) {
        // Asking once makes Qt's X11 tray tracker, which then reports each
        // new or vanished tray manager through the native interface.
        m_xembed = QSystemTrayIcon::isSystemTrayAvailable();
        // The native interface is a plain QObject (its type is Qt's private
        // API); it derives from QObject alone.
        auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
        // When the native interface or its signal is missing, the X11 state stays as first read.
        if (!native || !connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(xembedChanged())))
            qCWarning(hubLog).noquote() << "[Hub] the X11 tray cannot be followed: the icon may wait for a restart";
    }
}

QDBusMessage DesktopTrayHost::hostQuestion() const
{
    QDBusMessage question = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, u"org.freedesktop.DBus.Properties"_s,
                                                           u"Get"_s);
    question.setArguments({kWatcher, u"IsStatusNotifierHostRegistered"_s});
    // Only a watcher that runs counts: the bus must not start one.
    question.setAutoStartService(false);
    return question;
}

void DesktopTrayHost::hostsChanged()
{
    askWatcher();
}

void DesktopTrayHost::askWatcher()
{
    // Each question takes a number, and its reply is dropped if a newer question or answer has
    // moved m_question on. Example: question 3 is out, a signal asks 4, then 3's reply arrives and
    // is ignored.
    const quint64 question = ++m_question;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion(), kReplyLimitMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* call) {
        // Deleted later in every case, dropped replies included.
        call->deleteLater();
        if (question == m_question)
            setStatusNotifier(hostRegistered(call->reply()));
    });
}

void DesktopTrayHost::setStatusNotifier(bool present)
{
    // A later answer outdates any question still out.
    ++m_question;
    // The first answer emits changed even when it matches the default, so listeners learn the
    // state is known.
    const bool first = !m_answered;
    m_answered = true;
    if (present == m_statusNotifier) {
        if (first)
            Q_EMIT changed();
        return;
    }
    m_statusNotifier = present;
    qCInfo(hubLog).noquote() << (present ? "[Hub] a tray host came on the session bus"
                                         : "[Hub] the tray host left the session bus");
    Q_EMIT changed();
}

void DesktopTrayHost::xembedChanged()
{
    // Re-read on each native signal; changed is emitted only when the answer differs.
    const bool present = QSystemTrayIcon::isSystemTrayAvailable();
    if (present == m_xembed)
        return;
    m_xembed = present;
    qCInfo(hubLog).noquote() << (present ? "[Hub] an X11 tray came" : "[Hub] the X11 tray left");
    Q_EMIT changed();
}
