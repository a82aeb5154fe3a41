// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The Linux firewall probe: firewalld's recorded answers on a fake system
// bus, ufw's two files, how they map onto the verdict, the texts, the
// settings button and the firewalld service definition.
#include "DBusCall.h"
#include "support/FakeSystemBus.h"
#include "Firewall.h"
#include "Loc.h"
#include "SourceDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

using Presence = FirewalldAnswers::Presence;
using Enabled = UfwSettings::Enabled;

// The firewalld bus name. It is also used as the interface name when a call is built.
const QString kFirewalld = u"org.fedoraproject.FirewallD1"_s;

// firewalld known not to run, with every other answer empty. This differs from a default
// FirewalldAnswers{}: the "no firewall manager runs" row gives off, while "nothing could be asked"
// gives unknown.
FirewalldAnswers absent()
{
    FirewalldAnswers answers;
    answers.presence = Presence::absent;
    return answers;
}

// Answers from a running firewalld. std::nullopt stands for an answer that could not be read.
FirewalldAnswers running(std::optional<bool> panic, std::optional<QString> target, std::optional<bool> portOpen)
{
    return {.presence = Presence::running, .panicMode = panic, .zoneTarget = target, .portOpen = portOpen};
}

} // namespace

// Each verdict test goes through pure functions, the fake system bus or the real computer. Rows
// that need the fake bus are skipped when it cannot run.
class TestFirewall : public QObject {
    Q_OBJECT
private:
    // Holds the ufw files written by file() and the config folder set in initTestCase.
    QTemporaryDir m_root;
    FakeSystemBus m_bus;
    // Why the fake bus can't run here. It is empty when it can, and tests that need the bus skip
    // while it is not empty.
    QString m_busMissing;

