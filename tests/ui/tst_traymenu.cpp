// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The tray menu, read from the real QMenu: its rows for each service state,
// for no, one and two profiles, with the drive low or full, in English and
// Spanish; that it is rebuilt only when something it shows changes; what its
// items do; and that "Quit Pelorin Hub" shuts the real backup service down.
// The service states come from a supervisor running a small Node fixture
// that gives chosen health answers.

#include "../model/ModelTestSupport.h"

#include "ConfigStore.h"
#include "HubModel.h"
#include "HubPaths.h"
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "ProfilesStore.h"
#include "ServerController.h"
#include "ServiceLocation.h"
#include "TestFiles.h"
#include "HubTray.h"
#include "TrayMenu.h"
#include "ScriptedUpdates.h"
#include "QuietButton.h"
#include "UpdateView.h"
#include "support/ScriptedTrayHost.h"
#include "support/ServiceRuns.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSaveFile>
#include <QSystemTrayIcon>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// "---" for a separator, "~" before a disabled row, "[x] "/"[ ] " before a
// check item, " >" after a submenu, whose entries follow as "  · name". A
// caption broken over several disabled lines reads as one row.
QStringList describe(const QMenu& menu)
{
    // Each action turns into one row, or into a row plus its submenu entries. A disabled action
    // with no icon that comes straight after another such action is added to the previous row with
    // a space, so a caption broken over several actions is compared as one line. The headline
    // carries an icon (its dot colour is read in rows()), so a disabled line just below it starts
    // a row of its own.
    QStringList rows;
    // This is the action just before the current one, whatever its kind; it is never the last row
    // written.
    const QAction* previous = nullptr;
    for (const QAction* action : menu.actions()) {
        // A separator or an action with an icon never counts as a caption line, so neither can
        // start or continue a joined row.
        const bool captionLine = !action->isEnabled() && !action->isSeparator() && action->icon().isNull();
        const bool continues = captionLine && previous && !previous->isEnabled() && !previous->isSeparator()
            && previous->icon().isNull();
        // This is set before any branch can skip ahead, so separators and joined lines also become
        // the previous action for the next step.
        previous = action;
        if (continues) {
            rows.last() += QLatin1Char(' ') + action->text();
            continue;
        }
        if (action->isSeparator()) {
            rows << QStringLiteral("---");
            continue;
        }
        // The "~" goes first and any check mark after it, so a disabled check item would read
        // "~[x] name".
        QString row = action->isEnabled() ? QString() : QStringLiteral("~");
        if (action->isCheckable())
            row += action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        row += action->text();
        // Entries are listed whether the submenu is enabled or not, and their own enabled or
        // checked state is not shown. With two profiles and the service stopped this gives "~Open
        // Library >" followed by "  · Ana" and "  · Beto".
        if (const QMenu* names = action->menu()) {
            rows << row + QStringLiteral(" >");
            for (const QAction* entry : names->actions())
                rows << QStringLiteral("  · ") + entry->text();
            continue;
        }
        rows << row;
    }
    return rows;
}

// Compares the exact text of top-level actions only and returns the first match, or null. Submenu
// entries are found by calling this again on the action's menu(), as commandsOfAChosenProfile
// does.
QAction* find(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The colour at the middle of an icon.
QString middleColor(const QIcon& icon)
{
    // Renders a 16×16 pixmap and reads pixel (8, 8). QColor::name() gives lower-case "#rrggbb",
    // which is the form of the dot column.
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8).name();
}

} // namespace

// Builds a TrayMenu over a real ServerController, HubModel and stores for each test, then reads
// the menu's actions, icon and counters against expected values.
class TestTrayMenu : public QObject {
    Q_OBJECT

private:
    // These are built in init() and makeTray() and torn down in cleanup() in the reverse order.
    // Each object holds references to the ones built before it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ProfilesStore> m_profiles;
    std::unique_ptr<ServerController> m_server;
    // Shared with ModelTestSupport::platform; tests read its folders and opened lists to see what
    // the menu asked the desktop to do.
    std::shared_ptr<ModelTestSupport::Desktop> m_desktop;
    std::unique_ptr<HubModel> m_hub;
    std::unique_ptr<ScriptedUpdates> m_updates;
    std::unique_ptr<TrayMenu> m_tray;
    // These count calls to the showMain and quit hooks passed to the menu, so no window is shown
    // and the application keeps running.
    int m_shown = 0;
    int m_quits = 0;

