// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The setup wizard as a first-time user meets it: a new home folder, the
// window manager's wizard, the real backup service and the phone simulator
// pairing with the code as drawn on screen. Also the paths back (rename,
// replace), a service that cannot start, and screenshots of every step.

#include "AccentButton.h"
#include "ConfigStore.h"
#include "ConnectStep.h"
#include "FinishStep.h"
#include "FolderKeys.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubPaths.h"
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "PairWaitModel.h"
#include "PairWaitView.h"
#include "PairingPayload.h"
#include "PairingStep.h"
#include "PathField.h"
#include "PersonStep.h"
#include "ProfileText.h"
#include "QRCodeView.h"
#include "QuietButton.h"
#include "ServerController.h"
#include "ServiceLocation.h"
#include "SetupDisclosure.h"
#include "SetupRail.h"
#include "SetupWizardView.h"
#include "TopWindow.h"
#include "WindowManager.h"
#include "WindowSizes.h"
#include "config/SimulatedLibrary.h"
#include "faults/StallMeter.h"
#include "model/ModelTestSupport.h"
#include "support/CodeOnScreen.h"
#include "support/ServiceRuns.h"
#include "support/TabStops.h"
#include "support/WholeText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns an empty object when the file cannot be opened, and QJsonDocument::fromJson yields a
// null document whose object() is also empty on malformed text, so a missing or broken config file
// makes the later comparisons fail instead of crashing.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Whether a visible label under `root` reads `text`.
bool showsText(QWidget* root, const QString& text)
{
    // findChildren searches the whole subtree, and isVisible() is false when any ancestor is
    // hidden, so a label on a step that is not showing never matches even if its text is equal.
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](QLabel* label) { return label->isVisible() && label->text() == text; });
}

// One first run in a home folder of its own: the configuration, the
// service supervisor and the window manager as the Hub makes them, and the
// wizard window the manager opened.
struct FirstRun {
    // The environment variables and the language are set before anything else is made, so any path
    // the calls below build from HOME or XDG_CONFIG_HOME lands inside the temporary home, and the
    // wizard's widgets are created in the chosen language.
    explicit FirstRun(const QString& language, ServerController::LocateRuntime locate = {})
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toUtf8());
        Loc::choose(language);
        config = std::make_unique<ConfigStore>(ConfigStore::configFileURL(), ConfigStore::defaultStoragePath(),
                                               [] { return ConfigStore::lanIPv4(); });
        // The port is set and saved before the supervisor is made from this config, so the service
        // uses the port returned by freePort.
        config->setPort(freePort());
        config->save();
        // `locate` is empty by default; serviceThatFailsKeepsNextDisabled passes one that returns
        // std::nullopt, so the service cannot be found and its start fails.
        server = std::make_unique<ServerController>(*config, std::move(locate), Timing{}, false);
        // Counts every change into the starting state; adding the bool adds 1 per start, so a
        // first run that starts the service once leaves starts at 1. The receiver is the server
        // itself, so the connection ends when the server is destroyed.
        QObject::connect(server.get(), &ServerController::stateChanged, server.get(), [this](const ServerState& state) {
            starts += state.kind() == ServerState::Kind::starting;
        });
        // The quit callback only counts calls; the full first run checks that closing the wizard
        // never asked the application to quit.
        manager = std::make_unique<WindowManager>(*config, *server, [this] { ++quits; });
        manager->showSetupWizard();
        // qobject_cast gives null if the wizard window is not a TopWindow, and then view stays
        // null; every test checks run.view before calling model(), next() or back().
        window = qobject_cast<TopWindow*>(manager->wizardWindow());
        view = window ? window->findChild<SetupWizardView*>() : nullptr;
    }

    // The manager is reset first because it was given references to *config and *server. Shutdown
    // runs while the temporary home still exists: home is declared first, so it is destroyed last.
    ~FirstRun()
    {
        manager.reset();
        server->shutdown();
    }

    // Dereferences view without a check, so it must only be called after the caller verified that
    // the wizard view exists.
    SetupWizardModel& model() { return view->model(); }
    // Real mouse clicks go through the button's own checks, so clicking a disabled Next or Back
    // does nothing, just as it would for a user.
    void next() { QTest::mouseClick(view->nextButton(), Qt::LeftButton); }
    void back() { QTest::mouseClick(view->backButton(), Qt::LeftButton); }
    // Keeps the event loop running while polling, so signals from the service and the model are
    // delivered; returns false after `timeoutMs` (30 s by default).
    bool waitForStep(SetupStep step, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return model().step() == step; }, timeoutMs);
    }
    bool waitForNext(int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return view->nextButton()->isEnabled(); }, timeoutMs);
    }
    // Select-all plus Backspace clears any earlier text, such as "Ana" after going back, before
    // the name is typed key by key, so the field reacts as it does to a user's typing.
    void typeName(const QString& name)
    {
        HubField* field = view->personStep()->nameField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, name);
    }
    // The wizard at both sizes of the window, under `name`.
    void shoot(const QString& name)
    {
        const QSize size = window->size();
        // Lets pending layout and paint events run, so the grab shows the settled window.
        QCoreApplication::processEvents();
        const QString folder = screenshotFolder();
        // A failing QVERIFY returns from this helper only; the test then goes on with its
        // remaining checks but is already marked failed.
        QVERIFY(window->grab().save(folder + u"/wizard-%1-default-%2.png"_s.arg(name, Loc::current())));
        expectWholeText(name + u" at the default size"_s);
        window->resize(WindowSizes::wizardMinimum);
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(folder + u"/wizard-%1-minimum-%2.png"_s.arg(name, Loc::current())));
        expectWholeText(name + u" at the minimum size"_s);
        window->resize(size);
        QCoreApplication::processEvents();
    }

    void expectWholeText(const QString& where)
    {
        // WholeText::cut returns the texts that do not fit; an empty list passes, otherwise they
        // are joined with "; " into the failure message after `where`.
        const QStringList cut = WholeText::cut(window);
        QVERIFY2(cut.isEmpty(), qPrintable(where + u": "_s + cut.join(u"; "_s)));
    }

    // Declared before the objects that use its paths, so it is destroyed after them.
    QTemporaryDir home;
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<ServerController> server;
    std::unique_ptr<WindowManager> manager;
    QPointer<TopWindow> window;
    QPointer<SetupWizardView> view;
    int starts = 0;
    int quits = 0;
};

} // namespace