    // A file with `contents` in the temporary folder; empty contents with
    // `null` true: no file at that path.
    QString file(const QString& name, const QByteArray& contents)
    {
        const QString path = m_root.filePath(name);
        // Removes any file left by an earlier row, so a null row really means no file.
        QFile::remove(path);
        // A null QByteArray() writes no file. A non-null empty QByteArray("") writes an empty
        // file. The rows "not installed" and "empty file, no defaults" tell these apart.
        if (!contents.isNull()) {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(contents) != contents.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // With the default null ufw contents, neither ufw file exists at its path.
    Firewall::Sources sources(const QDBusConnection& bus, const QString& interfaceName = u"lan0"_s,
                              const QByteArray& ufwConf = {}, const QByteArray& ufwDefaults = {})
    {
        return {.bus = bus, .interfaceName = interfaceName, .ufwConf = file(u"ufw.conf"_s, ufwConf),
                .ufwDefaults = file(u"ufw"_s, ufwDefaults)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Points per-user configuration lookups into the temporary root, away from the real user's
        // folder.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        // The text checks compare English wording, so English is chosen once for the whole case.
        Loc::choose(u"en"_s);
        m_busMissing = FakeSystemBus::missing();
        if (m_busMissing.isEmpty())
            QVERIFY(m_bus.start());
    }

    // Maps answers to verdicts. Panic mode blocks all even with the port open. An open port or an
    // ACCEPT target means on. A dropping or default target without the port means blockedApp. An
    // unread zone or service means willAsk. ufw counts only when firewalld is absent or could not
    // be asked.
    void state_data()
    {
        QTest::addColumn<FirewalldAnswers>("firewalld");
        QTest::addColumn<UfwSettings>("ufw");
        QTest::addColumn<FirewallView>("expected");
        const UfwSettings noUfw;
        const UfwSettings ufwAccept{.enabled = Enabled::yes, .inputPolicy = u"ACCEPT"_s};
        const UfwSettings ufwDrop{.enabled = Enabled::yes, .inputPolicy = u"DROP"_s};

        QTest::newRow("no firewall manager runs") << absent() << noUfw
                                                 << FirewallView::off;
        // A default FirewalldAnswers{} means no answer came back at all.
        QTest::newRow("nothing could be asked") << FirewalldAnswers{} << noUfw << FirewallView::unknown;
        QTest::newRow("firewalld: panic mode, even with the port open")
            << running(true, u"ACCEPT"_s, true) << noUfw << FirewallView::blockedAll;
        QTest::newRow("firewalld: zone accepts all") << running(false, u"ACCEPT"_s, false) << noUfw << FirewallView::on;
        QTest::newRow("firewalld: port open") << running(false, u"DROP"_s, true) << noUfw << FirewallView::on;
        QTest::newRow("firewalld: port open, panic mode unread")
            << running(std::nullopt, u"default"_s, true) << noUfw << FirewallView::on;
        QTest::newRow("firewalld: dropping zone without the port")
            << running(false, u"DROP"_s, false) << noUfw << FirewallView::blockedApp;
        QTest::newRow("firewalld: default zone target without the port")
            << running(false, u"default"_s, false) << noUfw << FirewallView::blockedApp;
        QTest::newRow("firewalld: zone unread") << running(false, std::nullopt, std::nullopt) << noUfw
                                               << FirewallView::willAsk;
        QTest::newRow("firewalld: a service unread") << running(false, u"default"_s, std::nullopt) << noUfw
                                                    << FirewallView::willAsk;
        QTest::newRow("firewalld wins over ufw") << running(false, u"DROP"_s, false) << ufwAccept
                                                << FirewallView::blockedApp;
        QTest::newRow("ufw: accepts by default") << absent() << ufwAccept
                                                << FirewallView::on;
        // ufw drops by default and its rules can't be read, so the verdict is willAsk, not
        // blockedApp.
        QTest::newRow("ufw: drops by default, rules unreadable")
            << absent() << ufwDrop << FirewallView::willAsk;
        // With no bus, ufw still decides.
        QTest::newRow("ufw: on without a bus") << FirewalldAnswers{} << ufwDrop << FirewallView::willAsk;
        QTest::newRow("ufw: disabled") << FirewalldAnswers{} << UfwSettings{.enabled = Enabled::no, .inputPolicy = {}}
                                       << FirewallView::off;
        // Without a readable ENABLED value, even an ACCEPT policy gives unknown.
        QTest::newRow("ufw: says nothing usable")
            << absent()
            << UfwSettings{.enabled = Enabled::unreadable, .inputPolicy = u"ACCEPT"_s} << FirewallView::unknown;
    }

    void state()
    {
        QFETCH(FirewalldAnswers, firewalld);
        QFETCH(UfwSettings, ufw);
        QFETCH(FirewallView, expected);
        // state combines both sources, and verdict reduces the result to one FirewallView.
        QCOMPARE(Firewall::state(firewalld, ufw).verdict(), expected);
    }

    // Parsing rules: the last assignment wins. Single or double quotes and surrounding spaces are
    // dropped, and values are read in any case, with the policy kept in upper case. Commented
    // lines don't count. ENABLED values other than yes or no read as unreadable, while the policy
    // is still kept.
    void ufwFiles_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QByteArray>("defaults");
        QTest::addColumn<UfwSettings>("expected");
        // As ufw installs them, then changed by hand.
        const QByteArray enabled = "# /etc/ufw/ufw.conf\n#\n\n# Set to yes to start on boot. If setting this remotely,"
                                   " be sure to add a rule\n# to allow your remote connection before starting ufw. Eg:"
                                   " 'ufw allow 22/tcp'\nENABLED=yes\n\n# Please use the 'ufw' command to set the "
                                   "loglevel. Eg: 'ufw logging medium'.\n# See 'man ufw' for details.\nLOGLEVEL=low\n";
        const QByteArray drop = "# /etc/default/ufw\n#\n\n# Set to yes to apply rules to support IPv6 (no means only "
                                "IPv6 on loopback\n# accepted). You will need to 'disable' and then 'enable' the "
                                "firewall for\n# the changes to take affect.\nIPV6=yes\n\n# Set the default input "
                                "policy to ACCEPT, DROP, or REJECT. Please note that if\n# you change this you will "
                                "most likely want to adjust your rules.\nDEFAULT_INPUT_POLICY=\"DROP\"\n\n# Set the "
                                "default output policy to ACCEPT, DROP, or REJECT.\nDEFAULT_OUTPUT_POLICY=\"ACCEPT\"\n";

        // Missing files give the default UfwSettings{}, unlike an empty conf file, which gives
        // unreadable.
        QTest::newRow("not installed") << QByteArray() << QByteArray() << UfwSettings{};
        QTest::newRow("enabled, dropping") << enabled << drop
                                           << UfwSettings{.enabled = Enabled::yes, .inputPolicy = u"DROP"_s};
        QTest::newRow("disabled") << QByteArray("ENABLED=no\n") << drop
                                  << UfwSettings{.enabled = Enabled::no, .inputPolicy = u"DROP"_s};
        QTest::newRow("single quotes, spaces, lower case, last one counts")
            << QByteArray("ENABLED=no\n  ENABLED = 'YES'  \n") << QByteArray("DEFAULT_INPUT_POLICY='accept'\n")
            << UfwSettings{.enabled = Enabled::yes, .inputPolicy = u"ACCEPT"_s};
        QTest::newRow("commented out") << QByteArray("#ENABLED=yes\n") << QByteArray("#DEFAULT_INPUT_POLICY=ACCEPT\n")
                                       << UfwSettings{.enabled = Enabled::unreadable, .inputPolicy = {}};
        QTest::newRow("empty file, no defaults") << QByteArray("") << QByteArray()
                                                 << UfwSettings{.enabled = Enabled::unreadable, .inputPolicy = {}};
        // A defaults file without a final newline still yields its last line.
        QTest::newRow("another word") << QByteArray("ENABLED=maybe\n") << QByteArray("DEFAULT_INPUT_POLICY=REJECT")
                                      << UfwSettings{.enabled = Enabled::unreadable, .inputPolicy = u"REJECT"_s};
    }

    void ufwFiles()
    {
        QFETCH(QByteArray, conf);
        QFETCH(QByteArray, defaults);
        QFETCH(UfwSettings, expected);
        const UfwSettings read = UfwSettings::read(file(u"ufw.conf"_s, conf), file(u"ufw"_s, defaults));
        // The enum is compared as an int, so a failure prints the two numbers.
        QCOMPARE(int(read.enabled), int(expected.enabled));
        QCOMPARE(read.inputPolicy, expected.inputPolicy);
    }

    // `answers` is the JSON handed to the fake firewalld. The expected target and port come from
    // FirewalldAnswers::ask, and the verdict from Firewall::read.
    void firewalld_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<std::optional<QString>>("target");
        QTest::addColumn<std::optional<bool>>("portOpen");
        QTest::addColumn<FirewallView>("expected");
        const std::optional<bool> unread;
        const std::optional<QString> noTarget;
        // The interface's zone opens the port; the default zone would not.
        const QString zones = uR"("interfaces": {"lan0": "home"}, "defaultZone": "public",
            "services": {"ssh": [["22", "tcp"]], "mdns": [["5353", "udp"]], "pelorin-hub": [["3000", "tcp"]]})"_s;

        // Only home lists port 3000. Reading public instead would have given no open port.
        QTest::newRow("the interface's zone has the port")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\", \"ports\": [[\"3000\", \"tcp\"]]},"
               " \"public\": {\"target\": \"default\"}}}"_s.arg(zones)
            << u"lan0"_s << std::optional(u"default"_s) << std::optional(true) << FirewallView::on;
        // A range such as 1025-65535 counts when it covers 3000.
        QTest::newRow("a port range")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\", \"ports\": [[\"1025-65535\", \"tcp\"]],"
               " \"services\": [\"ssh\"]}}}"_s.arg(zones)
            << u"lan0"_s << std::optional(u"default"_s) << std::optional(true) << FirewallView::on;
        // The port also counts when it comes through a listed service whose definition holds
        // 3000/tcp.
        QTest::newRow("the Hub's service")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\", \"services\": [\"ssh\", \"mdns\","
               " \"pelorin-hub\"]}}}"_s.arg(zones)
            << u"lan0"_s << std::optional(u"default"_s) << std::optional(true) << FirewallView::on;
        // 3000 over UDP doesn't count, and neither does the malformed range "2999-3001x" or
        // services without 3000/tcp. So the port reads as closed.
        QTest::newRow("UDP only, other services")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\", \"ports\": [[\"3000\", \"udp\"], "
               "[\"2999-3001x\", \"tcp\"]], \"services\": [\"ssh\", \"mdns\"]}}}"_s.arg(zones)
            << u"lan0"_s << std::optional(u"default"_s) << std::optional(false) << FirewallView::blockedApp;
        // wlan9 belongs to no zone, so the default zone public is used. Its ACCEPT target makes
        // the verdict on even with the port closed.
        QTest::newRow("no zone for the interface: the default zone")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\"}, \"public\": {\"target\": \"ACCEPT\"}}}"_s.arg(
                   zones)
            << u"wlan9"_s << std::optional(u"ACCEPT"_s) << std::optional(false) << FirewallView::on;
        // An empty interface name also falls back to the default zone, here public with DROP.
        QTest::newRow("interface not known: the default zone")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"ACCEPT\"}, \"public\": {\"target\": \"DROP\"}}}"_s.arg(zones)
            << QString() << std::optional(u"DROP"_s) << std::optional(false) << FirewallView::blockedApp;
        // A zone with no settings reads as target "default" with the port closed.
        QTest::newRow("a zone without a target or ports")
            << u"{%1, \"zones\": {\"home\": {}}}"_s.arg(zones) << u"lan0"_s << std::optional(u"default"_s)
            << std::optional(false) << FirewallView::blockedApp;
        // In panic mode, target and port stay unread and the verdict is blockedAll.
        QTest::newRow("panic mode")
            << u"{%1, \"panic\": true, \"zones\": {\"home\": {\"target\": \"ACCEPT\"}}}"_s.arg(zones) << u"lan0"_s
            << noTarget << unread << FirewallView::blockedAll;
        // A refused zone-settings call leaves target and port unread, so the verdict is willAsk.
        QTest::newRow("zone settings refused without a prompt")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"DROP\"}}, \"refused\": [\"getZoneSettings2\"]}"_s.arg(zones)
            << u"lan0"_s << noTarget << unread << FirewallView::willAsk;
        // A service missing from the definitions leaves the port unread, even with the target
        // known.
        QTest::newRow("a service that cannot be read")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"default\", \"services\": [\"gone\"]}}}"_s.arg(zones)
            << u"lan0"_s << std::optional(u"default"_s) << unread << FirewallView::willAsk;
        // Even with every query refused, firewalld counts as running and the verdict is willAsk.
        QTest::newRow("everything refused")
            << u"{%1, \"zones\": {\"home\": {\"target\": \"ACCEPT\"}}, \"refused\": [\"queryPanicMode\","
               " \"getZoneOfInterface\", \"getDefaultZone\", \"getZoneSettings2\"]}"_s.arg(zones)
            << u"lan0"_s << noTarget << unread << FirewallView::willAsk;
    }

