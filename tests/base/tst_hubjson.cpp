// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubJson.h"

#include <QJsonArray>
#include <QTest>

// Checks the byte-exact encoding and the single date form used for the hub's JSON.
class TestHubJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesSortedIndentedWithPlainSlashes()
    {
        const QJsonObject object{
            {QStringLiteral("zeta"), 1},
            {QStringLiteral("alpha"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/home/ana/Fotos Ñ")},
                                                  {QStringLiteral("list"), QJsonArray{}}}},
        };
        // Keys are sorted at every level (alpha before zeta, list before path), with four-space
        // indentation. The empty array still takes two lines, slashes stay unescaped, non-ASCII is
        // written as UTF-8 and not escaped, and a final newline ends the text.
        QCOMPARE(HubJson::encode(object),
                 QByteArray("{\n"
                            "    \"alpha\": {\n"
                            "        \"list\": [\n"
                            "        ],\n"
                            "        \"path\": \"/home/ana/Fotos \xc3\x91\"\n"
                            "    },\n"
                            "    \"zeta\": 1\n"
                            "}\n"));
    }

    // Only a complete object with nothing after it decodes. Arrays, cut-off JSON, trailing text
    // and empty input give no value.
    void decodesOnlyObjects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isObject");
        QTest::newRow("object") << QByteArray("{\"a\": 1}") << true;
        QTest::newRow("array") << QByteArray("[1]") << false;
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << false;
        QTest::newRow("trailing text") << QByteArray("{} x") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void decodesOnlyObjects()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isObject);
        QCOMPARE(HubJson::decodeObject(bytes).has_value(), isObject);
    }

    void formatsWholeSecondsInUtc()
    {
        // 20:30:00.999 at UTC+2 becomes 18:30:00Z. The 999 ms are dropped, not rounded up to the
        // next second.
        const QDateTime local(QDate(2024, 5, 1), QTime(20, 30, 0, 999), Qt::OffsetFromUTC, 2 * 3600);
        QCOMPARE(HubJson::formatDate(local), QStringLiteral("2024-05-01T18:30:00Z"));
    }

    void parsesExactlyOneForm_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid date in the row means the text must be refused.
        QTest::addColumn<QDateTime>("date"); // invalid: refused
        const QDateTime refused;
        QTest::newRow("the form") << "2024-05-01T18:30:00Z"
                                  << QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC);
        QTest::newRow("leap day") << "2024-02-29T00:00:59Z"
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 59), Qt::UTC);
        QTest::newRow("fractional seconds") << "2024-05-01T18:30:00.250Z" << refused;
        QTest::newRow("offset") << "2024-05-01T18:30:00+00:00" << refused;
        QTest::newRow("no zone") << "2024-05-01T18:30:00" << refused;
        QTest::newRow("lowercase") << "2024-05-01t18:30:00z" << refused;
        QTest::newRow("space for T") << "2024-05-01 18:30:00Z" << refused;
        QTest::newRow("date only") << "2024-05-01" << refused;
        // 2023 is not a leap year, so February 29 doesn't exist.
        QTest::newRow("no such day") << "2023-02-29T18:30:00Z" << refused;
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << refused;
        // A digit outside 0–9 in the last place must be refused.
        QTest::newRow("other digits") << QStringLiteral("2024-05-01T18:30:0\u0661Z") << refused;
        QTest::newRow("surrounding space") << " 2024-05-01T18:30:00Z" << refused;
    }

    void parsesExactlyOneForm()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        const std::optional<QDateTime> parsed = HubJson::parseDate(text);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed) {
            QCOMPARE(*parsed, date);
            // Every accepted text formats back to exactly the same characters.
            QCOMPARE(HubJson::formatDate(*parsed), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestHubJson)
#include "tst_hubjson.moc"
