// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "KeepAwake.h"
#include "PowerSource.h"
#include "SleepHold.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A hold that records what it was asked and grants or refuses at once.
class RecordingHold : public SleepHold {
public:
    // Records every request. The hold counts as held only when it is asked on and grants is set,
    // so a refusal leaves it released.
    void set(bool on) override
    {
        calls << on;
        held = on && grants;
    }
    bool isHeld() const override { return held; }

    // Every value passed to set, in order, so tests can see repeated or suppressed requests.
    QList<bool> calls;
    bool held = false;
    // Cleared to make the hold refuse, as everyStateChangeRetriesARefusal does.
    bool grants = true;
};

// A power source the test plugs in and unplugs.
class FakePower : public PowerSource {
public:
    // Publishes through PowerSource's publish, with the second field always true here.
    void plug(bool onPower) { publish({onPower, true}); }
};

} // namespace

class TestKeepAwake : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void rule_data();
    void rule();
    void powerTrigger();
    void settingTrigger();
    void everyStateChangeRetriesARefusal();

private:
    // The config is kept in the per-test folder, with the keep-awake setting preset before
    // KeepAwake reads it.
    std::unique_ptr<ConfigStore> makeConfig(bool keepAwake);

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestKeepAwake::init()
{
    // A fresh folder for every test function, so no config file carries over.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

std::unique_ptr<ConfigStore> TestKeepAwake::makeConfig(bool keepAwake)
{
    auto config = std::make_unique<ConfigStore>(m_folder->filePath(QStringLiteral("config.json")),
                                                m_folder->filePath(QStringLiteral("Pelorin")),
                                                [] { return QStringLiteral("127.0.0.1"); });
    config->setKeepAwakeWhenPluggedIn(keepAwake);
    return config;
}

void TestKeepAwake::rule_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("onPower");
    QTest::addColumn<bool>("serviceActive");
    QTest::addColumn<bool>("held");

    // The hold is taken only when the setting is on, the computer is on mains and the service is
    // active. Each later row turns off one of the three.
    QTest::newRow("on, mains, starting or running") << true << true << true << true;
    QTest::newRow("on, mains, stopped or failed") << true << true << false << false;
    QTest::newRow("on, battery, running") << true << false << true << false;
    QTest::newRow("off, mains, running") << false << true << true << false;
}

void TestKeepAwake::rule()
{
    QFETCH(bool, setting);
    QFETCH(bool, onPower);
    QFETCH(bool, serviceActive);
    QFETCH(bool, held);

    auto config = makeConfig(setting);
    FakePower power;
    power.plug(onPower);
    RecordingHold hold;
    KeepAwake keepAwake(*config, power, hold);
    // Constructing KeepAwake alone asks nothing of the hold.
    QVERIFY(hold.calls.isEmpty());

    keepAwake.setServiceActive(serviceActive);
    // One setServiceActive call gives exactly one set call, carrying the rule's result even when
    // that result is false.
    QCOMPARE(hold.calls, QList<bool>{held});
    QCOMPARE(hold.isHeld(), held);
}

void TestKeepAwake::powerTrigger()
{
    auto config = makeConfig(true);
    FakePower power;
    power.plug(true);
    RecordingHold hold;
    KeepAwake keepAwake(*config, power, hold);
    keepAwake.setServiceActive(true);
    QVERIFY(hold.isHeld());

    power.plug(false);
    QVERIFY(!hold.isHeld());
    power.plug(true);
    QVERIFY(hold.isHeld());
    // Only real changes of the power source reach the rule.
    power.plug(true);
    // Repeating the current power state added no call, so the list stays at three.
    QCOMPARE(hold.calls, (QList<bool>{true, false, true}));

    // While the service is stopped, plugging in takes nothing.
    keepAwake.setServiceActive(false);
    // With the service inactive, a power flip back to mains must not take the hold.
    power.plug(false);
    power.plug(true);
    QVERIFY(!hold.isHeld());
}

void TestKeepAwake::settingTrigger()
{
    auto config = makeConfig(false);
    FakePower power;
    power.plug(true);
    RecordingHold hold;
    KeepAwake keepAwake(*config, power, hold);
    keepAwake.setServiceActive(true);
    // With the setting off, activation still calls set(false) once.
    QCOMPARE(hold.calls, QList<bool>{false});

    config->setKeepAwakeWhenPluggedIn(true);
    QVERIFY(hold.isHeld());
    config->setKeepAwakeWhenPluggedIn(false);
    QVERIFY(!hold.isHeld());
    config->setKeepAwakeWhenPluggedIn(false);
    // Setting the value it already has adds no call.
    QCOMPARE(hold.calls, (QList<bool>{false, true, false}));

    // A change while on battery applies the rule with the current power source.
    power.plug(false);
    // While on battery, turning the setting on leaves the hold released. The later plug-in takes
    // it.
    config->setKeepAwakeWhenPluggedIn(true);
    QVERIFY(!hold.isHeld());
    power.plug(true);
    QVERIFY(hold.isHeld());
}

void TestKeepAwake::everyStateChangeRetriesARefusal()
{
    auto config = makeConfig(true);
    FakePower power;
    power.plug(true);
    RecordingHold hold;
    hold.grants = false;
    KeepAwake keepAwake(*config, power, hold);

    // Each setServiceActive asks again, even with the same value, so a refusal is retried: two
    // calls, and still not held.
    keepAwake.setServiceActive(true); // starting
    keepAwake.setServiceActive(true); // running
    QCOMPARE(hold.calls, (QList<bool>{true, true}));
    QVERIFY(!hold.isHeld());

    // Once the hold grants, a power flip applies the rule again and the hold is taken.
    hold.grants = true;
    power.plug(false);
    power.plug(true);
    QVERIFY(hold.isHeld());
}

QTEST_GUILESS_MAIN(TestKeepAwake)
#include "tst_keepawake.moc"
