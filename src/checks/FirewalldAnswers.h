// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <optional>

// What firewalld says about phones reaching one TCP port, asked over the
// system bus without starting it and without a password prompt. Each answer
// is nothing where firewalld gave none (polkit may refuse without a prompt).
struct FirewalldAnswers {
    enum class Presence {
        unknown, // no bus, or the bus did not say
        absent,  // nobody owns firewalld's bus name: it is not running
        running,
    };

    Presence presence = Presence::unknown;
    // Panic mode: every packet is dropped.
    std::optional<bool> panicMode;
    // The target of the zone that holds the LAN interface, or of the default
    // zone: "default", "ACCEPT", "DROP" or "%%REJECT%%".
    std::optional<QString> zoneTarget;
    // The zone lets the port in, by a port entry or through one of its
    // services.
    std::optional<bool> portOpen;

    // Asks firewalld on `bus` about `port`; `interfaceName` is the LAN
    // interface, empty when not known (the default zone then counts).
    static QCoro::Task<FirewalldAnswers> ask(QDBusConnection bus, QString interfaceName, int port);

    friend bool operator==(const FirewalldAnswers&, const FirewalldAnswers&) = default;
};
