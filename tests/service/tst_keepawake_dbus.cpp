// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The keep-awake hold end to end against fake system services: logind and
// UPower (python3-dbusmock) on a private "system" bus, the desktop session's
// inhibitors on a private session bus, and no bus at all.
#include "ConfigStore.h"
#include "KeepAwake.h"
#include "PowerSourceSystem.h"
#include "SleepHoldDBus.h"
#include "support/FakeSystemBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The exact log lines written when the hold is taken and when it is let go.
const QString kHolding = QStringLiteral("[KeepAwake] holding the computer awake while plugged in");
const QString kLetGo = QStringLiteral("[KeepAwake] let go of the hold");

// Non-null only while a KeepAwakeLog lives, so the handler keeps lines only during that time.
QStringList* capturedLines = nullptr;
QtMessageHandler previousHandler = nullptr;

// Each message also goes on to the previous handler. Only lines starting with "[KeepAwake]" are
// kept.
void captureLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (capturedLines && message.startsWith(QLatin1String("[KeepAwake]")))
        capturedLines->append(message);
    previousHandler(type, context, message);
}

// Collects the "[KeepAwake]" log lines written while it lives.
class KeepAwakeLog {
public:
    // The pointer and the previous handler are globals, so only one KeepAwakeLog may live at a
    // time.
    KeepAwakeLog()
    {
        capturedLines = &lines;
        previousHandler = qInstallMessageHandler(captureLine);
    }
    ~KeepAwakeLog()
    {
        qInstallMessageHandler(previousHandler);
        capturedLines = nullptr;
    }
    qsizetype count(const QString& line) const { return lines.count(line); }

    QStringList lines;
};

// The path of a fixture file under the SERVICE_FIXTURES directory.
QString fixture(const char* name)
{
    return QStringLiteral(SERVICE_FIXTURES "/") + QLatin1String(name);
}

} // namespace

class TestKeepAwakeDBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void holdFollowsTheRule();
    void secondRequestWhileHeldTakesNothing();
    void sessionInhibitor_data();
    void sessionInhibitor();
    void grantAfterLetGoIsGivenBack();
    void destroyedWhileHeldLetsGo();
    void refusalIsLoggedPerTrigger_data();
    void refusalIsLoggedPerTrigger();
    void upowerGivesBatteryPresence();
    void upowerComingAndGoing();

