// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SleepHoldDBus.h"

#include "HubLog.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>

namespace {

// The owner name that logind and the freedesktop inhibitor show for the lock; GNOME's call takes
// kAppId instead.
const QString kWho = QStringLiteral("Pelorin Hub");
// The desktop file name of the Hub, GNOME's application id.
const QString kAppId = QStringLiteral("pelorin-hub");
// GNOME session manager's inhibit flag for suspending the session.
constexpr uint kGnomeInhibitSuspend = 4;

// Where a session inhibitor lives on the bus and which method gives its lock back; GNOME spells
// that method Uninhibit and freedesktop spells it UnInhibit.
struct SessionInhibitor {
    QString service;
    QString path;
    QString interface;
    QString releaseMethod;
};

// The session inhibitors to try, in order; the first one that runs is asked.
const SessionInhibitor kGnome{QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                              QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit")};
const SessionInhibitor kFreedesktop{QStringLiteral("org.freedesktop.PowerManagement"),
                                    QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                                    QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                                    QStringLiteral("UnInhibit")};

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// GNOME's Inhibit takes the app id, a toplevel window id (0 for none), the reason and the flags,
// while freedesktop's takes only who and why; both return a cookie that the release call needs.
QDBusMessage inhibitCall(const SessionInhibitor& inhibitor)
{
    const QVariantList arguments =
        inhibitor.service == kGnome.service
            ? QVariantList{kAppId, uint(0), SleepHoldDBus::reason(), kGnomeInhibitSuspend}
            : QVariantList{kWho, SleepHoldDBus::reason()};
    return call(inhibitor.service, inhibitor.path, inhibitor.interface, QStringLiteral("Inhibit"), arguments);
}

// An error reply or an empty reply counts as no answer, so callers can read the first argument
// without checking it again.
bool isReply(const QDBusMessage& message)
{
    return message.type() == QDBusMessage::ReplyMessage && !message.arguments().isEmpty();
}

} // namespace

SleepHoldDBus::SleepHoldDBus(QObject* parent)
    : SleepHoldDBus(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

SleepHoldDBus::SleepHoldDBus(const QDBusConnection& systemBus, const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent)
    , m_system(systemBus)
    , m_session(sessionBus)
{
}

SleepHoldDBus::~SleepHoldDBus()
{
    if (m_held)
        release();
}

QString SleepHoldDBus::reason()
{
    return QStringLiteral("Pelorin Hub: phones can back up to this computer while it's plugged in");
}

// Both taking and letting go increment m_attempt, so a take still in flight finds its count stale
// and gives back whatever it was granted.
void SleepHoldDBus::set(bool on)
{
    if (on) {
        if (m_held || m_taking)
            return;
        m_taking = true;
        take(this, ++m_attempt);
        return;
    }
    ++m_attempt;
    m_taking = false;
    if (m_held)
        release();
}

// The logind lock lasts only while its descriptor is kept, so forgetting it is enough; the session
// lock needs an explicit call with its cookie.
void SleepHoldDBus::release()
{
    m_logindLock.reset();
    if (m_sessionLock)
        releaseSessionLock(m_session, *m_sessionLock);
    m_sessionLock.reset();
    m_held = false;
    qCInfo(hubLog).noquote() << "[KeepAwake] let go of the hold";
}

QCoro::Task<> SleepHoldDBus::take(QPointer<SleepHoldDBus> self, quint64 attempt)
{
    // The connection is copied before the first co_await because `self` may be null afterwards,
    // and a stale take still has to release its session lock on this connection.
    const QDBusConnection session = self->m_session;
    // logind's request is sent first but awaited only after the session lock is settled, so both
    // requests are pending at the same time.
    QDBusPendingCall logindCall = self->m_system.asyncCall(
        call(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
             {QStringLiteral("sleep"), kWho, reason(), QStringLiteral("block")}));
    std::optional<SessionLock> sessionLock = co_await takeSessionLock(session);
    const QDBusMessage logindReply = co_await logindCall;

    std::optional<QDBusUnixFileDescriptor> logindLock;
    if (isReply(logindReply)) {
        // logind answers with a file descriptor; an invalid one counts as no lock.
        const auto descriptor = qdbus_cast<QDBusUnixFileDescriptor>(logindReply.arguments().constFirst());
        if (descriptor.isValid())
            logindLock = descriptor;
    }

    // This check runs only after both answers are in, so a let-go or a destroyed object during
    // either wait makes this take discard its results; the logind descriptor is simply not kept.
    if (!self || self->m_attempt != attempt) {
        // Let go of (or cancelled) while asking: give back what came.
        if (sessionLock)
            releaseSessionLock(session, *sessionLock);
        co_return;
    }
    self->m_taking = false;
    if (!logindLock && !sessionLock) {
        // The logged error name comes from logind's reply alone, even when the session inhibitor
        // also failed.
        const QString code = logindReply.type() == QDBusMessage::ErrorMessage ? logindReply.errorName()
                                                                               : QStringLiteral("no descriptor");
        qCWarning(hubLog).noquote() << "[KeepAwake] the system refused the hold (" + code + ")";
        co_return;
    }
    self->m_logindLock = logindLock;
    self->m_sessionLock = sessionLock;
    self->m_held = true;
    qCInfo(hubLog).noquote() << "[KeepAwake] holding the computer awake while plugged in";
}

// Tries GNOME first, then freedesktop; an unowned name moves on to the next, but a failed
// NameHasOwner or a refused Inhibit ends the search without a lock.
QCoro::Task<std::optional<SleepHoldDBus::SessionLock>> SleepHoldDBus::takeSessionLock(QDBusConnection session)
{
    for (const SessionInhibitor* inhibitor : {&kGnome, &kFreedesktop}) {
        QDBusPendingCall ownerCall = session.asyncCall(
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {inhibitor->service}));
        const QDBusMessage owner = co_await ownerCall;
        if (!isReply(owner))
            co_return std::nullopt;
        if (!owner.arguments().constFirst().toBool())
            continue;

        QDBusPendingCall inhibit = session.asyncCall(inhibitCall(*inhibitor));
        const QDBusMessage granted = co_await inhibit;
        if (!isReply(granted))
            co_return std::nullopt;
        // The cookie is stored together with the inhibitor's address, so the release goes to the
        // same service that granted it.
        co_return SessionLock{inhibitor->service, inhibitor->path, inhibitor->interface, inhibitor->releaseMethod,
                              granted.arguments().constFirst().toUInt()};
    }
    // Neither inhibitor has an owner on this session bus.
    co_return std::nullopt;
}

void SleepHoldDBus::releaseSessionLock(const QDBusConnection& session, const SessionLock& lock)
{
    // Nothing to do with the answer: a lock that is already gone is fine.
    session.asyncCall(call(lock.service, lock.path, lock.interface, lock.releaseMethod, {lock.cookie}));
}
