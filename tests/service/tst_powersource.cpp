// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PowerSourceSysfs.h"
#include "PowerSourceSystem.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds a fake power supply folder from "name:key=value,key=value;name:...",
// one subfolder per supply and one file per key.
bool makeTree(const QString& root, const QString& description)
{
    // Sections are split on ';' and empty ones are skipped, so an empty description creates no
    // folders and read() sees an empty root.
    const QStringList supplies = description.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& supply : supplies) {
        // The supply name is everything before the first ':', and its files come from the rest
        // split on ','. "AC:type=Mains,online=1" writes AC/type holding "Mains" and AC/online
        // holding "1".
        const QString name = supply.section(QLatin1Char(':'), 0, 0);
        const QString folder = root + QLatin1Char('/') + name;
        if (!QDir().mkpath(folder))
            return false;
        const QStringList files = supply.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& file : files) {
            QFile out(folder + QLatin1Char('/') + file.section(QLatin1Char('='), 0, 0));
            // Truncate lets a later call overwrite a value in place. Files it does not name keep
            // their earlier contents.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            // Each value ends with a newline, as sysfs attribute files do.
            out.write(file.section(QLatin1Char('='), 1).toUtf8() + '\n');
        }
    }
    return true;
}

} // namespace

class TestPowerSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderReading_data();
    void folderReading();
    void missingFolderIsADesktop();
    void withoutUPowerPollsTheFolder();
};

void TestPowerSource::folderReading_data()
{
    // The rows expect device-scope supplies, batteries or mains, to be ignored for both values. A
    // battery without a scope counts as the system's, an online USB source counts as power, and no
    // entries at all reads as on power without a battery.
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("onPower");
    QTest::addColumn<bool>("hasBattery");

    QTest::newRow("laptop on mains") << "AC:type=Mains,online=1;BAT0:type=Battery,status=Charging" << true << true;
    QTest::newRow("laptop on battery") << "AC:type=Mains,online=0;BAT0:type=Battery,status=Discharging" << false
                                       << true;
    QTest::newRow("laptop charging over USB-C")
        << "AC:type=Mains,online=0;ucsi-source-psy-1:type=USB,online=1;BAT0:type=Battery,scope=System,status=Charging"
        << true << true;
    QTest::newRow("laptop on battery with a mouse")
        << "AC:type=Mains,online=0;BAT1:type=Battery,scope=System,status=Discharging;"
           "hidpp_battery_0:type=Battery,scope=Device,status=Discharging"
        << false << true;
    QTest::newRow("laptop without a mains entry, discharging") << "BAT0:type=Battery,status=Discharging" << false
                                                                << true;
    QTest::newRow("laptop without a mains entry, full") << "BAT0:type=Battery,status=Full" << true << true;
    QTest::newRow("desktop with no entries") << "" << true << false;
    QTest::newRow("desktop with a discharging mouse battery only")
        << "hidpp_battery_0:type=Battery,scope=Device,status=Discharging" << true << false;
    QTest::newRow("desktop with an idle USB-C port") << "ucsi-source-psy-1:type=USB,online=0" << true << false;
    QTest::newRow("a device's mains adapter does not count")
        << "AC:type=Mains,online=0;dock:type=Mains,scope=Device,online=1;BAT0:type=Battery,status=Discharging"
        << false << true;
}

void TestPowerSource::folderReading()
{
    QFETCH(QString, tree);
    QFETCH(bool, onPower);
    QFETCH(bool, hasBattery);

    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), tree));
    const PowerSource::Reading reading = PowerSourceSysfs::read(root.path());
    QCOMPARE(reading.onPower, onPower);
    QCOMPARE(reading.hasBattery, hasBattery);
}

void TestPowerSource::missingFolderIsADesktop()
{
    QTemporaryDir root;
    // A root that does not exist must read like a machine with no supplies: on power and without a
    // battery.
    const PowerSource::Reading reading = PowerSourceSysfs::read(root.filePath(QStringLiteral("absent")));
    QVERIFY(reading.onPower);
    QVERIFY(!reading.hasBattery);
}

void TestPowerSource::withoutUPowerPollsTheFolder()
{
    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), QStringLiteral("AC:type=Mains,online=1;BAT0:type=Battery,status=Charging")));
    // A socket path that cannot exist gives a disconnected bus. The object then cannot use UPower,
    // and it reads the folder every 10 ms instead.
    const QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("no-bus"));
    QVERIFY(!noBus.isConnected());

    PowerSourceSystem power(noBus, root.path(), 10ms);
    QSignalSpy onPowerChanged(&power, &PowerSource::onPowerChanged);
    QSignalSpy hasBatteryChanged(&power, &PowerSource::hasBatteryChanged);
    QVERIFY(power.isOnPower());
    QVERIFY(power.hasBattery());
    QVERIFY(!power.usesUPower());

    // Only the online and status files are rewritten. The type files from the first tree remain,
    // so both supplies keep their types.
    QVERIFY(makeTree(root.path(), QStringLiteral("AC:online=0;BAT0:status=Discharging")));
    // QTRY_COMPARE keeps the event loop running so the poll timer can fire. Exactly one change is
    // expected for the one switch.
    QTRY_COMPARE(onPowerChanged.count(), 1);
    QVERIFY(!power.isOnPower());

    // Polls that find the same state announce nothing.
    QTest::qWait(60);
    QCOMPARE(onPowerChanged.count(), 1);
    // The battery never vanished, so hasBattery was never announced.
    QCOMPARE(hasBatteryChanged.count(), 0);

    // Only AC/online changes. BAT0 still reads discharging, and being online alone must bring back
    // on power.
    QVERIFY(makeTree(root.path(), QStringLiteral("AC:online=1")));
    QTRY_COMPARE(onPowerChanged.count(), 2);
    QVERIFY(power.isOnPower());
}

QTEST_GUILESS_MAIN(TestPowerSource)
#include "tst_powersource.moc"