private:
    QStringList inhibitors();
    void setOnBattery(bool onBattery);
    std::unique_ptr<ConfigStore> makeConfig(bool keepAwake);

    // Private buses that let anyone own and call anything and never start a
    // service by activation.
    FakeSystemBus m_systemBus{FakeSystemBus::Role::system, fixture("keepawake-bus.conf")};
    // Both buses use the same config. The session bus hosts the desktop inhibitor mocks that
    // sessionInhibitor starts.
    FakeSystemBus m_sessionBus{FakeSystemBus::Role::session, fixture("keepawake-bus.conf")};
    // Mocks that last the whole run. upowerComingAndGoing stops m_upower and starts it again.
    FakeBusService m_logind;
    FakeBusService m_upower;
    QDBusConnection m_system{QString()};
    QDBusConnection m_session{QString()};
    // Later assigned a connection to a path that does not exist, so it is never connected and
    // stands for "no bus at all".
    QDBusConnection m_noBus{QString()};
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestKeepAwakeDBus::initTestCase()
{
    m_noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    QVERIFY(!m_noBus.isConnected());

    // Skips every test when a tool the fake buses need is missing.
    if (const QString missing = FakeSystemBus::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing + QStringLiteral(": the fake logind and UPower cannot run")));

    QVERIFY(m_systemBus.start());
    QVERIFY(m_sessionBus.start());
    m_system = m_systemBus.connection();
    m_session = m_sessionBus.connection();
    // logind's Inhibit call returns a file descriptor, so the system connection must be able to
    // pass one.
    QVERIFY(m_system.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing);

    QVERIFY(m_systemBus.startMock(m_logind, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")));
    QVERIFY(m_systemBus.startMock(m_upower, QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower")));
}

void TestKeepAwakeDBus::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Each test starts on mains with no inhibitor left over. QTRY is needed because releases
    // arrive asynchronously.
    setOnBattery(false);
    QTRY_VERIFY(inhibitors().isEmpty());
}

QStringList TestKeepAwakeDBus::inhibitors()
{
    // Lists the mock logind's inhibitors as "what|who|why|mode" strings, dropping uid and pid.
    const QDBusMessage reply = m_systemBus.call(QStringLiteral("org.freedesktop.login1"),
                                                QStringLiteral("/org/freedesktop/login1"),
                                                QStringLiteral("org.freedesktop.login1.Manager"),
                                                QStringLiteral("ListInhibitors"));
    QStringList list;
    // A failed call yields one "error: ..." entry, which is never empty and never equals an
    // expected list.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {QStringLiteral("error: ") + reply.errorMessage()};
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        argument.beginStructure();
        argument >> what >> who >> why >> mode >> uid >> pid;
        argument.endStructure();
        list << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
    }
    argument.endArray();
    return list;
}

void TestKeepAwakeDBus::setOnBattery(bool onBattery)
{
    // Sets UPower's OnBattery property on the mock through the standard Properties interface.
    const QDBusMessage reply = m_systemBus.call(
        QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {QStringLiteral("org.freedesktop.UPower"), QStringLiteral("OnBattery"),
         QVariant::fromValue(QDBusVariant(onBattery))});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

std::unique_ptr<ConfigStore> TestKeepAwakeDBus::makeConfig(bool keepAwake)
{
    auto config = std::make_unique<ConfigStore>(m_folder->filePath(QStringLiteral("config.json")),
                                                m_folder->filePath(QStringLiteral("Pelorin")),
                                                [] { return QStringLiteral("127.0.0.1"); });
    config->setKeepAwakeWhenPluggedIn(keepAwake);
    return config;
}

void TestKeepAwakeDBus::holdFollowsTheRule()
{
    // The single logind inhibitor expected: sleep, blocking, with the hold's reason.
    const QString lock = QStringLiteral("sleep|Pelorin Hub|") + SleepHoldDBus::reason() + QStringLiteral("|block");
    KeepAwakeLog log;
    auto config = makeConfig(true);
    // An empty power supply folder reads as a desktop; UPower's answer counts.
    PowerSourceSystem power(m_system, m_folder->filePath(QStringLiteral("power")), 60s);
    // UPower's answer arrives asynchronously, so the test waits before relying on it.
    QTRY_VERIFY(power.usesUPower());
    SleepHoldDBus hold(m_system, m_session);
    KeepAwake keepAwake(*config, power, hold);

    keepAwake.setServiceActive(true);
    // Taking the hold waits on a bus reply. Letting go shows at once in isHeld, but the inhibitor
    // disappears only later.
    QTRY_VERIFY(hold.isHeld());
    QCOMPARE(inhibitors(), QStringList{lock});
    QCOMPARE(log.lines, QStringList{kHolding});

    // Unplugged: the lock goes; plugged in again: it comes back.
    setOnBattery(true);
    QTRY_VERIFY(!power.isOnPower());
    // As soon as the power source reports battery, the hold reads as released, with no waiting.
    QVERIFY(!hold.isHeld());
    QTRY_VERIFY(inhibitors().isEmpty());
    setOnBattery(false);
    QTRY_VERIFY(hold.isHeld());
    QCOMPARE(inhibitors(), QStringList{lock});

    // The setting: off lets go at once, on takes it again at once.
    config->setKeepAwakeWhenPluggedIn(false);
    QVERIFY(!hold.isHeld());
    QTRY_VERIFY(inhibitors().isEmpty());
    config->setKeepAwakeWhenPluggedIn(true);
    QTRY_VERIFY(hold.isHeld());

    // The service stops.
    keepAwake.setServiceActive(false);
    QVERIFY(!hold.isHeld());
    QTRY_VERIFY(inhibitors().isEmpty());

    // Three take-and-let-go pairs, one for each trigger: power, the setting, and the service.
    QCOMPARE(log.lines, (QStringList{kHolding, kLetGo, kHolding, kLetGo, kHolding, kLetGo}));
}

void TestKeepAwakeDBus::secondRequestWhileHeldTakesNothing()
{
    KeepAwakeLog log;
    SleepHoldDBus hold(m_system, m_session);
    hold.set(true);
    // A second request while the first is in flight, and a third while held, add no inhibitor and
    // no log line.
    hold.set(true); // while asking
    QTRY_VERIFY(hold.isHeld());
    hold.set(true); // while held
    QTest::qWait(100);
    QCOMPARE(inhibitors().size(), 1);
    QCOMPARE(log.lines, QStringList{kHolding});
}

void TestKeepAwakeDBus::sessionInhibitor_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logind");
    QTest::addColumn<QString>("inhibitCall");
    QTest::addColumn<QString>("releaseCall");

    const QString reason = SleepHoldDBus::reason();
    // The calls the session mock must log, once for taking the hold and once for releasing it.
    QTest::newRow("GNOME") << fixture("keepawake-gnome-session.py") << "org.gnome.SessionManager" << true
                           << "Inhibit \"pelorin-hub\" 0 \"" + reason + "\" 4" << "Uninhibit 101";
    QTest::newRow("KDE or XFCE") << fixture("keepawake-power-management.py") << "org.freedesktop.PowerManagement"
                                 << true << "Inhibit \"Pelorin Hub\" \"" + reason + "\"" << "UnInhibit 201";
    // Without logind, the hold still counts as held through the session inhibitor alone, and
    // logind lists nothing.
    QTest::newRow("GNOME without logind") << fixture("keepawake-gnome-session.py") << "org.gnome.SessionManager"
                                          << false << "Inhibit \"pelorin-hub\" 0 \"" + reason + "\" 4"
                                          << "Uninhibit 101";
    // With no session mock, logind alone provides the hold.
    QTest::newRow("no session inhibitor") << QString() << QString() << true << QString() << QString();
}

void TestKeepAwakeDBus::sessionInhibitor()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, name);
    QFETCH(bool, logind);
    QFETCH(QString, inhibitCall);
    QFETCH(QString, releaseCall);

    FakeBusService mock;
    if (!templateFile.isEmpty())
        QVERIFY(m_sessionBus.startMock(mock, templateFile, name));

    KeepAwakeLog log;
    // m_noBus takes the place of the system bus when the row turns logind off.
    SleepHoldDBus hold(logind ? m_system : m_noBus, m_session);
    hold.set(true);
    QTRY_VERIFY(hold.isHeld());
    QCOMPARE(inhibitors().size(), logind ? 1 : 0);
    if (!templateFile.isEmpty())
        QTRY_VERIFY(mock.output().contains(inhibitCall));

    hold.set(false);
    QVERIFY(!hold.isHeld());
    QTRY_VERIFY(inhibitors().isEmpty());
    if (!templateFile.isEmpty())
        QTRY_VERIFY(mock.output().contains(releaseCall));
    QCOMPARE(log.lines, (QStringList{kHolding, kLetGo}));
}

