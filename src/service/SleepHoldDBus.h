// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "SleepHold.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The sleep hold made of two locks, asked for together:
// - systemd-logind's "sleep" inhibitor in "block" mode on the system bus,
//   which lasts as long as the file descriptor it hands back stays open;
// - the desktop session's own inhibitor on the session bus, because GNOME's
//   automatic suspend ignores a user's own logind lock: GNOME's session
//   manager (flag 4, suspend) where it runs, else the freedesktop
//   PowerManagement inhibitor (KDE, XFCE). Never an idle inhibitor, which on
//   KDE also keeps the screen on.
// The hold is held when either lock was granted. When neither was, the
// system's refusal is logged with the D-Bus error name of logind's answer
// ("org.freedesktop.DBus.Error.Disconnected" when there is no system bus),
// and the next set(true) asks again. Every D-Bus call is asynchronous.
class SleepHoldDBus : public QObject, public SleepHold {
    Q_OBJECT

public:
    // The system and session buses of the process.
    explicit SleepHoldDBus(QObject* parent = nullptr);
    SleepHoldDBus(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                  QObject* parent = nullptr);
    // Lets go of the hold when held, with the same log line as set(false).
    ~SleepHoldDBus() override;

    void set(bool on) override;
    bool isHeld() const override { return m_held; }

    // The reason the locks give, as the system's inhibitor lists show it.
    static QString reason();

private:
    // A granted session inhibitor: who granted it and how to give it back.
    struct SessionLock {
        QString service;
        QString path;
        QString interface;
        QString releaseMethod;
        uint cookie = 0;
    };

    // Asks for both locks; keeps them if `attempt` is still the current one
    // when the answers are in, else gives them back at once.
    static QCoro::Task<> take(QPointer<SleepHoldDBus> self, quint64 attempt);
    static QCoro::Task<std::optional<SessionLock>> takeSessionLock(QDBusConnection session);
    static void releaseSessionLock(const QDBusConnection& session, const SessionLock& lock);
    void release();

    QDBusConnection m_system;
    QDBusConnection m_session;
    std::optional<QDBusUnixFileDescriptor> m_logindLock;
    std::optional<SessionLock> m_sessionLock;
    bool m_held = false;
    bool m_taking = false;
    // Counts the takes begun and the lets-go; an answer for an older count is stale.
    quint64 m_attempt = 0;
};
