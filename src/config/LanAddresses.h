// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The computer's IPv4 addresses on the local network, the ones a phone at
// home can reach it at.
namespace LanAddresses {

// One entry of the system's interface address list.
struct Entry {
    int family = 0;     // AF_INET, AF_INET6, ...; 0 when the entry has no address
    unsigned flags = 0; // IFF_UP, IFF_LOOPBACK, ...
    QString address;    // numeric form of an IPv4 address; empty otherwise or when it could not be formed
};

// The system's interface address list, in its order; empty when it cannot be read.
QList<Entry> systemEntries();

// The usable addresses of `entries`, in order and without duplicates: IPv4,
// on an interface that is up and not loopback, and neither link-local
// ("169.254.") nor "127.". Whether the interface is running is not asked.
QStringList usable(const QList<Entry>& entries);

} // namespace LanAddresses
