// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The update control over the system's package manager, against a fake of
// its D-Bus service on a private bus: whether it can check, a check that
// finds a newer version, none, or fails; an install held back while a phone
// is backing up; the daily check with its notification; the two switches.

#include "support/FakeSystemBus.h"
#include "support/TestHttpServer.h"
#include "FakePackageManager.h"

#include "ConfigStore.h"
#include "Loc.h"
#include "PackageUpdates.h"
#include "support/ServiceRuns.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Phase = Updates::Phase;

namespace {

const QString kProgram = QStringLiteral("/usr/bin/pelorin-hub");
// Package ids in the form name;version;arch;data. kNewer shares the Hub's name and carries the
// version the tests expect to see offered. kOther is another package, which must not count as an
// update of the Hub.
const QString kInstalled = QStringLiteral("pelorin-hub;1.2.0;amd64;installed:stable");
const QString kNewer = QStringLiteral("pelorin-hub;1.3.0;amd64;stable");
const QString kOther = QStringLiteral("libfoo1;2.0;amd64;stable");

// Only the body is set, so the status stays at the reply's default. These are the answers of the
// backup service's /hub/busy endpoint.
TestHttpServer::Reply busyReply(bool busy)
{
    TestHttpServer::Reply reply;
    reply.body = busy ? R"({"backing_up": true})" : R"({"backing_up": false})";
    return reply;
}

} // namespace

