// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The pairing code: its payload byte for byte, which code to show, and the
// QR image, read back with a real decoder.
#include "PairingCodeChoice.h"
#include "PairingPayload.h"
#include "QRCodeImage.h"
#include "support/QuietZone.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPairingCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void payload_data()
    {
        // A 64-character token; the payload test looks only at how it is encoded.
        const QString key = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("expected");

        // Each address becomes its own u parameter holding the address and port, percent-encoded,
        // before the t parameter.
        QTest::newRow("two addresses")
            << 3000 << key << QStringList{u"192.168.1.20"_s, u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F192.168.1.20%3A3000&u=http%3A%2F%2F10.0.0.5%3A3000&t="_s + key;
        // With no addresses, loopback is used alone.
        QTest::newRow("no address: loopback alone")
            << 3000 << key << QStringList{}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F127.0.0.1%3A3000&t="_s + key;
        QTest::newRow("three addresses in the order given")
            << 41234 << u"k"_s << QStringList{u"10.0.0.9"_s, u"192.168.0.2"_s, u"172.16.4.1"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.9%3A41234&u=http%3A%2F%2F192.168.0.2%3A41234"
               "&u=http%3A%2F%2F172.16.4.1%3A41234&t=k"_s;
        // Space, plus, slash, question mark, ampersand, equals and percent are all
        // percent-encoded; plus becomes %2B, so a reader can't take it for a space.
        QTest::newRow("space and plus in the token")
            << 3000 << u"a b+c/d?e&f=g%h"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=a%20b%2Bc%2Fd%3Fe%26f%3Dg%25h"_s;
        // Hyphen, dot, underscore and tilde are left as they are.
        QTest::newRow("unreserved marks stay")
            << 3000 << u"A-z.0_9~"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=A-z.0_9~"_s;
        // Letters, combining marks and digits of any script stay; symbols
        // and emoji become their UTF-8 bytes.
        QTest::newRow("unicode letters, marks and digits stay")
            << 3000 << u"ñe\u0301\u0663Ω€😀"_s << QStringList{u"10.0.0.5"_s}
            << u"tessaly://pair?v=2&u=http%3A%2F%2F10.0.0.5%3A3000&t=ñe\u0301\u0663Ω%E2%82%AC%F0%9F%98%80"_s;
        // With a lone surrogate, the whole token, its space included, is expected exactly as
        // given.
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
        // The payload must match character for character.
        QCOMPARE(pairingPayload(port, token, addresses), expected);
    }

    void choose_data()
    {
        using Kind = PairingCodeChoice::Kind;
        // Each row gives profile ids, the selection and whether setup is complete, and expects a
        // kind and, for the profile kind, an id.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<bool>("setupCompleted");
        QTest::addColumn<PairingCodeChoice>("expected");
        const std::optional<QString> none;
        const QStringList two{u"p00000001"_s, u"p00000002"_s};

        // With no profiles, the one-folder code appears only once setup is complete; before that
        // nothing is shown.
        QTest::newRow("no profiles, set up") << QStringList{} << none << true << PairingCodeChoice{Kind::oneFolderCode, {}};
        QTest::newRow("no profiles, not set up") << QStringList{} << none << false << PairingCodeChoice{Kind::nothing, {}};
        // A leftover selection is ignored when there are no profiles.
        QTest::newRow("no profiles, a stale selection")
            << QStringList{} << std::optional(u"p00000001"_s) << true << PairingCodeChoice{Kind::oneFolderCode, {}};
        // A single profile is chosen whatever the selection or setup state.
        QTest::newRow("one profile, no selection")
            << QStringList{u"p00000001"_s} << none << false << PairingCodeChoice{Kind::profile, u"p00000001"_s};
        QTest::newRow("one profile, a selection not among them")
            << QStringList{u"p00000001"_s} << std::optional(u"p0000000f"_s) << true
            << PairingCodeChoice{Kind::profile, u"p00000001"_s};
        // With two profiles, only a selection among them picks one; otherwise the user is asked
        // whose phone it is.
        QTest::newRow("two profiles, no selection") << two << none << true << PairingCodeChoice{Kind::whosePhone, {}};
        QTest::newRow("two profiles, a selection not among them")
            << two << std::optional(u"p0000000f"_s) << true << PairingCodeChoice{Kind::whosePhone, {}};
        QTest::newRow("two profiles, the second selected")
            << two << std::optional(u"p00000002"_s) << true << PairingCodeChoice{Kind::profile, u"p00000002"_s};
    }

    void choose()
    {
        QFETCH(QStringList, ids);
        QFETCH(std::optional<QString>, selected);
        QFETCH(bool, setupCompleted);
        QFETCH(PairingCodeChoice, expected);
        const PairingCodeChoice choice = PairingCodeChoice::choose(ids, selected, setupCompleted);
        // The kinds are compared as ints, so QCOMPARE needs no printer for the enum.
        QCOMPARE(int(choice.kind), int(expected.kind));
        QCOMPARE(choice.profileId, expected.profileId);
    }

    void imageDecodesToThePayload()
    {
        // Without a decoder the image can't be checked, so the test is skipped rather than failed.
        const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is not installed (Debian: apt-get install zbar-tools): no QR decoder to read the code back");

        const QString payload = pairingPayload(
            3000, u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s,
            {u"192.168.1.20"_s, u"10.0.0.5"_s});
        const QImage image = QRCodeImage::make(payload);
        QVERIFY(!image.isNull());

        // 151 bytes fill version 10 (57 modules) at level Q in 8-bit mode;
        // level M would fit them in version 8, level L in version 7. Around
        // them, the four white modules scanners need on a dark background.
        QCOMPARE(payload.toUtf8().size(), 151);
        // A version 10 code is 17 + 4 × 10 = 57 modules on a side.
        const int modules = 17 + 4 * 10;
        // With 4 quiet modules on each side that is 65 modules, and at 12 pixels each, 780 pixels
        // square.
        QCOMPARE(image.size(), QSize((modules + 8) * 12, (modules + 8) * 12));
        QCOMPARE(quietZoneModules(image), 4.0);
        // The finder pattern's corner module fills exactly 12 x 12 pixels.
        QCOMPARE(image.pixelColor(4 * 12 - 1, 4 * 12 - 1), QColor(Qt::white));
        // Pixel 47 is the last of the white quiet zone, pixel 48 starts the black finder module,
        // and pixel 59 is that module's far corner.
        QCOMPARE(image.pixelColor(4 * 12, 4 * 12), QColor(Qt::black));
        QCOMPARE(image.pixelColor(4 * 12 + 11, 4 * 12 + 11), QColor(Qt::black));

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(u"code.png"_s);
        QVERIFY(image.save(file));
        QProcess decoder;
        // Only QR codes are enabled, and raw output leaves out the symbol type before the data.
        decoder.start(zbarimg, {u"--raw"_s, u"--quiet"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, file});
        QVERIFY(decoder.waitForFinished(30000));
        QCOMPARE(decoder.exitCode(), 0);
        // The decoder ends its output with a newline, which chopped(1) drops.
        QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).chopped(1), payload);
    }

    void refusedPayloadGivesNoImage()
    {
        // More bytes than the largest code holds at level Q.
        QVERIFY(QRCodeImage::make(QString(2000, u'x')).isNull());
        // 1000 bytes still fit, so the limit lies between the two sizes.
        QVERIFY(!QRCodeImage::make(QString(1000, u'x')).isNull());
    }
};

QTEST_GUILESS_MAIN(TestPairingCode)
#include "tst_pairingcode.moc"