// Each private slot is a test function run in declaration order; initTestCase runs once before
// them and cleanup runs after each one.
class TestSetupWizard : public QObject {
    Q_OBJECT

private:
    // Goes from the welcome step to the connect step with `name` and the
    // suggested folder; the service must come up.
    // `ready` runs once Next is enabled on the profile step.
    static void reachConnect(FirstRun& run, const QString& name, const std::function<void()>& ready = {})
    {
        // Checks along the way: Back is disabled on the first step, Next stays disabled on the
        // profile step until a name is typed, and the suggested folder follows the typed name. A
        // failed check returns from this helper only, so the caller continues.
        QVERIFY(run.view);
        QCOMPARE(run.model().step(), SetupStep::welcome);
        QVERIFY(!run.view->backButton()->isEnabled());
        run.next();
        QCOMPARE(run.model().step(), SetupStep::person);
        QVERIFY(!run.view->nextButton()->isEnabled());
        run.typeName(name);
        QVERIFY(run.waitForNext());
        QCOMPARE(run.model().folder().useFolder(), run.manager->profiles().suggestedFolder(name));
        // Runs before Next is clicked, so a screenshot taken here shows the profile step filled in
        // with Next enabled.
        if (ready)
            ready();
        run.next();
        // Checked right after the click, before any waiting: while the profile is being created
        // and the service started, Next shows the busy text and stays disabled.
        QCOMPARE(run.view->nextButton()->text(), Loc::t(u"Setting up…"_s));
        QVERIFY(!run.view->nextButton()->isEnabled());
        QVERIFY(run.waitForStep(SetupStep::connect));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the preferred languages to US English, so results do not depend on the locale of
        // the machine running the tests.
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
    }

    // FirstRun switches the language for each test, so it is reset to English after every test
    // function.
    void cleanup() { Loc::choose(u"en"_s); }