    void firewalld()
    {
        QFETCH(QString, answers);
        QFETCH(QString, interfaceName);
        QFETCH(std::optional<QString>, target);
        QFETCH(std::optional<bool>, portOpen);
        QFETCH(FirewallView, expected);
        if (!m_busMissing.isEmpty())
            QSKIP(qPrintable(m_busMissing + u": no fake firewalld"_s));
        // Registers the fake service under firewalld's name, answering from the row's JSON.
        QVERIFY(m_bus.startService(u"firewalld"_s, kFirewalld, answers));

        const FirewalldAnswers asked =
            QCoro::waitFor(FirewalldAnswers::ask(m_bus.connection(), interfaceName, 3000));
        QCOMPARE(int(asked.presence), int(Presence::running));
        QCOMPARE(asked.zoneTarget, target);
        QCOMPARE(asked.portOpen, portOpen);
        // ufw's files do not count while firewalld runs.
        const QByteArray ufwOn = "ENABLED=yes\n";
        // The ufw files here say enabled and ACCEPT. The expected verdict still comes from
        // firewalld alone: the "UDP only" row stays blockedApp.
        QCOMPARE(QCoro::waitFor(Firewall::read(3000, sources(m_bus.connection(), interfaceName, ufwOn,
                                                             "DEFAULT_INPUT_POLICY=ACCEPT\n"))),
                 expected);
    }