void TestKeepAwakeDBus::grantAfterLetGoIsGivenBack()
{
    FakeBusService gnome;
    QVERIFY(m_sessionBus.startMock(gnome, fixture("keepawake-gnome-session.py"),
                      QStringLiteral("org.gnome.SessionManager")));
    KeepAwakeLog log;
    SleepHoldDBus hold(m_system, m_session);

    // Let go before any answer came: both grants are given back.
    hold.set(true);
    // Letting go before either reply arrives: both grants, when they come, must be given back.
    hold.set(false);
    QTRY_VERIFY(gnome.output().contains(QLatin1String("Uninhibit 101")));
    QTRY_VERIFY(inhibitors().isEmpty());
    QVERIFY(!hold.isHeld());

    // Taken again while the first answers are on their way: only the second
    // grants are kept.
    hold.set(true);
    // Set, unset, set in quick succession: grants from the first request are returned, and one
    // inhibitor and one session grant remain.
    hold.set(false);
    hold.set(true);
    QTRY_VERIFY(hold.isHeld());
    QTRY_VERIFY(gnome.output().contains(QLatin1String("Uninhibit 102")));
    QTRY_COMPARE(inhibitors().size(), 1);
    // After a pause, a check that no late grant added a second inhibitor.
    QTest::qWait(100);
    QCOMPARE(inhibitors().size(), 1);
    QVERIFY(!gnome.output().contains(QLatin1String("Uninhibit 103")));

    hold.set(false);
    QTRY_VERIFY(gnome.output().contains(QLatin1String("Uninhibit 103")));
    QTRY_VERIFY(inhibitors().isEmpty());
    // A bus that answers before the next call (a slow main thread) grants a hold
    // that the let go then gives back: either way, each hold is let go in turn.
    QVERIFY(!log.lines.isEmpty() && log.lines.size() % 2 == 0);
    // The number of pairs depends on timing, but lines must alternate, starting with holding.
    for (qsizetype i = 0; i < log.lines.size(); ++i)
        QCOMPARE(log.lines.at(i), i % 2 == 0 ? kHolding : kLetGo);
}

void TestKeepAwakeDBus::destroyedWhileHeldLetsGo()
{
    KeepAwakeLog log;
    {
        // Destroying the hold while it is held must release its inhibitor.
        SleepHoldDBus hold(m_system, m_session);
        hold.set(true);
        QTRY_VERIFY(hold.isHeld());
        QCOMPARE(inhibitors().size(), 1);
    }
    QTRY_VERIFY(inhibitors().isEmpty());
    QCOMPARE(log.lines, (QStringList{kHolding, kLetGo}));
}