    // Welcome to the pairing code with the keyboard alone: Tab to a control,
    // Space to press it, typing into the name field.
    void keyboardAloneReachesTheCode()
    {
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        FirstRun run(u"en"_s);
        QVERIFY(run.view);
        // Key events go to the focus widget, which only exists once the window is active; waiting
        // here keeps the Tab presses from going nowhere.
        run.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.window));
        // Tabs from wherever the focus is to `target`, which must get there.
        const auto tabTo = [&](QWidget* target) {
            // The 60-press limit makes a focus chain that never reaches `target` fail instead of
            // looping forever; with no focus widget, the key goes to the window.
            for (int presses = 0; presses < 60 && QApplication::focusWidget() != target; ++presses)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : run.window.data(),
                                Qt::Key_Tab);
            return QApplication::focusWidget() == target;
        };
        QVERIFY(tabTo(run.view->nextButton()));
        // Space presses the focused push button, the keyboard way of clicking it.
        QTest::keyClick(run.view->nextButton(), Qt::Key_Space);
        QCOMPARE(run.model().step(), SetupStep::person);
        QVERIFY(tabTo(run.view->personStep()->nameField()));
        QTest::keyClicks(run.view->personStep()->nameField(), u"Ana"_s);
        QVERIFY(run.waitForNext());
        QVERIFY(tabTo(run.view->nextButton()));
        QTest::keyClick(run.view->nextButton(), Qt::Key_Space);
        QVERIFY(run.waitForStep(SetupStep::connect));
        // If the service never lets Next enable, the failure message shows the last lines of its
        // output.
        QVERIFY2(run.waitForNext(), qPrintable(run.server->outputTail().join(u'\n')));
        QVERIFY(tabTo(run.view->nextButton()));
        QTest::keyClick(run.view->nextButton(), Qt::Key_Space);
        QCOMPARE(run.model().step(), SetupStep::pairing);
        PairWaitView* wait = run.view->pairingStep()->waitView();
        QVERIFY(wait);
        // The code is drawn asynchronously once the pairing data is ready, hence the wait of up to
        // 10 s.
        QVERIFY(QTest::qWaitFor([&] { return wait->code()->hasCode(); }, 10000));
    }

    void firstRunPairsAPhone_data()
    {
        // Each row runs the whole first run again with its language; the screenshot names carry
        // that language, so the files of the two rows do not overwrite each other.
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("Spanish") << u"es"_s;
    }

    // The whole first run, screenshots of every step on the way, and the
    // longest main-thread stall while the user waits for the wizard.
    void firstRunPairsAPhone()
    {
        QFETCH(QString, language);
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
            QSKIP("zbarimg is not installed (Debian: apt-get install zbar-tools)");

        FirstRun run(language);
        QVERIFY(run.view);
        // Each shot takes the meter's worst stall so far and then starts a fresh meter, so the
        // grabs and resizes done for the screenshots are never counted as stalls.
        qint64 longestStall = 0;
        auto meter = std::make_unique<StallMeter>();
        auto shoot = [&](const QString& name) {
            longestStall = std::max(longestStall, meter->longestMs());
            run.shoot(name);
            meter = std::make_unique<StallMeter>();
        };

        // In English this reads "Step 1 of 5, Welcome, current"; only the step name goes through
        // Loc::t, while the state suffix is passed in as it stands.
        QCOMPARE(run.view->rail()->label(SetupStep::welcome)->accessibleName(),
                 Loc::tf(u"Step {0} of {1}, {2}{3}"_s, 1, 5, Loc::t(u"Welcome"_s), u", current"_s));
        shoot(u"1-welcome"_s);
        reachConnect(run, u"Ana"_s, [&] { shoot(u"2-profile"_s); });
        QCOMPARE(run.view->rail()->label(SetupStep::welcome)->accessibleName(),
                 Loc::tf(u"Step {0} of {1}, {2}{3}"_s, 1, 5, Loc::t(u"Welcome"_s), u", done"_s));
        const QList<Profile> people = run.config->people();
        QCOMPARE(people.size(), 1);
        const Profile ana = people.constFirst();
        QCOMPARE(ana.name, u"Ana"_s);
        // A new, empty folder has no earlier key, so no key is kept.
        QVERIFY(!run.model().keptKey());

        QVERIFY2(run.waitForNext(), qPrintable(run.server->outputTail().join(u'\n')));
        QCOMPARE(run.server->state(), ServerState::running());
        // The first profile is served after one start of the service.
        QCOMPARE(run.starts, 1);
        // Whatever the firewall reading, the step says where phones will
        // connect; with no reading it says nothing was found in the way.
        ConnectStep* connect = run.view->connectStep();
        QVERIFY(showsText(connect, Loc::tf(u"Phones on this network will reach this computer at {0}."_s,
                                           run.model().address())));
        // The firewall reading depends on the host, so the "nothing found" text is only required
        // when the reading is unknown.
        if (run.model().firewall() == FirewallView::unknown)
            QVERIFY(showsText(connect, Loc::t(u"Pelorin Hub found nothing blocking incoming connections."_s)));
        shoot(u"3-connect"_s);

        run.next();
        QCOMPARE(run.model().step(), SetupStep::pairing);
        PairWaitView* wait = run.view->pairingStep()->waitView();
        QVERIFY(wait);
        QVERIFY(QTest::qWaitFor([&] { return wait->code()->hasCode(); }, 10000));
        // The key written into the profile's folder; value_or turns a missing key into an empty
        // string, which the next check rejects.
        const QString key = FolderKeys::readKey(ana.folder).value_or(QString());
        QVERIFY(!key.isEmpty());
        // Opening the disclosure shows the manual details, whose key must become the key stored in
        // the folder.
        QTest::mouseClick(run.view->pairingStep()->cantScan()->header(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return run.model().key() == key; }, 10000));
        // A screen reader reads the code as a named image, tells the two
        // fields apart, and every Tab stop of the step says what it is.
        QAccessibleInterface* code = QAccessible::queryAccessibleInterface(wait->code());
        QCOMPARE(code->role(), QAccessible::Graphic);
        QCOMPARE(code->text(QAccessible::Name), Loc::t(u"Pairing QR code"_s));
        // Exactly two path fields with different accessible names, so a screen reader can tell
        // them apart.
        const QList<PathField*> fields = run.view->pairingStep()->cantScan()->findChildren<PathField*>();
        QCOMPARE(fields.size(), 2);
        QVERIFY(fields[0]->accessibleName() != fields[1]->accessibleName());
        // Walks the Tab order starting from Next: `round` means the walk came back to its start,
        // and `silent` lists the stops that have no accessible name.
        const TabStops::Walk walk = TabStops::walk(run.view->nextButton());
        QVERIFY(walk.round);
        QVERIFY2(walk.silent.isEmpty(), qPrintable(walk.silent.join(u", "_s)));
        shoot(u"4-pairing"_s);

        // The drawn code is saved as an image in the temporary home and read back with the
        // external decoder required above, so this checks the pixels on screen, not the model's
        // data.
        const std::optional<QString> payload = decodeDrawnCode(wait->code(), run.home.filePath(u"code.png"_s));
        QVERIFY(payload);
        // The decoded text must equal the payload built from the saved port, the folder key and
        // every LAN IPv4 address.
        QCOMPARE(*payload, pairingPayload(run.config->port(), key, ConfigStore::lanIPv4s()));

        const std::optional<ServiceLocation> service = ServiceLocation::locateNodeAndServer();
        const QString serverFolder = QFileInfo(service->script).absolutePath();
        // Runs the phone simulator from the service's tools folder under the located node, in the
        // server's folder, with the scanned payload, a device name and a count of 3.
        const std::optional<QByteArray> phone = runChild(
            service->node,
            {serverFolder + u"/tools/phone-sim.js"_s, u"--payload"_s, *payload, u"--name"_s, u"Pixel 8"_s,
             u"--count"_s, u"3"_s},
            serverFolder);
        QVERIFY(phone);
        // Only the last line of the simulator's trimmed output is parsed as the JSON result; when
        // it is not ok, the whole output is the failure message.
        const QJsonObject result = QJsonDocument::fromJson(phone->trimmed().split('\n').last()).object();
        QVERIFY2(result.value(u"ok"_s).toBool(), phone->constData());

        QVERIFY(QTest::qWaitFor([&] { return run.model().pairModel()->connectedName().has_value(); }, 15000));
        const QList<HubLabel*> labels = wait->findChildren<HubLabel*>();
        // With the possessive form of the profile name (in English "Ana's", as in the text checked
        // later) followed by the device name passed to the simulator.
        const QString connected = Loc::tf(u"{0} {1} is connected"_s, ProfileText::possessive(u"Ana"_s), u"Pixel 8"_s);
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](HubLabel* label) { return label->isVisible() && label->text() == connected; }));
        // Paired: there is nothing left to type in by hand.
        QVERIFY(!run.view->pairingStep()->cantScan()->isVisible());
        shoot(u"4-pairing-connected"_s);

        // Leaving the pairing step completes setup and turns launching at login on, which also
        // writes the login entry file.
        run.next();
        QCOMPARE(run.model().step(), SetupStep::finish);
        QVERIFY(run.config->setupCompleted());
        QVERIFY(run.config->launchAtLogin());
        QVERIFY(QFileInfo::exists(LaunchAtLogin::entryPath()));
        QVERIFY(run.view->finishStep()->launchAtLogin()->isChecked());
        shoot(u"5-finish"_s);

        // Turned off by hand, launching at login stays off when the user
        // leaves the pairing step a second time.
        QCheckBox* launch = run.view->finishStep()->launchAtLogin();
        // A point near the left edge lands on the box itself; a click at the centre of a wide
        // checkbox can fall outside the part that toggles it.
        QTest::mouseClick(launch, Qt::LeftButton, {}, QPoint(8, launch->height() / 2));
        QVERIFY(!run.config->launchAtLogin());
        QVERIFY(!QFileInfo::exists(LaunchAtLogin::entryPath()));
        // Going back and forward again must not switch launching at login back on.
        run.back();
        QCOMPARE(run.model().step(), SetupStep::pairing);
        run.next();
        QCOMPARE(run.model().step(), SetupStep::finish);
        QVERIFY(!run.config->launchAtLogin());
        QVERIFY(!run.view->finishStep()->launchAtLogin()->isChecked());

        // Next on the last step closes the wizard; the QPointer becomes null once the window is
        // deleted, and the main window must then be showing.
        run.next();
        longestStall = std::max(longestStall, meter->longestMs());
        QVERIFY(QTest::qWaitFor([&] { return !run.window; }, 5000));
        QVERIFY(run.manager->mainWindow() && run.manager->mainWindow()->isVisible());
        // The stall is only reported in the log; no limit is checked.
        qInfo().noquote() << u"longest main-thread stall of the first run (%1): %2 ms"_s.arg(language).arg(longestStall);

        // Reads the file on disk rather than the in-memory store, so this checks what was actually
        // saved.
        const QJsonObject saved = readJson(ConfigStore::configFileURL());
        QCOMPARE(saved.value(u"setupCompleted"_s).toBool(), true);
        const QJsonArray savedPeople = saved.value(u"people"_s).toArray();
        QCOMPARE(savedPeople.size(), 1);
        QCOMPARE(savedPeople.at(0).toObject().value(u"name"_s).toString(), u"Ana"_s);

        QVERIFY(ModelTestSupport::pass(run.manager->hub()));
        // The profile's row must list exactly the simulated device and some activity from the
        // simulator's run.
        const ProfileRowState row = run.manager->hub().row(ana.id);
        QCOMPARE(row.phoneNames, QStringList{u"Pixel 8"_s});
        QVERIFY(!row.activity.isEmpty());
        // Closing the wizard opened the main window and never called the quit callback.
        QCOMPARE(run.quits, 0);
    }

    // Back to the profile step: a new name renames the profile, another
    // folder replaces it; the service keeps serving.
    void backRenamesOrReplacesTheProfile()
    {
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        FirstRun run(u"en"_s);
        reachConnect(run, u"Ana"_s);
        const Profile first = run.config->people().constFirst();

        run.back();
        QCOMPARE(run.model().step(), SetupStep::person);
        // Going back keeps the typed name in the field.
        QCOMPARE(run.view->personStep()->nameField()->text(), u"Ana"_s);
        run.typeName(u"Anita"_s);
        QVERIFY(run.waitForNext());
        // The profile's own folder is not taken by itself, and a picked
        // folder does not follow the name.
        QCOMPARE(run.model().folder().useFolder(), first.folder);
        run.next();
        QVERIFY(run.waitForStep(SetupStep::connect));
        // Same folder, new name: the profile keeps its id and only its name changes.
        QCOMPARE(run.config->people().size(), 1);
        QCOMPARE(run.config->people().constFirst().id, first.id);
        QCOMPARE(run.config->people().constFirst().name, u"Anita"_s);

        run.back();
        const QString other = run.home.filePath(u"Elsewhere"_s);
        QVERIFY(QDir().mkpath(other));
        // Found by its English label, which only works because this test runs in English.
        QPushButton* change = nullptr;
        for (QPushButton* button : run.view->personStep()->findChildren<QPushButton*>()) {
            if (button->text() == u"Change…"_s)
                change = button;
        }
        QVERIFY(change);
        QTest::mouseClick(change, Qt::LeftButton);
        QFileDialog* panel = nullptr;
        // The assignment inside the lambda keeps the dialog found on the last poll, so it can be
        // used once the wait succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (panel = run.window->findChild<QFileDialog*>()) && panel->isVisible(); }));
        QCOMPARE(panel->fileMode(), QFileDialog::Directory);
        panel->setDirectory(other);
        panel->selectFile(other);
        // Accepts the dialog as if the user confirmed the selected directory.
        static_cast<QDialog*>(panel)->accept();
        // The model takes the picked folder asynchronously; on timeout the message shows the
        // folder it has instead.
        QVERIFY2(QTest::qWaitFor([&] { return run.model().folder().folder() == other; }),
                 qPrintable(run.model().folder().folder()));
        QVERIFY(run.waitForNext());
        run.next();
        QVERIFY(run.waitForStep(SetupStep::connect));
        const QList<Profile> people = run.config->people();
        QCOMPARE(people.size(), 1);
        // Another folder replaces the profile: a new id, still one profile, the new folder and the
        // name carried over.
        QVERIFY(people.constFirst().id != first.id);
        QCOMPARE(people.constFirst().folder, other);
        QCOMPARE(people.constFirst().name, u"Anita"_s);
        // After the replacement the service must still reach the state in which Next is enabled.
        QVERIFY2(run.waitForNext(), qPrintable(run.server->outputTail().join(u'\n')));
    }

    // Another application in front (the system's own question may have
    // taken the focus) holds Next until a reading taken after the user came
    // back has finished.
    // The last step's switches are the Hub's: changed from the tray or
    // Settings while the wizard is open, they show the new value.
    void lastStepFollowsTheSettings()
    {
        // Needs no service, so this test never skips. The sequence true, false, true shows each
        // switch following the value in both directions.
        FirstRun run(u"en"_s);
        QVERIFY(run.view);
        FinishStep* finish = run.view->finishStep();
        for (const bool on : {true, false, true}) {
            run.manager->hub().setKeepAwake(on);
            QCOMPARE(finish->keepAwake()->isChecked(), on);
            run.config->setLaunchAtLogin(on);
            QCOMPARE(finish->launchAtLogin()->isChecked(), on);
        }
    }

    void leavingTheApplicationHoldsNext()
    {
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        FirstRun run(u"en"_s);
        reachConnect(run, u"Ana"_s);
        QVERIFY(run.waitForNext());
        // Leaving the application disables Next at once; coming back keeps it disabled until a
        // fresh reading finishes, within 10 s.
        run.model().setAppActive(false);
        QVERIFY(!run.view->nextButton()->isEnabled());
        run.model().setAppActive(true);
        QVERIFY(!run.view->nextButton()->isEnabled());
        QVERIFY(run.waitForNext(10000));
    }

    // A folder phones already back up to: its key is kept, and the pairing
    // step says no scan is needed instead of showing a code, with the
    // manual details still there.
    void folderWithPhonesNeedsNoCode()
    {
        const QString missing = missingForService();
        // Also needs the simulated library; the skip message names whatever is missing from
        // either.
        if (!missing.isEmpty() || !SimulatedLibrary::missing().isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing + SimulatedLibrary::missing()));
        FirstRun run(u"en"_s);
        QVERIFY(run.view);
        const QString library = run.home.filePath(u"Photos/Ana"_s);
        QVERIFY(QDir().mkpath(library));
        // fill returns an error text, empty on success, after it fills the folder with a library
        // for one phone named "Old Phone".
        const QString filled = SimulatedLibrary::fill(library, {{u"Old Phone"_s, 2}});
        QVERIFY2(filled.isEmpty(), qPrintable(filled));

        run.next();
        run.typeName(u"Ana"_s);
        // The folder is picked through the model rather than the dialog; inspecting it is
        // asynchronous, so the test waits for the answer before checking for existing phones.
        run.model().folder().pick(library);
        QVERIFY(QTest::qWaitFor([&] { return run.model().folder().infoAnswered(); }, 30000));
        QVERIFY(run.model().folder().hasExistingPhones());
        QVERIFY(run.waitForNext());
        run.shoot(u"2-profile-found"_s);
        run.next();
        QVERIFY(run.waitForStep(SetupStep::connect));
        // The folder's existing key is kept instead of a new one being made, and the connect step
        // says so.
        QVERIFY(run.model().keptKey());
        const QString kept = u"This folder already has a Pelorin library, so Pelorin Hub is using its existing access "
                             u"key. Phones paired with it stay paired."_s;
        const QList<HubLabel*> connectLabels = run.view->connectStep()->findChildren<HubLabel*>();
        QVERIFY(std::any_of(connectLabels.begin(), connectLabels.end(),
                            [&](HubLabel* label) { return label->isVisible() && label->text() == kept; }));
        QVERIFY2(run.waitForNext(), qPrintable(run.server->outputTail().join(u'\n')));
        // Even with a kept key, the service is started only once.
        QCOMPARE(run.starts, 1);

        run.next();
        QCOMPARE(run.model().step(), SetupStep::pairing);
        // No waiting view, so no code is drawn; the no-scan text and the manual details are shown
        // instead.
        QVERIFY(!run.view->pairingStep()->waitView());
        const QString noScan = u"Ana's Old Phone was already backing up to this folder, so it carries on by itself. "
                               u"No need to scan."_s;
        const QList<HubLabel*> labels = run.view->pairingStep()->findChildren<HubLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](HubLabel* label) { return label->isVisible() && label->text() == noScan; }));
        QVERIFY(run.view->pairingStep()->cantScan()->isVisible());
        QTest::mouseClick(run.view->pairingStep()->cantScan()->header(), Qt::LeftButton);
        // The manual details show the key already stored in the library folder.
        QVERIFY(QTest::qWaitFor([&] { return run.model().key() == FolderKeys::readKey(library); }, 10000));
        run.shoot(u"4-pairing-had-phones"_s);
    }

    // A service that cannot start: its message and "Try again" on the
    // connect step, and no way on.
    void serviceThatFailsKeepsNextDisabled()
    {
        // The locator finds no runtime, so every start of the service fails.
        FirstRun run(u"en"_s, [] { return std::nullopt; });
        QVERIFY(run.view);
        run.next();
        run.typeName(u"Ana"_s);
        QVERIFY(run.waitForNext());
        run.next();
        QVERIFY(run.waitForStep(SetupStep::connect));
        QCOMPARE(run.server->state().kind(), ServerState::Kind::failed);
        const QString failed = Loc::tf(u"The backup service didn't start: {0}"_s, run.server->state().message());
        const QList<HubLabel*> labels = run.view->connectStep()->findChildren<HubLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](HubLabel* label) { return label->isVisible() && label->text() == failed; }));
        QuietButton* tryAgain = nullptr;
        for (QuietButton* button : run.view->connectStep()->findChildren<QuietButton*>()) {
            if (button->isVisible() && button->text() == u"Try again"_s)
                tryAgain = button;
        }
        QVERIFY(tryAgain);
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        // Gives the retry 200 ms to run; the service is still failed afterwards, Next stays
        // disabled, and Back stays enabled so the user can leave the step.
        QTest::qWait(200);
        QCOMPARE(run.server->state().kind(), ServerState::Kind::failed);
        QVERIFY(!run.view->nextButton()->isEnabled());
        QVERIFY(run.view->backButton()->isEnabled());
        run.shoot(u"3-connect-failed"_s);
    }
};

// Creates the application object the widgets need and runs every test slot; the moc include is
// required because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestSetupWizard)
#include "tst_setupwizard.moc"