    void withoutFirewalld_data()
    {
        // false means the connection given to Firewall::read is not connected at all.
        QTest::addColumn<bool>("bus");
        QTest::addColumn<QByteArray>("ufwConf");
        QTest::addColumn<QByteArray>("ufwDefaults");
        QTest::addColumn<FirewallView>("expected");
        QTest::newRow("no firewall manager") << true << QByteArray() << QByteArray() << FirewallView::off;
        QTest::newRow("ufw dropping") << true << QByteArray("ENABLED=yes\n")
                                      << QByteArray("DEFAULT_INPUT_POLICY=\"DROP\"\n") << FirewallView::willAsk;
        QTest::newRow("ufw accepting") << true << QByteArray("ENABLED=yes\n")
                                       << QByteArray("DEFAULT_INPUT_POLICY=\"ACCEPT\"\n") << FirewallView::on;
        QTest::newRow("ufw disabled") << true << QByteArray("ENABLED=no\n") << QByteArray() << FirewallView::off;
        QTest::newRow("no bus, no ufw") << false << QByteArray() << QByteArray() << FirewallView::unknown;
        QTest::newRow("no bus, ufw dropping") << false << QByteArray("ENABLED=yes\n")
                                              << QByteArray("DEFAULT_INPUT_POLICY=DROP\n") << FirewallView::willAsk;
    }