void TestKeepAwakeDBus::refusalIsLoggedPerTrigger_data()
{
    QTest::addColumn<bool>("anyBus");
    QTest::addColumn<QString>("code");

    // Each row names the D-Bus error expected in the log: no connection at all, or a bus where no
    // one owns logind's name.
    QTest::newRow("no buses") << false << "org.freedesktop.DBus.Error.Disconnected";
    QTest::newRow("a system bus without logind") << true << "org.freedesktop.DBus.Error.ServiceUnknown";
}

void TestKeepAwakeDBus::refusalIsLoggedPerTrigger()
{
    QFETCH(bool, anyBus);
    QFETCH(QString, code);

    // The session bus stands in for a system bus on which logind does not run.
    const QDBusConnection system = anyBus ? m_session : m_noBus;
    const QDBusConnection session = anyBus ? m_session : m_noBus;
    const QString refusal = QStringLiteral("[KeepAwake] the system refused the hold (%1)").arg(code);

    KeepAwakeLog log;
    auto config = makeConfig(true);
    PowerSourceSystem power(system, m_folder->filePath(QStringLiteral("power")), 60s);
    SleepHoldDBus hold(system, session);
    KeepAwake keepAwake(*config, power, hold);

    // Starting, running, and the setting turned back on each log one refusal. Turning the setting
    // off logs nothing, since no hold exists.
    keepAwake.setServiceActive(true); // starting
    QTRY_COMPARE(log.count(refusal), 1);
    keepAwake.setServiceActive(true); // running: asks again
    QTRY_COMPARE(log.count(refusal), 2);
    config->setKeepAwakeWhenPluggedIn(false);
    config->setKeepAwakeWhenPluggedIn(true);
    QTRY_COMPARE(log.count(refusal), 3);
    // After a pause the log holds only the three refusals, with no holding or let-go line.
    QTest::qWait(100);
    QCOMPARE(log.lines, QStringList(3, refusal));
    QVERIFY(!hold.isHeld());
    // With no UPower and an empty power folder, the source reports mains.
    QVERIFY(power.isOnPower());
    QVERIFY(!power.usesUPower());
}

void TestKeepAwakeDBus::upowerGivesBatteryPresence()
{
    const QString displayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
    // Sets Type and IsPresent on UPower's display device through the dbusmock interface.
    auto setDisplay = [&](uint type, bool present) {
        const QDBusMessage reply = m_systemBus.call(
            QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetDeviceProperties"),
            {QVariant::fromValue(QDBusObjectPath(displayDevice)),
             QVariantMap{{QStringLiteral("Type"), type}, {QStringLiteral("IsPresent"), present}}});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    };

    // A laptop: its battery is the display device. The power supply folder
    // (empty: a desktop) is overruled.
    setDisplay(2, true);
    {
        // Scoped, so this instance is destroyed before the next one is made.
        PowerSourceSystem power(m_system, m_folder->filePath(QStringLiteral("power")), 60s);
        QTRY_VERIFY(power.usesUPower());
        QVERIFY(power.hasBattery());
    }
    // A desktop.
    setDisplay(0, false);
    PowerSourceSystem power(m_system, m_folder->filePath(QStringLiteral("power")), 60s);
    QTRY_VERIFY(power.usesUPower());
    QVERIFY(!power.hasBattery());
}

void TestKeepAwakeDBus::upowerComingAndGoing()
{
    // The folder says "on battery"; UPower, while it runs, says "on mains".
    const QString folder = m_folder->filePath(QStringLiteral("power"));
    // A fake BAT0 supply whose type and status files describe a discharging battery.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/BAT0")));
    for (const auto& [name, text] : {std::pair{"type", "Battery"}, std::pair{"status", "Discharging"}}) {
        QFile file(folder + QStringLiteral("/BAT0/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) > 0);
    }

    // UPower already runs: its answer may come before the constructor ends.
    PowerSourceSystem power(m_system, folder, 60s);
    QTRY_VERIFY(power.usesUPower());
    QVERIFY(power.isOnPower());

    // Once UPower is gone, the source falls back to the folder and reports battery.
    m_upower.stop();
    QTRY_VERIFY(!power.usesUPower());
    QVERIFY(!power.isOnPower());

    // The mock is restarted under the same name. The source notices and follows UPower's answer
    // again.
    QVERIFY(m_systemBus.startMock(m_upower, QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower")));
    QTRY_VERIFY(power.usesUPower());
    QVERIFY(power.isOnPower());
}

QTEST_GUILESS_MAIN(TestKeepAwakeDBus)
#include "tst_keepawake_dbus.moc"
