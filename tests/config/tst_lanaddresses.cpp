// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "LanAddresses.h"

#include <QTest>

#include <net/if.h>
#include <sys/socket.h>

using Entry = LanAddresses::Entry;

namespace {

// Flags of an interface that is both up and running; this is the default for `ipv4` entries, so a
// row only spells out flags when it is testing them.
constexpr unsigned up = IFF_UP | IFF_RUNNING;

// Builds an `AF_INET` entry in the field order of `LanAddresses::Entry`, which is family,
// interface flags, then address text.
Entry ipv4(const char* address, unsigned flags = up)
{
    return {AF_INET, flags, QString::fromLatin1(address)};
}

} // namespace

class TestLanAddresses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs interface entries with the list `usable()` must return, in order. Rows cover
    // dropping loopback, 169.254 self-assigned addresses, any 127.x address even without
    // `IFF_LOOPBACK`, down interfaces, non-IPv4 families, empty addresses and repeats. For a
    // repeat, the first occurrence keeps its place.
    void keepsUsableAddresses_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << QList<Entry>{} << QStringList{};
        QTest::newRow("self-assigned and loopback only")
            << QList<Entry>{ipv4("127.0.0.1", up | IFF_LOOPBACK), ipv4("169.254.10.20")} << QStringList{};
        QTest::newRow("interface order kept")
            << QList<Entry>{ipv4("127.0.0.1", up | IFF_LOOPBACK), ipv4("192.168.1.20"), ipv4("10.0.0.7")}
            << QStringList{"192.168.1.20", "10.0.0.7"};
        QTest::newRow("same address twice")
            << QList<Entry>{ipv4("192.168.1.20"), ipv4("10.0.0.7"), ipv4("192.168.1.20")}
            << QStringList{"192.168.1.20", "10.0.0.7"};
        QTest::newRow("down interface") << QList<Entry>{ipv4("192.168.1.20", 0), ipv4("10.0.0.7")}
                                        << QStringList{"10.0.0.7"};
        // `IFF_UP` alone is enough; `IFF_RUNNING` is not required for an address to count.
        QTest::newRow("up but not running counts") << QList<Entry>{ipv4("10.0.0.7", IFF_UP)}
                                                   << QStringList{"10.0.0.7"};
        QTest::newRow("127 on another interface") << QList<Entry>{ipv4("127.0.1.1")} << QStringList{};
        QTest::newRow("IPv6 and entries without address")
            << QList<Entry>{{AF_INET6, up, QString()}, {0, up, QString()}, {AF_INET, up, QString()},
                            ipv4("10.0.0.7")}
            << QStringList{"10.0.0.7"};
    }

    void keepsUsableAddresses()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QStringList, expected);
        QCOMPARE(LanAddresses::usable(entries), expected);
    }

    void firstAddressOrLoopbackFromThisComputer()
    {
        const QStringList all = ConfigStore::lanIPv4s();
        QCOMPARE(ConfigStore::lanIPv4(), all.value(0, QStringLiteral("127.0.0.1")));
    }
};

QTEST_GUILESS_MAIN(TestLanAddresses)
#include "tst_lanaddresses.moc"
