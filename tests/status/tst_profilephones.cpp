// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocTable.h"
#include "ProfilePhones.h"
#include "StatusTestSupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace StatusTestSupport;

namespace {

// Checks the ProfilePhones helpers through QTest data tables. shown decides which profile lists a
// tagged phone when the same tag appears under several profiles. text turns one profile's phones
// into names, backup wording and a heading. line fits names into a given width. Each *_data method
// builds rows that its slot fetches and compares, after switching the language with
// Languages::use; kNow fixes the clock so that relative times such as 1 hour ago stay stable.
const QDateTime kNow = at(2024, 5, 3, 15, 5);

// Takes the phone by value and returns the copy with its name, creation time and last backup
// overwritten, so text rows can give phones the same name or no backup time.
PairedPhone backedUp(PairedPhone phone, const QString& name, std::optional<QDateTime> created,
                     std::optional<QDateTime> lastBackup = std::nullopt)
{
    phone.name = name;
    phone.createdAt = created;
    phone.lastBackupAt = lastBackup;
    return phone;
}

} // namespace

class TestProfilePhones : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shown_data();
    void shown();
    void text_data();
    void text();
    void line_data();
    void line();
    void textsHaveRows();

private:
    Languages m_languages;
};

void TestProfilePhones::shown_data()
{
    QTest::addColumn<PhonesByProfile>("read");
    QTest::addColumn<PhonesByProfile>("lastKnown");
    QTest::addColumn<PhonesByProfile>("expected");

    const PairedPhone oldA = taggedPhone(u"a1"_s, u"t"_s, at(2024, 5, 1));
    const PairedPhone newB = taggedPhone(u"b1"_s, u"t"_s, at(2024, 5, 2));
    // Both phones carry tag t and B's copy has the later date, so A's list is expected empty while
    // A itself stays a key.
    QTest::newRow("paired again elsewhere")
        << PhonesByProfile{{u"A"_s, {oldA}}, {u"B"_s, {newB}}} << PhonesByProfile{}
        << PhonesByProfile{{u"A"_s, {}}, {u"B"_s, {newB}}};

    const PairedPhone createdLater = taggedPhone(u"a1"_s, u"t"_s, std::nullopt, at(2024, 5, 2));
    const PairedPhone createdEarlier = taggedPhone(u"b1"_s, u"t"_s, std::nullopt, at(2024, 5, 1));
    QTest::newRow("created later wins")
        << PhonesByProfile{{u"A"_s, {createdLater}}, {u"B"_s, {createdEarlier}}} << PhonesByProfile{}
        << PhonesByProfile{{u"A"_s, {createdLater}}, {u"B"_s, {}}};

    const PairedPhone undatedB = taggedPhone(u"b1"_s, u"t"_s, std::nullopt);
    const PairedPhone undatedA = taggedPhone(u"a1"_s, u"t"_s, std::nullopt);
    // Neither phone has a date, so the order in which the row lists the profiles does not decide;
    // profile A is expected to keep its phone.
    QTest::newRow("tie: first profile id wins")
        << PhonesByProfile{{u"B"_s, {undatedB}}, {u"A"_s, {undatedA}}} << PhonesByProfile{}
        << PhonesByProfile{{u"A"_s, {undatedA}}, {u"B"_s, {}}};

    // B's read failed: its last known list shows and takes part.
    QTest::newRow("last known list")
        << PhonesByProfile{{u"A"_s, {oldA}}} << PhonesByProfile{{u"A"_s, {}}, {u"B"_s, {newB}}}
        << PhonesByProfile{{u"A"_s, {}}, {u"B"_s, {newB}}};

    const PairedPhone untagged = taggedPhone(u"a2"_s, QString(), at(2020, 1, 1));
    const PairedPhone emptyTag = taggedPhone(u"a3"_s, u""_s, at(2020, 1, 1));
    const PairedPhone twin = taggedPhone(u"b2"_s, u"t"_s, at(2024, 4, 1));
    // Phones with a null or an empty tag stay where they are. B holds two phones tagged t and
    // keeps both, even though twin alone is older than oldA, while oldA leaves A.
    QTest::newRow("untagged always, twins together")
        << PhonesByProfile{{u"A"_s, {oldA, untagged, emptyTag}}, {u"B"_s, {twin, newB}}} << PhonesByProfile{}
        << PhonesByProfile{{u"A"_s, {untagged, emptyTag}}, {u"B"_s, {twin, newB}}};
}

void TestProfilePhones::shown()
{
    QFETCH(PhonesByProfile, read);
    QFETCH(PhonesByProfile, lastKnown);
    QFETCH(PhonesByProfile, expected);
    QCOMPARE(ProfilePhones::shown(read, lastKnown), expected);
}

