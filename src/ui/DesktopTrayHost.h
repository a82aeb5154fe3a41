// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "TrayHost.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

class QDBusMessage;

// The desktop's tray hosts, followed while the Hub runs: a StatusNotifier
// watcher on the session bus with a host registered (KDE, GNOME's
// AppIndicator extension, waybar, XFCE's panel), and under X11 the XEmbed
// tray manager Qt tracks. Main thread.
class DesktopTrayHost : public TrayHost {
    Q_OBJECT
public:
    // Reads the X11 tray at once and asks the watcher without waiting for
    // its answer; `bus` is the session bus the watcher is on.
    explicit DesktopTrayHost(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool present() const override { return m_statusNotifier || m_xembed; }
    bool answered() const override { return m_answered; }

private Q_SLOTS:
    // The watcher's own signals: a host registered or left.
    void hostsChanged();
    // Qt's X11 tray tracker: the XEmbed manager changed.
    void xembedChanged();

private:
    QDBusMessage hostQuestion() const;
    void askWatcher();
    void setStatusNotifier(bool present);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_statusNotifier = false;
    bool m_xembed = false;
    bool m_answered = true;
    // Answers to older questions are dropped.
    quint64 m_question = 0;
};