    void withoutFirewalld()
    {
        QFETCH(bool, bus);
        QFETCH(QByteArray, ufwConf);
        QFETCH(QByteArray, ufwDefaults);
        QFETCH(FirewallView, expected);
        if (bus && !m_busMissing.isEmpty())
            QSKIP(qPrintable(m_busMissing));
        // Takes away any firewalld service left on the fake bus by the firewalld rows.
        m_bus.stopService();
        // No connection named "none" was ever opened, so this one is not connected.
        const QDBusConnection connection = bus ? m_bus.connection() : QDBusConnection(u"none"_s);
        QCOMPARE(QCoro::waitFor(Firewall::read(3000, sources(connection, u"lan0"_s, ufwConf, ufwDefaults))), expected);
    }

    void thisComputer()
    {
        // No firewall manager here: no system bus (unknown), or one without
        // firewalld (off, or ufw's answer where it is installed).
        const FirewallView view = QCoro::waitFor(Firewall::read(3000));
        // On failure, the verdict prints as its number.
        QVERIFY2(view != FirewallView::checking && view != FirewallView::blockedApp &&
                     view != FirewallView::blockedAll,
                 qPrintable(QString::number(int(view))));
        if (!QFile::exists(u"/etc/ufw/ufw.conf"_s))
            QVERIFY(view == FirewallView::off || view == FirewallView::unknown);
    }

    void callsNeverPromptNorStartServices()
    {
        // Calls built by DBusCall::make must neither allow an interactive authorization prompt nor
        // ask the bus to start the service.
        const QDBusMessage message = DBusCall::make(kFirewalld, u"/"_s, kFirewalld, u"queryPanicMode"_s);
        QVERIFY(!message.isInteractiveAuthorizationAllowed());
        QVERIFY(!message.autoStartService());
    }

    void texts()
    {
        // checking and unknown have no text.
        QCOMPARE(Firewall::text(FirewallView::checking, 3000), QString());
        QCOMPARE(Firewall::text(FirewallView::unknown, 3000), QString());
        QCOMPARE(Firewall::text(FirewallView::on, 3000), u"The firewall is on and lets Pelorin Hub through."_s);
        // Both texts that ask the user to let phones in name the port.
        for (const FirewallView view : {FirewallView::willAsk, FirewallView::blockedApp}) {
            // 41234 differs from 3000, so the port in the text must come from the argument.
            const QString english = Firewall::text(view, 41234);
            QVERIFY2(english.contains(u"TCP connections on port 41234."_s), qPrintable(english));
            // Switches back to English before the check, so a failure never leaves later checks in
            // Spanish.
            Loc::choose(u"es"_s);
            const QString spanish = Firewall::text(view, 41234);
            Loc::choose(u"en"_s);
            QVERIFY2(spanish != english && spanish.contains(u"TCP entrantes en el puerto 41234."_s),
                     qPrintable(spanish));
        }

        Loc::choose(u"es"_s);
        const QString off = Firewall::text(FirewallView::off, 3000);
        Loc::choose(u"en"_s);
        QCOMPARE(off, u"El firewall está desactivado, así que tu teléfono puede llegar a esta computadora."_s);
    }