void TestProfilePhones::text_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<PairedPhone>>("phones");
    QTest::addColumn<bool>("mentionsLastBackup");
    QTest::addColumn<PhoneListText>("expected");

    const QString en = u"en"_s;
    const PairedPhone first = backedUp(taggedPhone(u"1"_s, {}, {}), u"iPhone"_s, at(2024, 1, 1), kNow.addSecs(-3600));
    const PairedPhone second = backedUp(taggedPhone(u"2"_s, {}, {}), u"iPad"_s, at(2024, 2, 1), kNow.addSecs(-300));
    const PairedPhone undated = backedUp(taggedPhone(u"3"_s, {}, {}), u"Pixel"_s, {}, {});
    const PairedPhone sameName = backedUp(taggedPhone(u"4"_s, {}, {}), u"iPhone"_s, at(2024, 3, 1), {});

    // Two phones named iPhone give one name, and with a single name the heading carries no count;
    // the backup wording comes from the only phone with a backup time.
    QTest::newRow("same name once") << en << QList{first, sameName} << false
                                    << PhoneListText{{u"iPhone"_s}, u" · last backup 1 hour ago"_s,
                                                     u"Last backup 1 hour ago"_s, u"PHONES"_s};
    // Names come out by creation time, January's iPhone before February's iPad, with the undated
    // Pixel last, whatever the input order; the wording uses the newest backup, 5 minutes before
    // kNow.
    QTest::newRow("first paired first") << en << QList{undated, second, first} << false
                                        << PhoneListText{{u"iPhone"_s, u"iPad"_s, u"Pixel"_s},
                                                         u" · last backup 5 minutes ago"_s,
                                                         u"Last backup 5 minutes ago"_s, u"PHONES · 3"_s};
    // When the state text already mentions the last backup, both backup strings are expected empty
    // while names and heading remain.
    QTest::newRow("state names the backup") << en << QList{first, second} << true
                                            << PhoneListText{{u"iPhone"_s, u"iPad"_s}, {}, {}, u"PHONES · 2"_s};
    QTest::newRow("never backed up") << en << QList{undated} << false
                                     << PhoneListText{{u"Pixel"_s}, {}, {}, u"PHONES"_s};
    QTest::newRow("none") << en << QList<PairedPhone>{} << false << PhoneListText{{}, {}, {}, u"PHONES"_s};
    // This phone backed up at 09:00 the day before kNow, older than first's 14:05, so the Spanish
    // wording still says 1 hour.
    const PairedPhone yesterday = backedUp(taggedPhone(u"5"_s, {}, {}), u"Pixel"_s, at(2024, 3, 1), at(2024, 5, 2, 9));
    QTest::newRow("es") << u"es"_s << QList{first, yesterday} << false
                        << PhoneListText{{u"iPhone"_s, u"Pixel"_s}, u" · último respaldo: hace 1 hora"_s,
                                         u"Último respaldo: hace 1 hora"_s, u"TELÉFONOS · 2"_s};
}

void TestProfilePhones::text()
{
    QFETCH(QString, language);
    QFETCH(QList<PairedPhone>, phones);
    QFETCH(bool, mentionsLastBackup);
    QFETCH(PhoneListText, expected);
    Languages::use(language);
    ProfileStatusResult status;
    status.mentionsLastBackup = mentionsLastBackup;
    QCOMPARE(ProfilePhones::text(phones, status, kNow, zone()), expected);
}

void TestProfilePhones::line_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<qreal>("room");
    QTest::addColumn<QString>("expected");

    const QString en = u"en"_s;
    const QStringList four{u"Ana"_s, u"Ben"_s, u"Cy"_s, u"Dee"_s};
    const QStringList twoLong{u"Alexandra"_s, u"Bartholomew"_s};
    QTest::newRow("none") << en << QStringList{} << 10.0 << QString();
    QTest::newRow("one fits") << en << QStringList{u"Ana"_s} << 3.0 << u"Ana"_s;
    QTest::newRow("one too wide, whole") << en << QStringList{u"Alexandra"_s} << 3.0 << u"Alexandra"_s;
    // Width counts UTF-16 units: "Ana, Ben and Cy" is exactly 15, so all three names fit in room
    // 15, with no comma before the last.
    QTest::newRow("all, no comma before and") << en << four.first(3) << 15.0 << u"Ana, Ben and Cy"_s;
    // All four names take 20 and three plus "and 1 more" take 23, so the longest prefix fitting 19
    // is two names plus "and 2 more": 8 + 11.
    QTest::newRow("first two and more") << en << four << 19.0 << u"Ana, Ben and 2 more"_s;
    // "Alexandra and 1 more" needs 20; the first name is cut to three characters plus the
    // ellipsis, 3 + 1 + 11 = 15.
    QTest::newRow("first name cut") << en << twoLong << 15.0 << u"Ale… and 1 more"_s;
    // Even with no room at all, one character of the first name is kept.
    QTest::newRow("one character left") << en << twoLong << 1.0 << u"A… and 1 more"_s;
    // Cutting to fit 16 would leave "Ana " with a trailing space; the space is dropped, so the
    // result is 15 wide.
    QTest::newRow("space trimmed at the cut") << en << QStringList{u"Ana Maria"_s, u"Bo"_s, u"Cy"_s} << 16.0
                                              << u"Ana… and 2 more"_s;
    // Each emoji is two UTF-16 units, so room 1 still keeps one whole emoji rather than half a
    // surrogate pair.
    QTest::newRow("whole characters") << en << QStringList{u"😀😀😀"_s, u"Bo"_s} << 1.0 << u"😀… and 1 more"_s;
    QTest::newRow("es all") << u"es"_s << four.first(3) << 20.0 << u"Ana, Ben y Cy"_s;
    QTest::newRow("es more") << u"es"_s << four << 16.0 << u"Ana, Ben y 2 más"_s;
}

void TestProfilePhones::line()
{
    QFETCH(QString, language);
    QFETCH(QStringList, names);
    QFETCH(qreal, room);
    QFETCH(QString, expected);
    Languages::use(language);
    // Width is the QString size, so room values in line_data read as counts of UTF-16 units.
    const auto characters = [](const QString& text) { return qreal(text.size()); };
    QCOMPARE(ProfilePhones::line(names, room, characters), expected);
}

void TestProfilePhones::textsHaveRows()
{
    // Keys are checked as written, placeholders included; a missing row fails with the key as its
    // message.
    for (const char* text : {"PHONES", "PHONES · {0}", "last backup {0}", " and ", " and {0} more"})
        QVERIFY2(LocTable::es().contains(QString::fromUtf8(text)), text);
}

QTEST_GUILESS_MAIN(TestProfilePhones)
#include "tst_profilephones.moc"
