// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Carrying a phone's custom name to its other records: the renames sent,
// their back-off, and the names shown afterwards.

#include "NameCarrying.h"
#include "ProfilePhones.h"
#include "status/StatusTestSupport.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace StatusTestSupport;

namespace {

// A fixed time keeps back-off ages exact: 599 s before it is still backing off, and 600 s before
// it is not.
const QDateTime kNow = at(2024, 5, 3, 15, 5);

// One rename request as the fake rename function receives it; defaulted equality lets the recorded
// and expected lists be compared in order.
struct Call {
    QString profile;
    QString phoneId;
    QString name;
    friend bool operator==(const Call&, const Call&) = default;
};

} // namespace

// Registers Call so that lists of it can be a test data column.
Q_DECLARE_METATYPE(Call)

class TestNameCarrying : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carry_data();
    void carry();
};

void TestNameCarrying::carry_data()
{
    QTest::addColumn<PhonesByProfile>("read");
    QTest::addColumn<NameCarryFailures>("failedAt");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<Call>>("calls");
    QTest::addColumn<NameCarryFailures>("expectedFailedAt");
    QTest::addColumn<QString>("shownName"); // B's record in the shown map afterwards

    // A's phone has a custom name. B's phone shares the tag "t", is seen later and has no custom
    // name, so A's name is carried to B.
    const PairedPhone mum = named(taggedPhone(u"a1"_s, u"t"_s, at(2024, 5, 1)), u"Mum's phone"_s);
    const PairedPhone fresh = taggedPhone(u"b1"_s, u"t"_s, at(2024, 5, 2));
    const PhonesByProfile read{{u"A"_s, {mum}}, {u"B"_s, {fresh}}};
    // Failures are keyed as profile, slash, phone id.
    const QString key = u"B/b1"_s;
    const Call call{u"B"_s, u"b1"_s, u"Mum's phone"_s};

    QTest::newRow("carried") << read << NameCarryFailures{} << true << QList{call} << NameCarryFailures{}
                             << u"Mum's phone"_s;
    // A refused rename records the failure at kNow, and B keeps its own name.
    QTest::newRow("failed") << read << NameCarryFailures{} << false << QList{call}
                            << NameCarryFailures{{key, kNow}} << fresh.name;
    // 599 s after a failure no call is made, and the entry stays as it was.
    QTest::newRow("backing off") << read << NameCarryFailures{{key, kNow.addSecs(-599)}} << true << QList<Call>{}
                                 << NameCarryFailures{{key, kNow.addSecs(-599)}} << fresh.name;
    // At exactly 600 s the rename is tried again; success removes the entry.
    QTest::newRow("tried again after 600 s") << read << NameCarryFailures{{key, kNow.addSecs(-600)}} << true
                                             << QList{call} << NameCarryFailures{} << u"Mum's phone"_s;
    // B is still within its 599 s, so nothing is sent. The entry for a phone absent from the read
    // data is dropped even so.
    QTest::newRow("a vanished phone's old failure is forgotten")
        << read << NameCarryFailures{{key, kNow.addSecs(-599)}, {u"B/gone"_s, kNow.addSecs(-600)}} << true
        << QList<Call>{} << NameCarryFailures{{key, kNow.addSecs(-599)}} << fresh.name;
    // A name of only spaces and a tab does not count as a name to carry, so nothing is sent.
    QTest::newRow("blank name stays")
        << PhonesByProfile{{u"A"_s, {named(mum, u" \t "_s)}}, {u"B"_s, {fresh}}} << NameCarryFailures{} << true
        << QList<Call>{} << NameCarryFailures{} << fresh.name;

    // The most recently seen custom name goes, with its spaces.
    const PairedPhone older = named(taggedPhone(u"c1"_s, u"t"_s, at(2024, 4, 1)), u"Old name"_s);
    // A's custom name (seen May 1) is newer than C's (April 1), so B (May 3) receives " New name "
    // untrimmed.
    const PairedPhone newer = named(taggedPhone(u"a1"_s, u"t"_s, at(2024, 5, 1)), u" New name "_s);
    const PairedPhone latest = taggedPhone(u"b1"_s, u"t"_s, at(2024, 5, 3));
    QTest::newRow("latest custom name")
        << PhonesByProfile{{u"A"_s, {newer}}, {u"B"_s, {latest}}, {u"C"_s, {older}}} << NameCarryFailures{} << true
        << QList{Call{u"B"_s, u"b1"_s, u" New name "_s}} << NameCarryFailures{} << u" New name "_s;
}

void TestNameCarrying::carry()
{
    QFETCH(PhonesByProfile, read);
    QFETCH(NameCarryFailures, failedAt);
    QFETCH(bool, accepted);
    QFETCH(QList<Call>, calls);
    QFETCH(NameCarryFailures, expectedFailedAt);
    QFETCH(QString, shownName);

    // The expected map starts from the same shown map that NameCarrying gets.
    const PhonesByProfile shown = ProfilePhones::shown(read, {});
    QList<Call> made;
    // Records each call in order and answers with the row's accepted value.
    const auto rename = [&](QString profile, QString phoneId, QString name) -> QCoro::Task<bool> {
        made << Call{profile, phoneId, name};
        co_return accepted;
    };
    const NameCarry carry = QCoro::waitFor(NameCarrying::carry(read, shown, failedAt, kNow, rename));

    QCOMPARE(made, calls);
    QCOMPARE(carry.failedAt, expectedFailedAt);
    PhonesByProfile expectedShown = shown;
    // B's single record becomes shownName and is marked custom only when the name changes;
    // otherwise the shown map must come back untouched.
    PairedPhone& record = expectedShown[u"B"_s].first();
    if (record.name != shownName) {
        record.name = shownName;
        record.hasCustomName = true;
    }
    QCOMPARE(carry.shown, expectedShown);
}

QTEST_GUILESS_MAIN(TestNameCarrying)
#include "tst_namecarrying.moc"