    // Order tried: firewall-config, then gufw, then the desktop's own settings (KDE's
    // systemsettings or systemsettings5, or GNOME's control center), then nm-connection-editor. If
    // none applies, nothing starts.
    void openSettings_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<QStringList>("started"); // program and arguments; empty: nothing
        const QStringList all{u"firewall-config"_s, u"gufw"_s, u"systemsettings"_s, u"gnome-control-center"_s,
                              u"nm-connection-editor"_s};
        QTest::newRow("firewalld's tool first") << all << QStringList{u"KDE"_s} << QStringList{u"firewall-config"_s};
        QTest::newRow("gufw") << all.mid(1) << QStringList{u"GNOME"_s} << QStringList{u"gufw"_s};
        QTest::newRow("KDE network settings") << all.mid(2) << QStringList{u"KDE"_s}
                                              << QStringList{u"systemsettings"_s, u"kcm_networkmanagement"_s};
        QTest::newRow("Plasma 5") << QStringList{u"systemsettings5"_s} << QStringList{u"KDE"_s}
                                  << QStringList{u"systemsettings5"_s, u"kcm_networkmanagement"_s};
        // GNOME matches even when it is not the first desktop in the list.
        QTest::newRow("GNOME network settings")
            << all.mid(2) << QStringList{u"ubuntu"_s, u"GNOME"_s}
            << QStringList{u"gnome-control-center"_s, u"network"_s};
        QTest::newRow("another desktop") << all.mid(2) << QStringList{u"XFCE"_s}
                                         << QStringList{u"nm-connection-editor"_s};
        // gnome-control-center is installed but not used outside GNOME, so nothing starts.
        QTest::newRow("nothing to open") << QStringList{u"gnome-control-center"_s} << QStringList{u"XFCE"_s}
                                         << QStringList{};
    }

    void openSettings()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, desktops);
        QFETCH(QStringList, started);
        QStringList ran;
        // Stands in for program lookup and launching, so no program really starts. The desktops
        // list comes from the row.
        const DesktopLauncher launcher{
            .findExecutable = [&](const QString& program) {
                return installed.contains(program) ? u"/usr/bin/"_s + program : QString();
            },
            .startDetached = [&](const QString& path, const QStringList& arguments) {
                // Records only the program's file name plus its arguments, in the form the rows
                // expect.
                ran = QStringList{path.section(u'/', -1)} + arguments;
                return true;
            },
            .desktops = desktops,
        };
        // openSettings reports true exactly when it started something.
        QCOMPARE(Firewall::openSettings(launcher), !started.isEmpty());
        QCOMPARE(ran, started);
    }

    void serviceDefinition()
    {
        // Reads the service definition from the source tree and collects every port as
        // protocol/port, along with the short name.
        QFile definition(QStringLiteral(PELORIN_SOURCE_DIR "/data/firewalld/pelorin-hub.xml"));
        QVERIFY(definition.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&definition);
        QStringList ports;
        QString shortName;
        while (!xml.atEnd()) {
            // Only start elements matter. Text, end elements and the rest are skipped.
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"port")
                ports << u"%1/%2"_s.arg(xml.attributes().value(u"protocol"_s), xml.attributes().value(u"port"_s));
            else if (xml.name() == u"short")
                shortName = xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(shortName, u"Pelorin Hub"_s);
        // Exactly one port may be listed.
        QCOMPARE(ports, QStringList{u"tcp/3000"_s}); // the Hub's default main port
    }
};

// Runs the test object under a core application without a GUI.
QTEST_GUILESS_MAIN(TestFirewall)
#include "tst_firewall.moc"
