// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LanAddresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace LanAddresses {

QList<Entry> systemEntries()
{
    ifaddrs* list = nullptr;
    // A failed getifaddrs gives the same empty list as a computer with no interfaces.
    if (::getifaddrs(&list) != 0)
        return {};
    QList<Entry> entries;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        Entry entry;
        entry.flags = item->ifa_flags;
        // An interface without an address is still listed, with family 0, so usable() drops it.
        if (item->ifa_addr) {
            entry.family = item->ifa_addr->sa_family;
            char host[NI_MAXHOST];
            // Only IPv4 addresses are turned into text. NI_NUMERICHOST gives the dotted form
            // without any name lookup.
            if (entry.family == AF_INET
                && ::getnameinfo(item->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0,
                                 NI_NUMERICHOST) == 0)
                entry.address = QString::fromLatin1(host);
        }
        entries.append(entry);
    }
    ::freeifaddrs(list);
    return entries;
}

QStringList usable(const QList<Entry>& entries)
{
    QStringList addresses;
    for (const Entry& entry : entries) {
        // IPv6, down and loopback interfaces are skipped first, so the address prefix tests see
        // only IPv4 text.
        if (entry.family != AF_INET || !(entry.flags & IFF_UP) || (entry.flags & IFF_LOOPBACK))
            continue;
        if (entry.address.isEmpty() || entry.address.startsWith(QLatin1String("169.254."))
            || entry.address.startsWith(QLatin1String("127.")))
            continue;
        // An address found on two interfaces is kept once, where it first appears.
        if (!addresses.contains(entry.address))
            addresses.append(entry.address);
    }
    return addresses;
}

} // namespace LanAddresses
