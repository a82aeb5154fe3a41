// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocTable.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Table rows hold UTF-8 C strings; this turns them into QStrings for comparison.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList placeholders(const QString& s)
{
    // Matches {n} and {n:format}, where the format may hold any characters but braces.
    static const QRegularExpression item(QStringLiteral("\\{\\d+(?::[^{}]*)?\\}"));
    QStringList found;
    for (const QRegularExpressionMatch& m : item.globalMatch(s))
        found << m.captured();
    // Sorted so a translation may reorder its placeholders: "{1} {0}" and "{0} {1}" give the same
    // list, while a repeated {0} still counts twice.
    std::sort(found.begin(), found.end());
    return found;
}

QString leadingSpace(const QString& s)
{
    qsizetype n = 0;
    // Returns the run itself rather than its length, so a tab does not match a space.
    while (n < s.size() && s[n].isSpace())
        ++n;
    return s.left(n);
}

QString trailingSpace(const QString& s)
{
    qsizetype n = 0;
    // Counts from the end; for an all-space string both helpers return the whole string.
    while (n < s.size() && s[s.size() - 1 - n].isSpace())
        ++n;
    return s.right(n);
}

// Words that tie a text to the Mac, in English and in Spanish.
const QRegularExpression& namesTheMac()
{
    // \b keeps Mac, MAC and Dock from matching inside longer words; the other names match
    // anywhere.
    static const QRegularExpression mac(QStringLiteral(
        "\\bMac\\b|\\bMAC\\b|macOS|Finder|menu bar|barra de menús|System Settings|"
        "Configuración del Sistema|Privacy & Security|Privacidad y seguridad|\\bDock\\b"));
    return mac;
}

QSet<QString> sharedKeys()
{
    // A set, so its size in sharedRows tells whether two shared rows repeat an English text.
    QSet<QString> keys;
    for (const LocRow& row : LocTable::rows())
        keys.insert(text(row.en));
    return keys;
}

// Every pair the Spanish table is built from: the shared rows, the Linux rows
// that add a text, and this program's own rows.
QList<std::pair<QString, QString>> allPairs()
{
    QList<std::pair<QString, QString>> pairs;
    for (const LocRow& row : LocTable::rows())
        pairs.append({text(row.en), text(row.es)});
    for (const LocLinuxRow& row : LocTable::linuxRows()) {
        // A Linux row with no Spanish reuses a shared row's text, which the first loop has already
        // added.
        if (row.es)
            pairs.append({text(row.text), text(row.es)});
    }
    for (const LocRow& row : LocTable::ownRows())
        pairs.append({text(row.en), text(row.es)});
    return pairs;
}

} // namespace

class TestLocTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sharedRows();
    void tableHoldsEveryPair();
    void pairKeepsItsMarks_data();
    void pairKeepsItsMarks();
    void linuxRow_data();
    void linuxRow();
    void everyMacTextIsAdapted();
};

void TestLocTable::sharedRows()
{
    // Both counts are equal, so no two shared rows have the same English text.
    QCOMPARE(qsizetype(LocTable::rows().size()), qsizetype(506));
    QCOMPARE(qsizetype(sharedKeys().size()), qsizetype(506));
    // The first row begins with a space, which is part of its key.
    QCOMPARE(text(LocTable::rows().front().en),
             QStringLiteral(" Closing the lid puts most laptops to sleep. To keep backing up with it closed, "
                            "set Windows' lid setting to Do nothing when plugged in."));
    QCOMPARE(text(LocTable::rows().back().en), QStringLiteral("✓ {0} backup is already here"));
}

void TestLocTable::tableHoldsEveryPair()
{
    const QList<std::pair<QString, QString>> pairs = allPairs();
    const QHash<QString, QString>& table = LocTable::es();
    QCOMPARE(table.size(), pairs.size()); // so no key occurs twice
    // Each English text must find its own Spanish, so a later row cannot replace an earlier one's.
    for (const auto& [en, es] : pairs)
        QCOMPARE(table.value(en), es);
}

