// The pairing payload's text, byte for byte.
#include "PairingPayload.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Data-driven check: for each row, pairingPayload must return exactly the row's expected string,
// character for character, given the row's port, token and address list.
class TestPairingPayload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void payload_data()
    {
        // A 64-character token shared by the first two rows. It is appended after "t=" unchanged,
        // because every character in it is an unreserved one.
        const QString key = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("expected");

        // Each address becomes its own "u=" parameter. Its whole http URL, with ':' and '/'
        // included, is percent-encoded, and the same port is appended to every address.
        QTest::newRow("two addresses")
            << 3000 << key << QStringList{u"192.168.1.20"_s, u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F192.168.1.20%3A3000&u=http%3A%2F%2F10.0.0.5%3A3000&t="_s + key;
        QTest::newRow("no address: loopback alone")
            << 3000 << key << QStringList{}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F127.0.0.1%3A3000&t="_s + key;
        QTest::newRow("three addresses in the order given")
            << 41234 << u"k"_s << QStringList{u"10.0.0.9"_s, u"192.168.0.2"_s, u"172.16.4.1"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.9%3A41234&u=http%3A%2F%2F192.168.0.2%3A41234"
               "&u=http%3A%2F%2F172.16.4.1%3A41234&t=k"_s;
        // Reserved characters in the token are percent-encoded, '%' included, and a space becomes
        // %20 rather than '+'.
        QTest::newRow("space and plus in the token")
            << 3000 << u"a b+c/d?e&f=g%h"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=a%20b%2Bc%2Fd%3Fe%26f%3Dg%25h"_s;
        QTest::newRow("unreserved marks stay")
            << 3000 << u"A-z.0_9~"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=A-z.0_9~"_s;
        // Letters, combining marks and digits of any script stay; symbols
        // and emoji become their UTF-8 bytes.
        QTest::newRow("unicode letters, marks and digits stay")
            << 3000 << u"ñe\u0301\u0663Ω€😀"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=ñe\u0301\u0663Ω%E2%82%AC%F0%9F%98%80"_s;
        // An unpaired high surrogate has no UTF-8 form. The row expects it, and the space before
        // it, to come out exactly as given.
        QTest::newRow("a lone surrogate goes in unencoded")
            << 3000 << u"a b"_s + QChar(0xD800) << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=a b"_s + QChar(0xD800);
    }

    void payload()
    {
        QFETCH(int, port);
        QFETCH(QString, token);
        QFETCH(QStringList, addresses);
        QFETCH(QString, expected);
        // The arguments go in the order port, token, then addresses.
        QCOMPARE(pairingPayload(port, token, addresses), expected);
    }
};

QTEST_GUILESS_MAIN(TestPairingPayload)
#include "tst_pairingpayload.moc"
