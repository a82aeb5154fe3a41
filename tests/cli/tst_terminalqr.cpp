// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The pairing code as terminal text reads back as the payload.
#include "PairingPayload.h"
#include "TerminalCode.h"
#include "TerminalQR.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTerminalQR : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesToThePayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("colour");
        const QString key = u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s;
        // Plain output with one address in the payload; the same key serves every row, so only the
        // addresses and the colour vary.
        QTest::newRow("one address") << pairingPayload(3000, key, {u"192.168.1.20"_s}) << false;
        QTest::newRow("three addresses, colour")
            << pairingPayload(47311, key, {u"192.168.1.20"_s, u"10.0.0.5"_s, u"172.16.4.30"_s}) << true;
        // A one-character payload checks that text which is not a pairing payload is drawn and
        // read back too.
        QTest::newRow("short") << u"x"_s << false;
    }

    void decodesToThePayload()
    {
        QFETCH(QString, payload);
        QFETCH(bool, colour);
        // Without a decoder the result cannot be checked, so the row is skipped instead of failed.
        if (!TerminalCode::available())
            QSKIP("zbarimg is not installed (Debian: apt-get install zbar-tools): no QR decoder to read the code back");
        const QStringList lines = TerminalQR::lines(payload, colour);
        QVERIFY(!lines.isEmpty());
        // A square of modules with its quiet zone, two module rows a line.
        const QStringList code = TerminalCode::codeLines(lines.join(u'\n'));
        QCOMPARE(code.size(), lines.size());
        // Each text line holds two module rows, so a code w modules wide with its quiet zone takes
        // (w + 1) / 2 lines: 37 columns give 19 lines.
        QCOMPARE(code.size(), (code.first().size() + 1) / 2);
        for (const QString& line : lines)
            QCOMPARE(line.startsWith(u"\x1b["_s), colour);
        QCOMPARE(TerminalCode::decode(code), std::optional<QString>(payload));
    }

    void quietZoneIsLight()
    {
        const QStringList lines = TerminalQR::lines(u"tessaly://pair?v=2"_s, false);
        QVERIFY(!lines.isEmpty());
        const QString fullRow(lines.first().size(), u'\u2588');
        // Four light module rows on top, four light columns on each side.
        QCOMPARE(lines[0], fullRow);
        QCOMPARE(lines[1], fullRow);
        // The side margins are measured with the shared quietZone constant, so a change to it
        // needs no change here.
        for (const QString& line : lines.mid(0, lines.size() - 1)) {
            QCOMPARE(line.left(TerminalQR::quietZone), QString(TerminalQR::quietZone, u'\u2588'));
            QCOMPARE(line.right(TerminalQR::quietZone), QString(TerminalQR::quietZone, u'\u2588'));
        }
    }

    void refusedPayloadGivesNoLines()
    {
        // A payload of 2000 characters is refused, and refusal yields an empty list rather than a
        // partial drawing.
        QVERIFY(TerminalQR::lines(QString(2000, u'x'), false).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminalQR)
#include "tst_terminalqr.moc"