void TestLocTable::pairKeepsItsMarks_data()
{
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("es");
    int index = 0;
    for (const auto& [en, es] : allPairs())
        QTest::addRow("%d %s", index++, en.left(50).toUtf8().constData()) << en << es;
}

void TestLocTable::pairKeepsItsMarks()
{
    QFETCH(QString, en);
    QFETCH(QString, es);

    QVERIFY(!en.isEmpty());
    QVERIFY(!es.isEmpty());
    QCOMPARE(placeholders(es), placeholders(en));
    QCOMPARE(leadingSpace(es), leadingSpace(en));
    QCOMPARE(trailingSpace(es), trailingSpace(en));
    // Marks whose counts must match in both languages; "Pelorin" is also counted inside "Pelorin
    // Hub", so dropping "Hub" from the name fails too.
    for (const QString& mark : {QStringLiteral("\n"), QStringLiteral("**"), QStringLiteral("\""),
                               QStringLiteral("Pelorin"), QStringLiteral("Pelorin Hub"),
                               QStringLiteral("Hub"), QStringLiteral("…"), QStringLiteral("→"),
                               QStringLiteral("▾"), QStringLiteral("✓"), QStringLiteral("·"),
                               QStringLiteral("“"), QStringLiteral("”"), QStringLiteral("|")}) {
        QVERIFY2(es.count(mark) == en.count(mark), qPrintable(QStringLiteral("count of ") + mark));
    }
}

void TestLocTable::linuxRow_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("es"); // null: the text is a shared row
    for (const LocLinuxRow& row : LocTable::linuxRows()) {
        QTest::newRow(row.text) << text(row.mac) << text(row.text)
                               << (row.es ? text(row.es) : QString());
    }
}

void TestLocTable::linuxRow()
{
    QFETCH(QString, mac);
    QFETCH(QString, text);
    QFETCH(QString, es);

    const QSet<QString> shared = sharedKeys();
    // The Mac text must be a shared row that names the Mac, and its Linux text must not.
    QVERIFY(shared.contains(mac));
    QVERIFY(namesTheMac().match(mac).hasMatch());
    QVERIFY(!namesTheMac().match(text).hasMatch());
    // The Linux text may say more than the Mac one (a port to allow), never less.
    const QStringList linuxPlaceholders = placeholders(text);
    for (const QString& placeholder : placeholders(mac))
        QVERIFY2(linuxPlaceholders.contains(placeholder), qPrintable(placeholder));
    if (es.isNull()) {
        QVERIFY2(shared.contains(text), "a twin must be a shared row");
    } else {
        QVERIFY2(!shared.contains(text), "a shared row needs no Spanish of its own here");
        // The Spanish of an added Linux text must not name the Mac either.
        QVERIFY(!namesTheMac().match(es).hasMatch());
    }
}

void TestLocTable::everyMacTextIsAdapted()
{
    // Collects the Mac text of each Linux row, and separately the Linux texts that carry their own
    // Spanish.
    QSet<QString> adapted;
    QSet<QString> added;
    for (const LocLinuxRow& row : LocTable::linuxRows()) {
        adapted.insert(text(row.mac));
        if (row.es)
            added.insert(text(row.text));
    }
    int macTexts = 0;
    for (const LocRow& row : LocTable::rows()) {
        const QString en = text(row.en);
        if (namesTheMac().match(en).hasMatch()) {
            ++macTexts;
            // Every shared row that names the Mac needs at least one Linux row adapting it.
            QVERIFY2(adapted.contains(en), qPrintable(en));
        }
    }
    // A Mac text may have more than one Linux text, each for its own case.
    QCOMPARE(adapted.size(), macTexts);
    // added is a set, so 18 counts distinct Linux texts with their own Spanish.
    QCOMPARE(added.size(), 18);
}

QTEST_GUILESS_MAIN(TestLocTable)
#include "tst_loctable.moc"
