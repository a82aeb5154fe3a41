// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PowerSource.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QPointer>
#include <QTimer>

#include <chrono>

// The computer's power source as the system reports it: UPower's OnBattery
// and its display device where UPower runs on the system bus, else the
// kernel's power supply folder, read again every poll interval. The folder
// gives the first reading at once; UPower's answer follows and its
// PropertiesChanged signal drives later readings, so no polling happens
// while UPower runs. When UPower stops, the folder takes over; when it
// starts, it takes over again. Every D-Bus call is asynchronous.
class PowerSourceSystem : public PowerSource {
    Q_OBJECT

public:
    // The system bus, PowerSourceSysfs::defaultRoot(), a poll every 60 s.
    explicit PowerSourceSystem(QObject* parent = nullptr);
    PowerSourceSystem(const QDBusConnection& systemBus, const QString& sysfsRoot,
                      std::chrono::milliseconds pollInterval, QObject* parent = nullptr);

    // Whether the last reading came from UPower (else from the folder).
    bool usesUPower() const { return m_usesUPower; }

private Q_SLOTS:
    void upowerPropertiesChanged(const QString& interface);
    void upowerOwnerChanged();

private:
    // Asks UPower; on an answer takes it and stops polling, on none reads
    // the folder and polls it. Only the latest question's answer counts.
    static QCoro::Task<> askUPower(QPointer<PowerSourceSystem> self, quint64 question);
    void readFolder();

    QDBusConnection m_bus;
    QString m_root;
    QTimer m_poll;
    quint64 m_question = 0;
    bool m_usesUPower = false;
};