class TestPackageUpdates : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<FakeSystemBus> m_bus;
    std::unique_ptr<FakePackageManager> m_fake;
    std::unique_ptr<ConfigStore> m_config;
    // Constructed in init() with the config as its parent, so resetting m_config also ends this
    // server.
    TestHttpServer* m_service = nullptr;

    // The control on the private bus, checking on its own after `firstCheck`
    // (never, by default, within a test).
    std::unique_ptr<PackageUpdates> control(std::chrono::milliseconds firstCheck = 1h)
    {
        // Both connections in the setup are the private bus, so the fake's two services are
        // reached there. The short gate pause keeps the holds in the install tests brief.
        PackageUpdates::Setup setup{m_bus->connection(), m_bus->connection(), kProgram};
        setup.gatePause = 100ms;
        setup.firstCheck = firstCheck;
        return std::make_unique<PackageUpdates>(*m_config, setup);
    }

    // A started control that knows the Hub's package.
    std::unique_ptr<PackageUpdates> startedControl(std::chrono::milliseconds firstCheck = 1h)
    {
        auto updates = control(firstCheck);
        updates->start();
        // Returns nullptr if the package lookup has not allowed checks within 10 s. Every caller
        // QVERIFYs the result.
        if (!QTest::qWaitFor([&] { return updates->canCheck(); }, 10000))
            return nullptr;
        return updates;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test runs against the private bus, so without dbus-daemon the whole case is
        // skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed (Debian: apt-get install dbus-daemon)");
    }

    void init()
    {
        m_bus = std::make_unique<FakeSystemBus>();
        QVERIFY(m_bus->start());
        // Each test gets a fresh bus and fake. The fake is scripted so the program is owned by the
        // installed package and the update list holds the Hub's newer version.
        m_fake = std::make_unique<FakePackageManager>(m_bus->address());
        QVERIFY(m_fake->ready());
        m_fake->program = kProgram;
        m_fake->owner = kInstalled;
        m_fake->updates = {kOther, kNewer};
        QFile::remove(m_home.filePath(QStringLiteral("config.json")));
        m_config = std::make_unique<ConfigStore>(m_home.filePath(QStringLiteral("config.json")), m_home.path(),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        m_service = new TestHttpServer(m_config.get());
        m_service->answer("/hub/busy", busyReply(false));
        // The backup service says no phone is backing up unless a test changes that.
        m_config->setPort(m_service->port());
    }

    void cleanup()
    {
        // Language goes back to English for the next test. Teardown runs config first (taking the
        // HTTP server with it), then the fake, then the bus the fake is connected to.
        Loc::choose(QStringLiteral("en"));
        m_config.reset();
        m_fake.reset();
        m_bus.reset();
    }

    void canCheckOnlyWhenInstalledAsAPackage_data()
    {
        QTest::addColumn<bool>("serviceThere");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("expected");
        QTest::newRow("installed as a package") << true << kInstalled << true;
        QTest::newRow("run from a build tree") << true << QString() << false;
        QTest::newRow("no package manager") << false << kInstalled << false;
    }

    void canCheckOnlyWhenInstalledAsAPackage()
    {
        QFETCH(bool, serviceThere);
        QFETCH(QString, owner);
        QFETCH(bool, expected);
        m_fake->owner = owner;
        // Dropping the fake gives up both names, leaving no package manager on the bus.
        if (!serviceThere)
            m_fake.reset();
        const auto updates = control();
        QSignalSpy changed(updates.get(), &Updates::canCheckChanged);
        // Before start() nothing has been looked up, so checks are not yet allowed.
        QVERIFY(!updates->canCheck());
        updates->start();
        if (serviceThere)
            QTRY_COMPARE(m_fake->count(QStringLiteral("SearchFiles")), 1);
        if (expected)
            QTRY_VERIFY(updates->canCheck());
        else
            QTest::qWait(300); // no answer that would allow checks comes
        QCOMPARE(updates->canCheck(), expected);
        QCOMPARE(changed.count(), expected ? 1 : 0);

        // Without it, asking to check does nothing.
        updates->checkNow();
        // checkNow() changes the phase only when checks are allowed.
        QCOMPARE(updates->progress().phase, expected ? Phase::checking : Phase::idle);
    }

    void startingTwiceMakesOneController()
    {
        const auto updates = control();
        updates->start();
        updates->start();
        QTRY_VERIFY(updates->canCheck());
        QTest::qWait(200);
        // calls records every transaction method, so a size of 1 means the second start() made no
        // second lookup.
        QCOMPARE(m_fake->calls.size(), 1);
        QCOMPARE(m_fake->calls.first().arguments.value(1).toStringList(), QStringList{kProgram});
    }

    void checkFindsWhatTheManagerSays_data()
    {
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<std::optional<QString>>("refreshError");
        QTest::addColumn<bool>("vanish");
        QTest::addColumn<std::optional<uint>>("exit");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("language");
        const QString en = QStringLiteral("en");
        const QString es = QStringLiteral("es");
        const std::optional<uint> noExit;
        QTest::newRow("a newer version") << QStringList{kOther, kNewer} << std::optional<QString>() << false << noExit
                                         << int(Phase::available)
                                         << QStringLiteral("1.3.0") << QString() << en;
        QTest::newRow("only other packages") << QStringList{kOther} << std::optional<QString>() << false << noExit
                                             << int(Phase::upToDate)
                                             << QString() << QString() << en;
        // The manager's own words, in the language it was asked for.
        QTest::newRow("the lists cannot be refreshed")
            << QStringList{kNewer} << std::optional<QString>(QStringLiteral("cannot reach the mirror")) << false
            << noExit << int(Phase::checkFailed) << QString() << QStringLiteral("cannot reach the mirror") << en;
        // The refresh's error details pass through unchanged in whatever language they come.
        QTest::newRow("es: the lists cannot be refreshed")
            << QStringList{kNewer} << std::optional<QString>(QStringLiteral("no se puede acceder al servidor"))
            << false << noExit << int(Phase::checkFailed) << QString()
            << QStringLiteral("no se puede acceder al servidor") << es;
        // When the manager vanishes or stops with only an exit code, the error text is the Hub's
        // own, in the chosen language.
        QTest::newRow("the manager goes away during the refresh")
            << QStringList{kNewer} << std::optional<QString>() << true << noExit << int(Phase::checkFailed)
            << QString() << QStringLiteral("the package manager went away") << en;
        QTest::newRow("es: the manager goes away during the refresh")
            << QStringList{kNewer} << std::optional<QString>() << true << noExit << int(Phase::checkFailed)
            << QString() << QStringLiteral("el gestor de paquetes se cerró") << es;
        // The Hub's own words when the manager stops without saying why.
        QTest::newRow("the manager stops without details")
            << QStringList{kNewer} << std::optional<QString>() << false << std::optional<uint>(3u)
            << int(Phase::checkFailed) << QString() << QStringLiteral("the package manager stopped (exit 3)") << en;
        QTest::newRow("es: the manager stops without details")
            << QStringList{kNewer} << std::optional<QString>() << false << std::optional<uint>(3u)
            << int(Phase::checkFailed) << QString() << QStringLiteral("el gestor de paquetes se detuvo (código 3)")
            << es;
    }

    void checkFindsWhatTheManagerSays()
    {
        QFETCH(QStringList, updates);
        QFETCH(std::optional<QString>, refreshError);
        QFETCH(bool, vanish);
        QFETCH(std::optional<uint>, exit);
        QFETCH(int, phase);
        QFETCH(QString, version);
        QFETCH(QString, error);
        QFETCH(QString, language);
        // The language is chosen before the control starts, since the locale hint must match it.
        Loc::choose(language);
        m_fake->updates = updates;
        m_fake->refreshError = refreshError;
        m_fake->vanishOnRefresh = vanish;
        m_fake->refreshExit = exit;
        const auto control = startedControl();
        QVERIFY(control);
        QSignalSpy progress(control.get(), &Updates::progressChanged);
        // The phase turns to checking at once, before any reply arrives.
        control->checkNow();
        QCOMPARE(control->progress().phase, Phase::checking);
        control->checkNow(); // while one runs: nothing more
        QTRY_VERIFY(control->progress().phase != Phase::checking);
        QCOMPARE(int(control->progress().phase), phase);
        QCOMPARE(control->progress().version, version);
        QCOMPARE(control->progress().error, error);
        QCOMPARE(m_fake->count(QStringLiteral("RefreshCache")), 1);
        // GetUpdates follows only a refresh that ended well; a refresh error, a vanished manager
        // or a bare exit code each skip it.
        QCOMPARE(m_fake->count(QStringLiteral("GetUpdates")), refreshError || vanish || exit ? 0 : 1);
        // Asked by the user: the system may ask for a password; and in the
        // Hub's language.
        const QStringList hints = m_fake->calls.last().hints;
        QCOMPARE(hints.size(), 2);
        QCOMPARE(hints.value(0), QStringLiteral("interactive=true"));
        // Only the "locale=<language>_" prefix and the ".UTF-8" suffix are checked, e.g.
        // "locale=es_" for the es rows; the region part is left free.
        QVERIFY2(hints.value(1).startsWith(QStringLiteral("locale=") + language + u'_')
                     && hints.value(1).endsWith(QStringLiteral(".UTF-8")),
                 qPrintable(hints.value(1)));
        // A check the user asked for shows no notification.
        QCOMPARE(m_fake->notifications.size(), 0);
        // Exactly two progress changes: the switch to checking and the outcome, with nothing in
        // between.
        QCOMPARE(progress.count(), 2); // checking, then the outcome
    }

    void installWaitsWhileAPhoneIsBackingUp_data()
    {
        QTest::addColumn<std::optional<QString>>("installError");
        QTest::addColumn<int>("phase");
        // A successful install ends up to date; a refused one ends in installFailed, carrying the
        // manager's details.
        QTest::newRow("installs") << std::optional<QString>() << int(Phase::upToDate);
        QTest::newRow("refused") << std::optional<QString>(QStringLiteral("not authorized")) << int(Phase::installFailed);
    }

    void installWaitsWhileAPhoneIsBackingUp()
    {
        QFETCH(std::optional<QString>, installError);
        QFETCH(int, phase);
        m_fake->installError = installError;
        const auto control = startedControl();
        QVERIFY(control);
        // Before a check has found a version, install() leaves the phase idle.
        control->install(); // nothing found yet: nothing to install
        QCOMPARE(control->progress().phase, Phase::idle);
        control->checkNow();
        QTRY_COMPARE(control->progress().phase, Phase::available);

        // With the service reporting a phone backing up, install() moves to waiting and keeps the
        // found version. The 400 ms wait covers several 100 ms asks, none of which starts
        // UpdatePackages.
        m_service->answer("/hub/busy", busyReply(true));
        control->install();
        QTRY_COMPARE(control->progress().phase, Phase::waiting);
        QCOMPARE(control->progress().version, QStringLiteral("1.3.0"));
        QTest::qWait(400);
        QCOMPARE(m_fake->count(QStringLiteral("UpdatePackages")), 0);
        // A check asked for while an install waits is ignored, so the refresh count stays 1.
        control->checkNow(); // not while an install waits
        QCOMPARE(m_fake->count(QStringLiteral("RefreshCache")), 1);

        // Once the service says no phone is backing up, the held install goes ahead.
        m_service->answer("/hub/busy", busyReply(false));
        QTRY_COMPARE(int(control->progress().phase), phase);
        QCOMPARE(m_fake->count(QStringLiteral("UpdatePackages")), 1);
        const FakePackageManager::Call install = m_fake->calls.last();
        QCOMPARE(install.arguments.value(0).toULongLong(), 2u); // trusted origins only
        // Only the Hub's newer package is installed, never kOther from the same update list.
        QCOMPARE(install.arguments.value(1).toStringList(), QStringList{kNewer});
        // Empty on success; the manager's details on refusal.
        QCOMPARE(control->progress().error, installError.value_or(QString()));
    }

    void dailyCheckAnnouncesAndMayInstall_data()
    {
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<bool>("autoInstall");
        QTest::newRow("announce only") << true << false;
        QTest::newRow("announce and install") << true << true;
        QTest::newRow("switched off") << false << true;
    }

    void dailyCheckAnnouncesAndMayInstall()
    {
        QFETCH(bool, autoCheck);
        QFETCH(bool, autoInstall);
        Loc::choose(QStringLiteral("en"));
        m_config->setAutoCheckUpdates(autoCheck);
        m_config->setAutoInstallUpdates(autoInstall);
        // The first automatic check comes after 300 ms, within the test.
        const auto control = startedControl(300ms);
        QVERIFY(control);
        // With the daily check switched off, no refresh happens even after the first check time
        // has passed.
        if (!autoCheck) {
            QTest::qWait(800);
            QCOMPARE(m_fake->count(QStringLiteral("RefreshCache")), 0);
            return;
        }
        QTRY_VERIFY(!m_fake->notifications.isEmpty());
        QCOMPARE(m_fake->notifications.first().value(0), QStringLiteral("Version 1.3.0 is available"));
        // calls[0] is the SearchFiles lookup and calls[1] the automatic refresh. That refresh is
        // non-interactive, unlike one the user asks for.
        QCOMPARE(m_fake->calls.value(1).hints.value(0), QStringLiteral("interactive=false"));
        // With automatic install on, the found version is installed without the user and the
        // control ends up to date.
        if (autoInstall) {
            QTRY_COMPARE(m_fake->count(QStringLiteral("UpdatePackages")), 1);
            QTRY_COMPARE(control->progress().phase, Phase::upToDate);
        } else {
            QTest::qWait(300);
            QCOMPARE(m_fake->count(QStringLiteral("UpdatePackages")), 0);
            QCOMPARE(control->progress().phase, Phase::available);
        }
        // One notification in both cases, whether or not the update was also installed.
        QCOMPARE(m_fake->notifications.size(), 1);
    }

    void switchesAreStoredAndReadBack()
    {
        const auto control = this->control();
        control->start();
        // These are the defaults of a fresh config: daily check on, automatic install off.
        QCOMPARE(control->autoCheck(), true);
        QCOMPARE(control->autoInstall(), false);
        QSignalSpy switches(control.get(), &Updates::switchesChanged);
        control->setAutoCheck(false);
        control->setAutoInstall(true);
        // Each setter emits switchesChanged once.
        QCOMPARE(switches.count(), 2);
        QCOMPARE(control->autoCheck(), false);
        QCOMPARE(control->autoInstall(), true);

        // A second store reading the same file sees both changes, so the setters wrote them to
        // disk.
        ConfigStore reread(m_config->fileURL(), m_home.path(), [] { return QStringLiteral("127.0.0.1"); });
        QCOMPARE(reread.autoCheckUpdates(), false);
        QCOMPARE(reread.autoInstallUpdates(), true);

        // A change made elsewhere shows after readSwitches().
        m_config->setAutoCheckUpdates(true);
        control->readSwitches();
        QCOMPARE(control->autoCheck(), true);
        QCOMPARE(control->autoInstall(), true);
    }
};

QTEST_GUILESS_MAIN(TestPackageUpdates)
#include "tst_packageupdates.moc"