    QString path(const QString& name) const { return m_root->filePath(name); }

    // The health fixture's answer from now on.
    void answerHealth(const QString& body, int status = 200)
    {
        // QSaveFile writes to a temporary file and replaces health.json only on commit, so the
        // fixture reading FIXTURE_HEALTH_FILE sees either the old answer or the new one.
        QSaveFile file(path(QStringLiteral("health.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only a null string picks the hang answer: QString() gives {"hang": true}, while an empty
        // but non-null string would be sent as an empty body with the given status.
        const QJsonObject answer = body.isNull()
            ? QJsonObject{{QStringLiteral("hang"), true}}
            : QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
        file.write(QJsonDocument(answer).toJson());
        QVERIFY(file.commit());
    }

    // There are two names, so count must be 0, 1 or 2. Profile i gets id "p0000000" + i
    // (p00000000, p00000001), port 40000 + i and a folder created under libraries/<name>.
    void makeProfiles(int count)
    {
        QList<Profile> people;
        const QStringList names{QStringLiteral("Ana"), QStringLiteral("Beto")};
        for (int i = 0; i < count; ++i) {
            const QString folder = path(QStringLiteral("libraries/") + names[i]);
            QDir().mkpath(folder);
            people.append({QStringLiteral("p0000000%1").arg(i), names[i], folder, 40000 + i, std::nullopt});
        }
        // Replaces the whole people list in the configuration.
        m_config->setPeople(people);
    }

    // A supervisor whose service is the health fixture, or nothing to run.
    void makeTray(bool runnable = true)
    {
        // If node is not on PATH, the locator below returns nothing even when runnable is true.
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString script = QStringLiteral(SERVICE_FIXTURES "/health.js");
        // Short intervals let the state changes happen within the waits used here, e.g. a health
        // poll every 50 ms instead of the default.
        Timing quick;
        quick.healthPollInterval = 50ms;
        quick.healthTimeout = 500ms;
        quick.stopGrace = 1s;
        quick.shutdownGrace = 1s;
        // With runnable false the locator returns nullopt. rows() relies on start() then leaving
        // the server in the failed kind at once.
        m_server = std::make_unique<ServerController>(
            *m_config,
            [runnable, node, script]() -> std::optional<ServiceLocation> {
                if (!runnable || node.isEmpty())
                    return std::nullopt;
                return ServiceLocation{node, script};
            },
            quick, false);
        // The server comes before the hub and the hub before the tray, because each constructor
        // takes the earlier objects by reference.
        m_hub = std::make_unique<HubModel>(*m_config, *m_profiles, *m_server, ModelTestSupport::platform(m_desktop));
        m_tray = std::make_unique<TrayMenu>(*m_hub, *m_updates,
                                            TrayCommands::Hooks{.showMain = [this] { ++m_shown; },
                                                                .quit = [this] { ++m_quits; }});
    }

    // Waits until the menu shows what the configuration and service hold now.
    void settle()
    {
        // Several configuration changes lead to a single rebuild in
        // rebuiltOnlyWhenSomethingShownChanges, so the menu is read only after the event loop has
        // had a turn to handle what is pending.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test but the last needs node for the health fixture, so the whole case is skipped
        // without it.
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            QSKIP("the service states come from a Node fixture: install nodejs");
    }

    void init()
    {
        // A fresh folder per test holds the configuration, the storage, the library folders and
        // the fixture's answer file.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Pointing the config home into the temporary folder keeps launch-at-login entries out of
        // the real profile; checkItemsStoreTheirSettings later turns this folder into a file.
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        qputenv("FIXTURE_HEALTH_FILE", path(QStringLiteral("health.json")).toUtf8());
        Loc::choose(QStringLiteral("en"));
        m_config = std::make_unique<ConfigStore>(path(QStringLiteral("hub/config.json")), path(QStringLiteral("storage")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        // A port that is free now, so the health fixture of one run does not meet a listener left
        // from another.
        m_config->setPort(freePort());
        m_profiles = std::make_unique<ProfilesStore>(*m_config, path(QStringLiteral("hub/libraries.json")));
        m_desktop = std::make_shared<ModelTestSupport::Desktop>();
        m_updates = std::make_unique<ScriptedUpdates>();
        m_shown = 0;
        m_quits = 0;
    }

    // The tray, updates and hub are released first, because they refer to the server. The server
    // is shut down before it is released so its child process ends, and the temporary folder goes
    // last because everything writes inside it. The language goes back to English for the next
    // test.
    void cleanup()
    {
        m_tray.reset();
        m_updates.reset();
        m_hub.reset();
        if (m_server)
            m_server->shutdown();
        m_server.reset();
        m_profiles.reset();
        m_config.reset();
        m_root.reset();
        Loc::choose(QStringLiteral("en"));
    }

    // Each row sets up a service state, the storage part of the health answer, a profile count and
    // a language, then gives the expected dot colour and menu rows.
    void rows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("health"); // the storage part of the health answer
        QTest::addColumn<int>("profiles");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QStringList>("rows");

        // The shared end of each English menu: launch at login starts unchecked, keep awake starts
        // checked, and Check for Updates is disabled because the scripted updates cannot check
        // until told to.
        const QStringList englishEnd{"---",
                                     "[ ] Start automatically",
                                     "[x] Keep Awake When Plugged In",
                                     "~So phones can back up overnight. The screen still turns off as usual.",
                                     "---",
                                     "~Check for Updates…",
                                     "---",
                                     "Quit Pelorin Hub"};
        const QStringList spanishEnd{"---",
                                     "[ ] Iniciar automáticamente",
                                     "[x] Mantener activa al estar conectada",
                                     "~Así los teléfonos pueden respaldarse durante la noche. La pantalla se sigue apagando como siempre.",
                                     "---",
                                     "~Buscar actualizaciones…",
                                     "---",
                                     "Salir de Pelorin Hub"};

        // With one profile the per-profile commands are plain items, and Open Library is disabled
        // while the service is stopped.
        QTest::newRow("stopped, one profile")
            << "stopped" << "" << 1 << "en" << "#8e8e93"
            << QStringList{"~Backups are paused", "---", "Open Pelorin Hub", "---", "Show Pairing QR Code",
                           "~Open Library", "Open folder", "---", "Start Backup Service"}
                   + englishEnd;
        QTest::newRow("starting, one profile")
            << "starting" << "" << 1 << "en" << "#ff9f0a"
            << QStringList{"~Starting up…", "---", "Open Pelorin Hub", "---", "Show Pairing QR Code",
                           "~Open Library", "Open folder", "---", "Stop Backup Service"}
                   + englishEnd;
        // With two profiles each per-profile command becomes a submenu that lists the profiles by
        // name.
        QTest::newRow("running, two profiles")
            << "running" << "" << 2 << "en" << "#30d158"
            << QStringList{"~Ready for backups", "---", "Open Pelorin Hub", "---", "Show Pairing QR Code >",
                           "  · Ana", "  · Beto", "Open Library >", "  · Ana", "  · Beto", "Open folder >",
                           "  · Ana", "  · Beto", "---", "Stop Backup Service"}
                   + englishEnd;
        // Without profiles the rows are the same as with one, and the dot is red.
        QTest::newRow("failed, no profile")
            << "failed" << "" << 0 << "en" << "#ff453a"
            << QStringList{"~Backups are paused", "---", "Open Pelorin Hub", "---", "Show Pairing QR Code",
                           "~Open Library", "Open folder", "---", "Start Backup Service"}
                   + englishEnd;
        // The library submenu is disabled, but its entries are still listed.
        QTest::newRow("stopped, two profiles: the library list is closed")
            << "stopped" << "" << 2 << "en" << "#8e8e93"
            << QStringList{"~Backups are paused", "---", "Open Pelorin Hub", "---", "Show Pairing QR Code >",
                           "  · Ana", "  · Beto", "~Open Library >", "  · Ana", "  · Beto", "Open folder >",
                           "  · Ana", "  · Beto", "---", "Start Backup Service"}
                   + englishEnd;
        // A low drive adds a disabled line under the headline, and Open Library is enabled because
        // the service runs.
        QTest::newRow("drive low, Spanish")
            << "running" << R"("storage": {"full": false, "low": true})" << 1 << "es" << "#30d158"
            << QStringList{"~Listo para respaldos", "~Unidad casi llena", "---", "Abrir Pelorin Hub", "---",
                           "Mostrar código QR de vinculación", "Abrir biblioteca", "Abrir carpeta", "---",
                           "Detener servicio de respaldo"}
                   + spanishEnd;
        // When the answer says both full and low, only the full line is shown.
        QTest::newRow("drive full and low shows only full, Spanish")
            << "running" << R"("storage": {"full": true, "low": true})" << 2 << "es" << "#30d158"
            << QStringList{"~Listo para respaldos", "~Unidad llena", "---", "Abrir Pelorin Hub", "---",
                           "Mostrar código QR de vinculación >", "  · Ana", "  · Beto", "Abrir biblioteca >",
                           "  · Ana", "  · Beto", "Abrir carpeta >", "  · Ana", "  · Beto", "---",
                           "Detener servicio de respaldo"}
                   + spanishEnd;
        QTest::newRow("stopped, Spanish")
            << "stopped" << "" << 1 << "es" << "#8e8e93"
            << QStringList{"~Los respaldos están en pausa", "---", "Abrir Pelorin Hub", "---",
                           "Mostrar código QR de vinculación", "~Abrir biblioteca", "Abrir carpeta", "---",
                           "Iniciar servicio de respaldo"}
                   + spanishEnd;
    }

    void rows()
    {
        QFETCH(QString, state);
        QFETCH(QString, health);
        QFETCH(int, profiles);
        QFETCH(QString, language);
        QFETCH(QString, dot);
        QFETCH(QStringList, rows);

        // The language is chosen before the tray is built, so the first build is already in it.
        Loc::choose(language);
        makeProfiles(profiles);
        makeTray(state != u"failed");
        // "starting" comes from a health answer that never arrives; "running" waits for a healthy
        // answer; "failed" comes from a locator with nothing to run; "stopped" never starts.
        if (state == u"starting") {
            answerHealth(QString()); // never answers
            m_server->start();
        } else if (state == u"running") {
            // The storage part is spliced into the JSON. For the low row this gives {"ok": true,
            // "storage": {"full": false, "low": true}}, and with no storage part it gives {"ok":
            // true}.
            answerHealth(QStringLiteral(R"({"ok": true%1})").arg(health.isEmpty() ? QString() : ", " + health));
            m_server->start();
            QTRY_COMPARE_WITH_TIMEOUT(m_server->state(), ServerState::running(), 10000);
            // The running state can come before the storage flag is read, so the test waits for it
            // as well. In the full row low is also true, so the same wait applies.
            if (!health.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(m_server->storageLow(), 5000);
        } else if (state == u"failed") {
            m_server->start();
            // Checked without waiting: a start with nothing to run fails at once.
            QCOMPARE(m_server->state().kind(), ServerState::Kind::failed);
        }
        settle();
        // The headline is the first action, and its icon's middle pixel must be the state's dot
        // colour.
        QCOMPARE(describe(*m_tray->menu()), rows);
        QCOMPARE(middleColor(m_tray->menu()->actions().first()->icon()), dot);
        QCOMPARE(m_tray->headline(), m_tray->menu()->actions().first()->text());
    }

    void rebuiltOnlyWhenSomethingShownChanges()
    {
        makeProfiles(1);
        makeTray(false);
        settle();
        // Later checks count rebuilds from here, after the first build has settled.
        const int builds = m_tray->builds();

        // Changes the menu does not show.
        m_config->setStoragePath(path(QStringLiteral("elsewhere")));
        // The storage path, the port and an unchanged people list are all absent from the menu, so
        // the build count must stay the same.
        m_config->setPort(m_config->port() + 1);
        m_config->setPeople(m_config->people());
        settle();
        QCOMPARE(m_tray->builds(), builds);

        // Several changes at once: one rebuild.
        m_config->setKeepAwakeWhenPluggedIn(false);
        // Two changes before one settle must give exactly one rebuild.
        makeProfiles(2);
        settle();
        QCOMPARE(m_tray->builds(), builds + 1);
        QVERIFY(describe(*m_tray->menu()).contains(QStringLiteral("[ ] Keep Awake When Plugged In")));

        // Changing the language alone counts as a shown change and causes one more rebuild.
        Loc::choose(QStringLiteral("es"));
        settle();
        QCOMPARE(m_tray->builds(), builds + 2);
        QCOMPARE(m_tray->menu()->actions().first()->text(), QStringLiteral("Los respaldos están en pausa"));

        // A rebuild leaves no submenu behind.
        settle();
        // Two profiles give three submenus (pairing, library, folder). After the rebuilds the menu
        // must hold only these three, not old ones as well.
        QCOMPARE(m_tray->menu()->findChildren<QMenu*>().size(), 3);
    }

    void singleProfileCommands()
    {
        makeProfiles(1);
        makeTray();
        answerHealth(QStringLiteral(R"({"ok": true})"));
        // The same QMenu is used across rebuilds, so this reference stays valid while its actions
        // are replaced.
        QMenu& menu = *m_tray->menu();

        find(menu, QStringLiteral("Open Pelorin Hub"))->trigger();
        QCOMPARE(m_shown, 1);

        find(menu, QStringLiteral("Show Pairing QR Code"))->trigger();
        QCOMPARE(m_shown, 2);
        // With a single profile, the pairing command shows the main window for that profile's id.
        QCOMPARE(m_hub->addPhoneFor(), std::optional<QString>(QStringLiteral("p00000000")));

        find(menu, QStringLiteral("Open folder"))->trigger();
        QCOMPARE(m_desktop->folders, QStringList{m_config->people().first().folder});

        find(menu, QStringLiteral("Start Backup Service"))->trigger();
        // Start is asynchronous and reaches running only after a healthy answer, so the test
        // waits. The menu then swaps Start for Stop once it rebuilds.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->state(), ServerState::running(), 10000);
        QTRY_VERIFY(find(menu, QStringLiteral("Stop Backup Service")));
        find(menu, QStringLiteral("Stop Backup Service"))->trigger();
        // Stop is checked at once, but the menu's Start row appears only after a rebuild, hence
        // the wait on the next line.
        QCOMPARE(m_server->state(), ServerState::stopped());
        QTRY_VERIFY(find(menu, QStringLiteral("Start Backup Service")));

        find(menu, QStringLiteral("Quit Pelorin Hub"))->trigger();
        QCOMPARE(m_quits, 1);
    }

    void commandsOfAChosenProfile()
    {
        makeProfiles(2);
        makeTray();
        QMenu& menu = *m_tray->menu();
        QMenu* pairing = find(menu, QStringLiteral("Show Pairing QR Code"))->menu();
        find(*pairing, QStringLiteral("Beto"))->trigger();
        QCOMPARE(m_shown, 1);
        QCOMPARE(m_hub->addPhoneFor(), std::optional<QString>(QStringLiteral("p00000001")));

        QMenu* folders = find(menu, QStringLiteral("Open folder"))->menu();
        find(*folders, QStringLiteral("Beto"))->trigger();
        QCOMPARE(m_desktop->folders, QStringList{m_config->people().at(1).folder});

        // The plain command works on the selected profile.
        m_hub->setSelectedId(QStringLiteral("p00000001"));
        // Built with empty hooks, these commands are used only for openFolder. With no profile
        // given it uses the selected profile, so a second folder entry, Beto's, is added.
        TrayCommands commands(*m_hub, *m_updates, {});
        commands.openFolder(std::nullopt);
        QCOMPARE(m_desktop->folders.size(), 2);
        QCOMPARE(m_desktop->folders.last(), m_config->people().at(1).folder);
    }

    void withoutProfilesTheMainLibraryOpens()
    {
        makeTray();
        // The key holds characters that need encoding in a URL, so it would show up if it were
        // ever passed through.
        m_config->setApiToken(QStringLiteral("ab+/ 9é"));
        answerHealth(QStringLiteral(R"({"ok": true})"));
        m_server->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->state(), ServerState::running(), 10000);
        settle();
        Loc::choose(QStringLiteral("es"));
        settle();
        find(*m_tray->menu(), QStringLiteral("Abrir biblioteca"))->trigger();
        // The browser gets the one-time ticket the service hands out for
        // the key, never the key.
        QTRY_COMPARE(m_desktop->opened.size(), 1);
        // The URL carries the port, the chosen language and the ticket the fixture hands out (43
        // 't' characters), and nothing else.
        QCOMPARE(m_desktop->opened.first().toString(QUrl::FullyEncoded),
                 QStringLiteral("http://127.0.0.1:%1/gallery?lang=es&ticket=%2")
                     .arg(m_config->port())
                     .arg(QStringLiteral("t").repeated(43)));

        // The storage folder is made when missing, then shown.
        m_config->setStoragePath(path(QStringLiteral("pictures/Pelorin")));
        // The new storage path does not exist yet; opening it must create the folder before
        // handing it to the desktop.
        QVERIFY(!QFileInfo::exists(m_config->storagePath()));
        find(*m_tray->menu(), QStringLiteral("Abrir carpeta"))->trigger();
        QVERIFY(QFileInfo(m_config->storagePath()).isDir());
        QCOMPARE(m_desktop->folders, QStringList{m_config->storagePath()});
    }

    void checkItemsStoreTheirSettings()
    {
        makeTray(false);
        QMenu& menu = *m_tray->menu();
        QVERIFY(m_config->keepAwakeWhenPluggedIn());
        find(menu, QStringLiteral("Keep Awake When Plugged In"))->trigger();
        QVERIFY(!m_config->keepAwakeWhenPluggedIn());
        // The change reaches the file on disk, not just the in-memory setting.
        QVERIFY(TestFiles::read(path(QStringLiteral("hub/config.json"))).contains("\"keepAwakeWhenPluggedIn\": false"));

        find(menu, QStringLiteral("Start automatically"))->trigger();
        QVERIFY(m_config->launchAtLogin());
        // Turning launch at login on writes a login entry under the config home.
        QVERIFY(QFileInfo::exists(LaunchAtLogin::entryPath()));
        settle();
        QVERIFY(describe(menu).contains(QStringLiteral("[x] Start automatically")));

        // The desktop refuses: the setting and the check mark stay as they were.
        QFile::remove(LaunchAtLogin::entryPath());
        // Replacing the config folder with a plain file makes writing the login entry fail, and
        // the logged warning is expected. Because the entry was removed, the pick tries to add it
        // again; the setting stays on and the item stays checked.
        QVERIFY(QDir(path(QStringLiteral("config"))).removeRecursively());
        QVERIFY(TestFiles::write(path(QStringLiteral("config")), "not a folder"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[LaunchAtLogin\\] failed")));
        find(menu, QStringLiteral("Start automatically"))->trigger();
        QVERIFY(m_config->launchAtLogin());
        QVERIFY(find(menu, QStringLiteral("Start automatically"))->isChecked());
    }

    void checkForUpdatesFollowsTheUpdateControl()
    {
        makeTray(false);
        settle();
        QMenu& menu = *m_tray->menu();
        // The scripted updates start unable to check, so the item is disabled until
        // setCanCheck(true) and a rebuild.
        QVERIFY(!find(menu, QStringLiteral("Check for Updates…"))->isEnabled());

        m_updates->setCanCheck(true);
        settle();
        QAction* check = find(menu, QStringLiteral("Check for Updates…"));
        QVERIFY(check->isEnabled());

        // One window, which a second pick brings forward, and a check each time.
        check->trigger();
        // The first pick opens the update window and starts a check. The second pick brings back
        // the same window and starts another check, so checks goes from 1 to 2.
        QPointer<QWidget> window = UpdateView::windowOf(*m_updates);
        QVERIFY(window && window->isVisible());
        QCOMPARE(m_updates->checks, 1);
        QCOMPARE(window->findChild<UpdateView*>()->headline(), QStringLiteral("Checking for updates…"));
        check->trigger();
        QCOMPARE(UpdateView::windowOf(*m_updates), window.data());
        QCOMPARE(m_updates->checks, 2);

        QTest::mouseClick(window->findChild<UpdateView*>()->closeButton(), Qt::LeftButton);
        // The close button destroys the window, so the QPointer becomes null and no window is
        // listed for these updates any more.
        QTRY_VERIFY(!window);
        QVERIFY(!UpdateView::windowOf(*m_updates));

        m_updates->setCanCheck(false);
        settle();
        QVERIFY(!find(menu, QStringLiteral("Check for Updates…"))->isEnabled());
    }

    void trayIconFollowsTheService()
    {
        makeTray();
        // Only the HubTray's own menu should exist here, so the TrayMenu from makeTray is dropped
        // while the hub and server stay.
        m_tray.reset(); // the icon's own menu is used here
        ScriptedTrayHost host(true);
        HubTray tray(*m_hub, *m_updates,
                     {.showMain = [this] { ++m_shown; }, .quit = [] {}}, host);
        tray.show();
        QVERIFY(tray.icon());
        // The tooltip follows the headline text; the icon image is kept to check that it changes
        // with the state.
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Backups are paused"));
        const auto image = [&tray] { return tray.icon()->icon().pixmap(22, 22).toImage(); };
        const QImage paused = image();

        answerHealth(QStringLiteral(R"({"ok": true})"));
        m_server->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->state(), ServerState::running(), 10000);
        QTRY_COMPARE(tray.icon()->toolTip(), QStringLiteral("Ready for backups"));
        QVERIFY(image() != paused);
        QCOMPARE(tray.icon()->contextMenu(), tray.menu().menu());

        // A left click opens the main window; the menu's own click does not.
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context);
        QCOMPARE(m_shown, 0);
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(m_shown, 1);

        // A host that comes again gets a new icon, as the service is now,
        // with the same menu and the same click.
        host.set(false);
        QVERIFY(m_hub->trayMissing());
        host.set(true);
        QVERIFY(!m_hub->trayMissing());
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Ready for backups"));
        QVERIFY(image() != paused);
        QCOMPARE(tray.icon()->contextMenu(), tray.menu().menu());
        QVERIFY(tray.icon()->isVisible());
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(m_shown, 2);
    }

    // Last: it runs the application's event loop to its end.
    void quitShutsTheRealServiceDown()
    {
        // Needs both the real service and its installed native module; otherwise the test is
        // skipped.
        const std::optional<ServiceLocation> service = ServiceLocation::locateNodeAndServer();
        if (!service
            || !QFileInfo::exists(HubPaths::resourcesFolder() + QStringLiteral("/Server/node_modules/better-sqlite3")))
            QSKIP("needs the real backup service (cd Server && npm ci)");
        // The last argument makes the server react to the application's termination, which is how
        // quitting reaches the service here.
        m_server = std::make_unique<ServerController>(*m_config, ServerController::LocateRuntime{}, Timing{},
                                                      /*observeApplicationTermination*/ true);
        m_hub = std::make_unique<HubModel>(*m_config, *m_profiles, *m_server, ModelTestSupport::platform(m_desktop));
        m_tray = std::make_unique<TrayMenu>(*m_hub, *m_updates,
                                            TrayCommands::Hooks{.showMain = [] {},
                                                                .quit = [] { QCoreApplication::quit(); }});
        m_server->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->state(), ServerState::running(), 30000);
        const qint64 pid = m_server->processId();
        QVERIFY(pid > 0);

        // The single shot runs once exec() has started the loop, so picking Quit calls
        // QCoreApplication::quit() from inside the loop it is meant to end.
        QTimer::singleShot(0, this, [this] { find(*m_tray->menu(), QStringLiteral("Quit Pelorin Hub"))->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(m_server->state(), ServerState::stopped());
        // Signal 0 only checks whether a process exists, so -1 means the service process is gone
        // after the loop ends.
        QCOMPARE(::kill(pid_t(pid), 0), -1);
    }
};

// QTEST_MAIN creates the QApplication whose exec() the last test runs.
QTEST_MAIN(TestTrayMenu)
#include "tst_traymenu.moc"
