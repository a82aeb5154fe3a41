// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PairingDevice.h"
#include "Profile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Waits for a phone to pair while a profile's pairing code is on screen:
// reads the profile folder's access key (for the code), then asks the
// profile's service every 2 seconds which phones have used a pairing code,
// and reports the name of the first one that paired while the code was shown.
// One model per code on screen; lives on the main thread.
class PairWaitModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> key READ key NOTIFY keyChanged)
    Q_PROPERTY(bool keyMissing READ keyMissing NOTIFY keyMissingChanged)
    Q_PROPERTY(std::optional<QString> connectedName READ connectedName NOTIFY connectedNameChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    using Clock = std::function<QDateTime()>;

    // `mainPort` is the port the code announces; the service is asked on the
    // profile's own port.
    PairWaitModel(Profile profile, int mainPort, QObject* parent = nullptr);

    // The pause between two looks at the service; 2 seconds unless changed.
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    // The current time; the system clock unless changed.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    const Profile& profile() const { return m_profile; }
    int mainPort() const { return m_mainPort; }
    // The profile folder's access key, once read.
    std::optional<QString> key() const { return m_key; }
    // The key could not be read; no phone is waited for.
    bool keyMissing() const { return m_keyMissing; }
    // The name of the phone that paired.
    std::optional<QString> connectedName() const { return m_connectedName; }
    // The line under the code, translated: the waiting text, or why the key
    // could not be read.
    QString status() const;

    // Begins waiting with a fresh "shown" time; called when the code is
    // shown. Does nothing while a wait is under way, or after the key was
    // found missing. Devices seen by an earlier wait stay known.
    void start();
    // Ends the wait; called when the code is no longer shown.
    void stop();

Q_SIGNALS:
    void keyChanged();
    void keyMissingChanged();
    void connectedNameChanged();
    void statusChanged();

private:
    // The waiting loop of wait number `run`; ends when the model is gone or
    // that wait was stopped.
    static QCoro::Task<> wait(QPointer<PairWaitModel> self, quint64 run);
    bool isCurrent(quint64 run) const { return m_run == run; }
    // One answer of the service: the first answer sets the baseline and
    // counts phones that paired since just before the code was shown; later
    // answers count a new device or a changed key tag.
    void look(const QList<PairingDevice>& devices);
    void connected(const QString& name);

    Profile m_profile;
    int m_mainPort = 0;
    std::optional<QString> m_key;
    bool m_keyMissing = false;
    std::optional<QString> m_connectedName;
    // Device id -> key tag, from the first answer.
    std::optional<QHash<QString, QString>> m_baseline;
    QDateTime m_shownAt;
    // The wait under way (0: none) and the last number given out.
    quint64 m_run = 0;
    quint64 m_runs = 0;
    std::chrono::milliseconds m_pollInterval{2000};
    Clock m_clock;
};
