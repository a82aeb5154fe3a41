// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The hub window as a user meets it: its pages, sidebar, dialogs, sheets and
// message bar driven with clicks and keys over a hub model fed known rows;
// screenshots of every page in both languages at both sizes; and one run end
// to end with the real backup service and the phone simulator.

#include "ActivityCard.h"
#include "AddPhoneSheet.h"
#include "PairWaitView.h"
#include "QRCodeView.h"
#include "ActivityModel.h"
#include "ConfigStore.h"
#include "DialogOverlay.h"
#include "FittingNames.h"
#include "FolderKeys.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "HubTabBar.h"
#include "HubTheme.h"
#include "HubWindowView.h"
#include "Loc.h"
#include "NavItem.h"
#include "NoProfilesView.h"
#include "NoticeBar.h"
#include "NoticeRow.h"
#include "GlyphButton.h"
#include "PairingPayload.h"
#include "PillButton.h"
#include "Pill.h"
#include "ProblemBlock.h"
#include "ProfileListModel.h"
#include "ProfilePage.h"
#include "ProfileRowView.h"
#include "ProfilesPage.h"
#include "ProfilesStore.h"
#include "QuietButton.h"
#include "ServerController.h"
#include "ServiceLocation.h"
#include "SettingsPage.h"
#include "SheetLayer.h"
#include "Sidebar.h"
#include "TabPill.h"
#include "TopWindow.h"
#include "Updates.h"
#include "WindowManager.h"
#include "WindowSizes.h"
#include "config/AwaitTask.h"
#include "model/ModelTestSupport.h"
#include "support/CodeOnScreen.h"
#include "support/ServiceRuns.h"
#include "support/TabStops.h"
#include "support/WholeText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a visible label or button under `root` shows exactly `text`.
bool shows(QWidget* root, const QString& text)
{
    // Labels are checked before buttons, and each text must match exactly, with no trimming or
    // case folding. isVisibleTo(root) asks whether the widget would be shown if root were shown,
    // so this also works on a page or sheet whose own window is hidden.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return true;
    }
    return false;
}

// Returns the first visible button under root whose text matches exactly, or nullptr if none does.
// click() turns a nullptr into a test failure through its QVERIFY, so a missing button fails at
// the click rather than crashing.
QAbstractButton* button(QWidget* root, const QString& text)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && button->text() == text)
            return button;
    }
    return nullptr;
}

// A run of `phone` that copied `photos` and ended `minutesAgo` minutes ago.
BackupRun run(const QString& phone, int photos, int minutesAgo)
{
    // Times count back from now in UTC. For minutesAgo = 5, endedAt is 300 s ago and startedAt 360
    // s ago, so every run lasts one minute. Because `added` equals `photos`, each run counts as
    // all new copies.
    BackupRun run;
    run.kind = u"run"_s;
    run.phoneName = phone;
    run.endedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    run.startedAt = run.endedAt.addSecs(-60);
    run.photos = photos;
    run.added = photos;
    run.outcome = u"caught_up"_s;
    return run;
}

// The window over a model whose rows the test gives: a configuration in a
// folder of its own, a service supervisor of the health fixture (or one that
// cannot start), and the desktop replaced by recorders.
struct Window {
    // Every path the window's stores touch is under `root`. XDG_CONFIG_HOME is pointed there as
    // well, so any configuration lookup made through it lands in the test's own temporary folder.
    // The service locator returns nothing when serviceCanStart is false; startButton's "failed"
    // row relies on that to make a start fail at once. The health poll interval is cut to 50 ms so
    // waits for a running service end quickly.
    explicit Window(bool serviceCanStart = true)
    {
        qputenv("XDG_CONFIG_HOME", root.filePath(u"config"_s).toUtf8());
        config = std::make_unique<ConfigStore>(root.filePath(u"hub/config.json"_s), root.filePath(u"main"_s),
                                               [] { return u"127.0.0.1"_s; });
        config->setPort(freePort());
        store = std::make_unique<ProfilesStore>(*config);
        const ServiceLocation fixture{QStandardPaths::findExecutable(u"node"_s),
                                      QStringLiteral(SERVICE_FIXTURES "/health.js")};
        Timing quick;
        quick.healthPollInterval = std::chrono::milliseconds(50);
        server = std::make_unique<ServerController>(
            *config,
            [fixture, serviceCanStart]() -> std::optional<ServiceLocation> {
                if (!serviceCanStart)
                    return std::nullopt;
                return fixture;
            },
            quick, false);
        // readFirewall returns whatever the `firewall` member holds when it is called. Changing
        // w.firewall therefore changes what the model's next read sees; the screenshots test uses
        // this to reach the blocked-app state.
        HubModelPlatform platform = ModelTestSupport::platform(desktop);
        platform.drive = [](const QString&) { return DriveSpace{}; };
        platform.readFirewall = [this](int) -> QCoro::Task<FirewallView> { co_return firewall; };
        platform.titledWindowShown = [] { return true; };
        hub = std::make_unique<HubModel>(*config, *store, *server, platform);
        updates = std::make_unique<Updates>();
    }

    // The view holds a reference to the hub, and the hub holds references to the server and
    // stores. The view is therefore dropped first and the hub second. shutdown() runs while the
    // server object still exists, before the members are destroyed in reverse order.
    ~Window()
    {
        view.reset();
        hub.reset();
        server->shutdown();
    }

    // The id is "p" plus the current count plus one, padded to eight digits: the first profile is
    // "p00000001" and the second "p00000002". The port is the configuration's port plus 101 plus
    // the count, so with port 5000 the profiles get 5101, 5102 and so on. The whole list is
    // written back through setPeople, which the model then observes.
    Profile addProfile(const QString& name)
    {
        const QString folder = root.filePath(u"Photos/"_s + name);
        QDir().mkpath(folder);
        Profile person{.id = u"p%1"_s.arg(config->people().size() + 1, 8, 10, QChar(u'0')), .name = name,
                       .folder = folder, .port = config->port() + 101 + int(config->people().size()),
                       .activityClearedAt = std::nullopt};
        QList<Profile> people = config->people();
        people << person;
        config->setPeople(people);
        return person;
    }

    // A pass's reads of a profile whose service answered.
    static PersonState reached(const Profile& person, const QList<BackupRun>& runs = {})
    {
        // The summary's counts are fixed and do not depend on the runs. `phones` is set to an
        // empty list rather than left unset. Tests that want problems change free, total or
        // damaged on the returned state afterwards.
        PersonState state;
        state.person = person;
        state.target = HubTarget{u"127.0.0.1"_s, person.port, u"k"_s};
        state.summary = LibrarySummary{.isKnown = true, .mediaCount = 1234, .totalBytes = Q_INT64_C(5600000000),
                                       .deviceCount = 1, .pairedDeviceCount = 0};
        state.phones = QList<PairedPhone>();
        state.backups = runs;
        state.damaged = DamagedCopies{};
        return state;
    }

    // Passes the current time as the pass's moment, so a run made with run(…, minutesAgo) appears
    // that many minutes old.
    void apply(const QList<PersonState>& states, const PhonesByProfile& shown = {})
    {
        hub->apply(states, shown, QDateTime::currentDateTimeUtc());
    }

    // Each call builds a new view and drops any earlier one. The setup-wizard hook only counts its
    // calls, which noProfiles reads. processEvents lets show and resize lay the window out before
    // a test reads geometry or grabs pixels.
    HubWindowView* open(const QSize& size = WindowSizes::main)
    {
        view = std::make_unique<HubWindowView>(WindowContext{.hub = *hub,
                                                             .updates = *updates,
                                                             .showSetupWizard = [this] { ++wizardShown; }});
        HubTheme::applyTo(view.get());
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        return view.get();
    }

    // "overview", "profile" (of `person`) or "settings".
    void showPage(const QString& name, const Profile& person)
    {
        // "overview" needs no step because a newly opened window with profiles shows the overview.
        // Any other name changes nothing.
        if (name == u"profile"_s)
            hub->setSelectedId(person.id);
        if (name == u"settings"_s)
            hub->setTab(HubTab::settings);
        QCoreApplication::processEvents();
    }

    template <typename Page>
    Page* page() const
    {
        // qobject_cast yields nullptr when the shown page is of another type. QVERIFY(w.page<X>())
        // is therefore how tests check which page is on screen.
        return qobject_cast<Page*>(view->page());
    }

    // Grabs the window at the default and the minimum size and saves
    // window-<name>-<size>-<language>.png, for example window-notice-default-en.png. At each size
    // it fails if WholeText reports cut-off text or a quiet button has an odd height. The size the
    // test had set is restored at the end, so later checks see the window as before.
    void shoot(const QString& name)
    {
        const QSize size = view->size();
        for (const auto& [label, wanted] : {std::pair{u"default"_s, WindowSizes::main},
                                            std::pair{u"minimum"_s, WindowSizes::mainMinimum}}) {
            view->resize(wanted);
            QCoreApplication::processEvents();
            QVERIFY(view->grab().save(
                screenshotFolder() + u"/window-%1-%2-%3.png"_s.arg(name, label, Loc::current())));
            const QStringList cut = WholeText::cut(view.get());
            QVERIFY2(cut.isEmpty(), qPrintable(u"%1 at the %2 size: "_s.arg(name, label) + cut.join(u"; "_s)));
            const QStringList uneven = unevenQuietButtons();
            QVERIFY2(uneven.isEmpty(), qPrintable(u"%1 at the %2 size: "_s.arg(name, label) + uneven.join(u"; "_s)));
        }
        view->resize(size);
        QCoreApplication::processEvents();
    }

    // The quiet buttons shown at another height than a quiet button's 40, or
    // a ghost one's 28.
    QStringList unevenQuietButtons() const
    {
        // Each finding reads, for example, "\"Save\" is 36 high". Only buttons visible within the
        // view are counted.
        QStringList found;
        for (const QuietButton* button : view->findChildren<QuietButton*>()) {
            if (button->isVisibleTo(view.get()) && button->height() != 40 && button->height() != 28)
                found << u"\"%1\" is %2 high"_s.arg(button->text()).arg(button->height());
        }
        return found;
    }

    // `root` is the first member, so it exists before the constructor body uses its paths. It is
    // destroyed last, which removes the folder only after the stores and the service are gone.
    QTemporaryDir root;
    FirewallView firewall = FirewallView::off;
    // The recording desktop that the model's platform is built from. Tests read its `folders`
    // (folders opened) and `copied` (texts put on the clipboard) instead of touching the real
    // desktop.
    std::shared_ptr<ModelTestSupport::Desktop> desktop = std::make_shared<ModelTestSupport::Desktop>();
    std::unique_ptr<ConfigStore> config;
    std::unique_ptr<ProfilesStore> store;
    std::unique_ptr<ServerController> server;
    std::unique_ptr<HubModel> hub;
    std::unique_ptr<Updates> updates;
    std::unique_ptr<HubWindowView> view;
    // Counts calls to the window's setup-wizard hook.
    int wizardShown = 0;
};

// The rows of a test over the three pages a window with profiles shows.
void pageRows()
{
    // The page names match the ones showPage understands.
    QTest::addColumn<QString>("page");
    QTest::newRow("overview") << u"overview"_s;
    QTest::newRow("profile") << u"profile"_s;
    QTest::newRow("settings") << u"settings"_s;
}

void click(QWidget* widget)
{
    // A null widget fails the test instead of crashing. The click lands on the widget's centre
    // with no modifiers.
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Clicks the sidebar's row of a profile.
void clickRow(Sidebar* sidebar, int row)
{
    // Item views take mouse input on their viewport, so the click goes to the viewport at the
    // centre of the row's visual rectangle, not to the list itself.
    QListView* list = sidebar->list();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// QtTest runs these private slots in declaration order. Each xxx_data slot supplies the rows for
// its test, initTestCase runs once before all tests, and cleanup runs after each test.
class TestHubWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The language is pinned to English because the tests compare literal English texts.
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
        Loc::choose(u"en"_s);
        // Without Node the health fixture cannot run, so the whole test case is skipped.
        if (QStandardPaths::findExecutable(u"node"_s).isEmpty())
            QSKIP("needs Node for the service's health fixture");
        // Writes a fixed health answer (status 200, body {"ok": true}) to a file. Its path goes
        // into the environment as FIXTURE_HEALTH_FILE before any Window starts the health.js
        // service.
        const QString health = QDir::temp().filePath(u"tst_hubwindow-health.json"_s);
        QFile answer(health);
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(QJsonDocument(QJsonObject{{u"status"_s, 200}, {u"body"_s, u"{\"ok\": true}"_s}}).toJson());
        qputenv("FIXTURE_HEALTH_FILE", health.toUtf8());
    }

    // languageSwitchAndRefreshKeepPlace and screenshots switch to Spanish, so English is restored
    // after every test.
    void cleanup() { Loc::choose(u"en"_s); }

    void noProfiles_data()
    {
        QTest::addColumn<bool>("setupCompleted");
        QTest::newRow("never set up") << false;
        QTest::newRow("one folder from before profiles") << true;
    }

    // Both ways into setup, and the one-folder variant's two sheets.
    void noProfiles()
    {
        // The configuration's setupCompleted flag alone decides which variant of the empty page is
        // shown.
        QFETCH(bool, setupCompleted);
        Window w;
        w.config->setSetupCompleted(setupCompleted);
        w.open();
        auto* page = w.page<NoProfilesView>();
        QVERIFY(page);
        // The never-set-up variant has no code button, and its Set Up button goes straight to the
        // wizard hook.
        if (!setupCompleted) {
            QVERIFY(shows(page, u"Pelorin Hub isn't set up yet"_s));
            QCOMPARE(page->setUpButton()->text(), u"Set Up…"_s);
            QVERIFY(!page->codeButton());
            click(page->setUpButton());
            QCOMPARE(w.wizardShown, 1);
            return;
        }
        // The one-folder variant names the existing storage folder. Its buttons open sheets in the
        // model instead of the wizard, which is why wizardShown must still be 0 at the end.
        QVERIFY(shows(page, u"Whose photos are in this folder?"_s));
        QVERIFY(shows(page, w.config->storagePath()));
        click(page->codeButton());
        QVERIFY(w.hub->oneFolderCodeShown());
        QCOMPARE(w.view->sheets()->kind(), SheetKind::oneFolderCode);
        // Escape on the sheet layer must both clear the model's flag and remove the sheet.
        QTest::keyClick(w.view->sheets(), Qt::Key_Escape);
        QVERIFY(!w.hub->oneFolderCodeShown());
        QVERIFY(!w.view->sheets()->sheet());
        click(page->setUpButton());
        QVERIFY(w.hub->firstProfileShown());
        QCOMPARE(w.view->sheets()->kind(), SheetKind::firstProfile);
        // Emitting `dismissed` stands for any way the sheet closes itself; the model must clear
        // its flag either way.
        Q_EMIT w.view->sheets()->sheet()->dismissed();
        QVERIFY(!w.hub->firstProfileShown());
        QCOMPARE(w.wizardShown, 0);
    }

    // The sidebar selects; a removed selected profile leaves the overview.
    void sidebarSelectsAndRemovalFallsBack()
    {
        // Two profiles in the configuration and no pass applied: the window opens on the overview
        // with the overview item selected.
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        const Profile ben = w.addProfile(u"Ben"_s);
        w.open();
        QVERIFY(w.page<ProfilesPage>());
        QVERIFY(w.view->sidebar()->overviewItem()->isSelected());
        QCOMPARE(w.view->sidebar()->list()->model()->rowCount(), 2);
        // The list is sized to its rows: two rows of 44 plus 8 gives 96 pixels.
        QCOMPARE(w.view->sidebar()->list()->height(), 2 * 44 + 8);
        // A name too long for its row is shortened there and whole in its tooltip.
        QCOMPARE(w.view->sidebar()->list()->model()->index(1, 0).data(Qt::ToolTipRole).toString(), ben.name);

        // Clicking row 1 selects Ben in the model, and the page follows the selection.
        clickRow(w.view->sidebar(), 1);
        QCOMPARE(w.hub->selectedId(), ben.id);
        QCOMPARE(w.page<ProfilePage>()->profileId(), ben.id);
        QVERIFY(!w.view->sidebar()->overviewItem()->isSelected());

        // The Settings tab and back keep the selection.
        click(w.view->tabBar()->settings());
        QVERIFY(w.page<SettingsPage>());
        click(w.view->tabBar()->home());
        QCOMPARE(w.page<ProfilePage>()->profileId(), ben.id);

        // Removing the selected profile from the configuration must send the window back to the
        // overview with Ana's row only.
        w.config->setPeople({ana});
        QVERIFY(w.page<ProfilesPage>());
        QCOMPARE(w.view->sidebar()->list()->model()->rowCount(), 1);
        QVERIFY(w.page<ProfilesPage>()->rowOf(ana.id));
        QVERIFY(!w.page<ProfilesPage>()->rowOf(ben.id));

        // Clicking the overview's own row opens that profile. The sidebar's overview item then
        // clears the selection to nullopt.
        click(w.page<ProfilesPage>()->rowOf(ana.id));
        QCOMPARE(w.page<ProfilePage>()->profileId(), ana.id);
        click(w.view->sidebar()->overviewItem());
        QVERIFY(w.page<ProfilesPage>());
        QCOMPARE(w.hub->selectedId(), std::nullopt);
    }

    void reorder_data()
    {
        // For the menu rows, a negative target picks the first action (up) and any other the
        // second (down). For the drop rows, the target is the row the item is dropped before.
        // Moving row 0 to row 3, after the last item, gives Ben, Cy, Ana; dropping row 1 at row 1
        // changes nothing.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("target"); // the drop row
        QTest::addColumn<QStringList>("order");
        QTest::newRow("menu: move down") << u"menu"_s << 0 << 1 << QStringList{u"Ben"_s, u"Ana"_s, u"Cy"_s};
        QTest::newRow("menu: move up") << u"menu"_s << 2 << -1 << QStringList{u"Ana"_s, u"Cy"_s, u"Ben"_s};
        QTest::newRow("menu: up from the top") << u"menu"_s << 0 << -1 << QStringList{u"Ana"_s, u"Ben"_s, u"Cy"_s};
        QTest::newRow("drop below, from above") << u"drop"_s << 0 << 3 << QStringList{u"Ben"_s, u"Cy"_s, u"Ana"_s};
        QTest::newRow("drop above, from below") << u"drop"_s << 2 << 0 << QStringList{u"Cy"_s, u"Ana"_s, u"Ben"_s};
        QTest::newRow("drop onto its own place") << u"drop"_s << 1 << 1 << QStringList{u"Ana"_s, u"Ben"_s, u"Cy"_s};
    }

    // The context menu's moves and a drop move the profile in the
    // configuration; the sidebar follows.
    void reorder()
    {
        // The same three profiles in the same order back every row.
        QFETCH(QString, how);
        QFETCH(int, from);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        Window w;
        for (const QString& name : {u"Ana"_s, u"Ben"_s, u"Cy"_s})
            w.addProfile(name);
        w.open();
        const QString id = w.config->people().at(from).id;
        QAbstractItemModel* model = w.view->sidebar()->list()->model();
        if (how == u"menu") {
            std::unique_ptr<QMenu> menu(w.view->sidebar()->menuFor(id));
            const QList<QAction*> actions = menu->actions();
            // The menu has five actions with a separator at index 2; the moves are the first two.
            QCOMPARE(actions.size(), 5);
            QVERIFY(actions.at(2)->isSeparator());
            // Moving up from the top row must leave the order unchanged rather than wrap around.
            actions.at(target < 0 ? 0 : 1)->trigger();
        } else {
            std::unique_ptr<QMimeData> data(model->mimeData({model->index(from, 0)}));
            // The drop is expected to report false while the configuration is still reordered, as
            // the name check below shows.
            QVERIFY(!model->dropMimeData(data.get(), Qt::MoveAction, target, 0, {}));
        }
        // The configuration's order and the sidebar model's order must both match the expected
        // one.
        QStringList names;
        for (const Profile& person : w.config->people())
            names << person.name;
        QCOMPARE(names, order);
        for (int row = 0; row < order.size(); ++row)
            QCOMPARE(model->index(row, 0).data().toString(), order.at(row));
    }

    void problems_data()
    {
        // Both rows leave the service stopped. The three-problem row also gives the profile no
        // free space out of 1,000,000,000 bytes and two waiting and one gone damaged copy, and the
        // pill counts the problems instead of naming one.
        QTest::addColumn<bool>("threeProblems");
        QTest::addColumn<QString>("pill");
        QTest::newRow("one") << false << u"Backups paused ▾"_s;
        QTest::newRow("three") << true << u"3 problems ▾"_s;
    }

    // The problem pill on the overview and the page; the page's pill unfolds
    // the problems, whose buttons act.
    void problems()
    {
        QFETCH(bool, threeProblems);
        QFETCH(QString, pill);
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        PersonState state = Window::reached(ana);
        if (threeProblems) {
            state.free = 0;
            state.total = 1000000000;
            state.damaged = DamagedCopies{.waiting = 2, .gone = 1};
        }
        w.apply({state});
        w.open();
        // The overview row shows the same pill text as the profile page.
        ProfileRowView* row = w.page<ProfilesPage>()->rowOf(ana.id);
        QVERIFY(row->problemPill()->isVisibleTo(row));
        QCOMPARE(row->problemPill()->text(), pill);

        w.hub->setSelectedId(ana.id);
        ProfilePage* page = w.page<ProfilePage>();
        QVERIFY(page);
        QCOMPARE(page->problemPill()->text(), pill);
        // The problem list stays folded until the pill is clicked.
        QVERIFY(!page->problems()->isVisibleTo(page));
        click(page->problemPill());
        QVERIFY(page->showsProblems());
        QVERIFY(page->problems()->isVisibleTo(page));
        const QList<ProblemBlock*> blocks = page->problems()->findChildren<ProblemBlock*>();
        QCOMPARE(blocks.size(), threeProblems ? 3 : 1);
        QVERIFY(shows(page->problems(), u"Backups paused"_s));
        if (threeProblems) {
            // Only the three-problem state has an "Open folder" button. The recording desktop must
            // receive exactly the profile's folder.
            QAbstractButton* open = button(page->problems(), u"Open folder"_s);
            QVERIFY(open);
            click(open);
            QCOMPARE(w.desktop->folders, QStringList{ana.folder});
            w.shoot(u"profile-problems"_s);
        }

        // The problems go (the service runs): the block folds.
        w.server->start();
        // The health fixture answers within the 15-second wait. A clean state applied afterwards
        // leaves no problem, so pill and block must both hide again.
        QVERIFY(QTest::qWaitFor([&] { return w.server->state() == ServerState::running(); }, 15000));
        w.apply({Window::reached(ana)});
        QVERIFY(!page->problemPill()->isVisibleTo(page));
        QVERIFY(!page->showsProblems());
        QVERIFY(!page->problems()->isVisibleTo(page));
    }

    void profileColumn_data()
    {
        QTest::addColumn<int>("profiles");
        QTest::newRow("one profile") << 1;
        QTest::newRow("two profiles") << 2;
    }

    void profileColumn()
    {
        // Each profile gets one run of three photos, ended five minutes ago for Ana and six for
        // Ben.
        QFETCH(int, profiles);
        Window w;
        QList<PersonState> states;
        for (int i = 0; i < profiles; ++i) {
            const Profile person = w.addProfile(i == 0 ? u"Ana"_s : u"Ben"_s);
            states << Window::reached(person, {run(u"Pixel 8"_s, 3, 5 + i)});
        }
        w.apply(states);
        w.open();
        ActivityCard* card = w.page<ProfilesPage>()->activity();
        QCOMPARE(card->model()->rowCount(), profiles);
        // The profile column appears only when more than one profile has activity. WHEN stays the
        // first column either way.
        QCOMPARE(card->model()->showsProfile(), profiles > 1);
        QStringList headers;
        for (int column = 0; column < card->model()->columnCount(); ++column)
            headers << card->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers.contains(u"PROFILE"_s), profiles > 1);
        QCOMPARE(headers.first(), u"WHEN"_s);
        QVERIFY(card->copyButton());
        // The overview's card has a copy button. Its text goes to the recording desktop and
        // includes the phone's name.
        click(card->copyButton());
        QCOMPARE(w.desktop->copied.size(), 1);
        QVERIFY(w.desktop->copied.first().contains(u"Pixel 8"_s));
    }

    void background_data() { pageRows(); }

    // The window's glow runs on under the page: no step in colour where the
    // page meets the sidebar or the tab bar.
    void background()
    {
        // `edge` is the first pixel column right of the sidebar and `top` the first row below the
        // tab bar. `step` is the largest difference of any colour channel between two pixels:
        // (100,120,140) against (101,119,143) gives 3, which fails the limit of 2.
        QFETCH(QString, page);
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        w.open();
        w.showPage(page, ana);
        const QImage image = w.view->grab().toImage();
        const int edge = w.view->sidebar()->geometry().right() + 1;
        const int top = w.view->tabBar()->geometry().bottom() + 1;
        auto step = [&](QPoint a, QPoint b) {
            const QColor one = image.pixelColor(a);
            const QColor two = image.pixelColor(b);
            return std::max({std::abs(one.red() - two.red()), std::abs(one.green() - two.green()),
                             std::abs(one.blue() - two.blue())});
        };
        // Beside the page's top margin, and across the tab bar's lower edge.
        QVERIFY2(step({edge - 3, top + 8}, {edge + 3, top + 8}) <= 2, "a seam at the sidebar's edge");
        QVERIFY2(step({edge + 6, top - 3}, {edge + 6, top + 3}) <= 2, "a seam under the tab bar");
    }

    // Opening the window focuses the Home tab without drawing its focus
    // ring; Tab and Shift+Tab draw it; a click takes it away again.
    void focusRingOnlyFromTheKeyboard()
    {
        // The window must really be active, or focus and the ring cannot be tested.
        Window w;
        w.addProfile(u"Ana"_s);
        w.open();
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        TabPill* home = w.view->tabBar()->home();
        // If the platform gave Home no focus on opening, focus is set with a reason that is not a
        // keyboard one, which must not draw the ring either.
        if (!home->hasFocus())
            home->setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
        // Three grabs of the Home tab: as opened, after Tab and Shift+Tab brought focus back, and
        // after a click. They are compared at the end so every step runs first.
        const QImage opened = home->grab().toImage();
        QTest::keyClick(home, Qt::Key_Tab);
        QVERIFY(w.view->tabBar()->settings()->hasFocus());
        QTest::keyClick(w.view->tabBar()->settings(), Qt::Key_Backtab);
        QVERIFY(home->hasFocus());
        const QImage keyboard = home->grab().toImage();
        click(home);
        QVERIFY(home->hasFocus());
        const QImage clicked = home->grab().toImage();
        QVERIFY2(opened != keyboard, "no focus ring after Tab");
        QVERIFY2(opened == clicked, "a focus ring the keyboard did not put there");
    }

    // The settings page is left out; only the overview and the profile page are checked.
    void headers_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("overview") << u"overview"_s;
        QTest::newRow("profile") << u"profile"_s;
    }

    // The small upper-case captions are 11 pixels; the header's buttons of
    // different heights share a centre line.
    void headers()
    {
        // A run is applied so both pages show an activity table, which the header font check at
        // the end needs.
        QFETCH(QString, page);
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        w.apply({Window::reached(ana, {run(u"Pixel 8"_s, 3, 4)})});
        w.open();
        w.showPage(page, ana);
        QList<QPushButton*> buttons;
        // On the profile page, "Open Library" is found by its text. The overview compares its code
        // button with the start button, which is shown because the service is stopped.
        if (page == u"profile"_s) {
            buttons = {w.page<ProfilePage>()->codeButton(),
                       qobject_cast<QPushButton*>(button(w.view->page(), u"Open Library"_s))};
        } else {
            buttons = {w.page<ProfilesPage>()->codeButton(), w.page<ProfilesPage>()->startButton()};
        }
        for (QPushButton* one : buttons) {
            QVERIFY(one && one->isVisible());
            // Every button's vertical centre must equal the first one's, so buttons of different
            // heights still line up.
            QCOMPARE(QRectF(one->geometry()).center().y(), QRectF(buttons.first()->geometry()).center().y());
        }
        int captions = 0;
        for (QLabel* label : w.view->page()->findChildren<QLabel*>()) {
            const QString text = label->text();
            // A caption is a visible label of at least three characters that is all upper case and
            // changes when lowered. "WHEN" counts; "12:05" does not, because lowering leaves it
            // the same; "OK" is too short.
            if (!label->isVisible() || text.size() < 3 || text != text.toUpper() || text == text.toLower())
                continue;
            ++captions;
            QVERIFY2(label->font().pixelSize() >= 11, qPrintable(text));
        }
        // The overview may have no such caption; the profile page must have at least one.
        QVERIFY(captions > 0 || page == u"overview"_s);
        QHeaderView* columns = w.view->page()->findChild<QTableView*>()->horizontalHeader();
        QVERIFY(columns->font().pixelSize() >= 11);
    }

    void tabStops_data() { pageRows(); }

    // Tab visits every control of the page and comes round again; each stop
    // tells a screen reader what it is and what it is called.
    void tabStops()
    {
        // Two profiles, so the sidebar has more than one row to visit. Ana has a run, so her
        // activity table is on the page.
        QFETCH(QString, page);
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        w.addProfile(u"Ben"_s);
        w.apply({Window::reached(ana, {run(u"Pixel 8"_s, 3, 4)})});
        w.open();
        w.showPage(page, ana);
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        // The walk starts at the Home tab. It must come round to it again, pass more than four
        // stops, and find none without a role or name for a screen reader.
        const TabStops::Walk walk = TabStops::walk(w.view->tabBar()->home());
        QVERIFY2(walk.round, "Tab did not come round to the Home tab");
        QVERIFY(walk.stops.size() > 4);
        QVERIFY2(walk.silent.isEmpty(), qPrintable(walk.silent.join(u", "_s)));
    }

    // The tab bar reads as a list of two tabs, the shown one selected, and
    // a screen reader's press changes the page.
    void tabsAreTabs()
    {
        Window w;
        w.addProfile(u"Ana"_s);
        w.open();
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.view->tabBar());
        QCOMPARE(bar->role(), QAccessible::PageTabList);
        QAccessibleInterface* home = QAccessible::queryAccessibleInterface(w.view->tabBar()->home());
        QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(w.view->tabBar()->settings());
        QCOMPARE(home->role(), QAccessible::PageTab);
        QCOMPARE(settings->text(QAccessible::Name), u"Settings"_s);
        QVERIFY(home->state().selected);
        QVERIFY(!settings->state().selected);
        // Pressing the Settings tab through the accessibility interface must change the model's
        // tab, and the two tabs' selected states must swap.
        settings->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(w.hub->tab(), HubTab::settings);
        QVERIFY(settings->state().selected);
        QVERIFY(!home->state().selected);
    }

    // The window a screen reader lands in is a window with the Hub's name.
    void windowIsAWindow()
    {
        // TopWindow needs no model; any content widget is enough.
        TopWindow window(u"Pelorin Hub"_s, new QWidget);
        window.show();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&window);
        QCOMPARE(read->role(), QAccessible::Window);
        QCOMPARE(read->text(QAccessible::Name), u"Pelorin Hub"_s);
    }

    void startButton_data()
    {
        // The failed row builds a Window whose locator finds no service, so a click on Start fails
        // at once.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("shown");
        QTest::newRow("stopped") << u"stopped"_s << true;
        QTest::newRow("starting") << u"starting"_s << true;
        QTest::newRow("failed") << u"failed"_s << true;
        QTest::newRow("running") << u"running"_s << false;
    }

    void startButton()
    {
        QFETCH(QString, state);
        QFETCH(bool, shown);
        // Only the failed row builds a window whose service cannot be found.
        Window w(state != u"failed");
        w.addProfile(u"Ana"_s);
        w.open();
        ProfilesPage* page = w.page<ProfilesPage>();
        const QString notRunning = u"Phones can't back up until the backup service is running."_s;
        // With the service stopped, the start button is always shown first.
        QVERIFY(page->startButton()->isVisibleTo(page));
        if (state == u"starting") {
            // start() is called without running the event loop, so the state is still "starting"
            // when it is read.
            w.server->start();
            QCOMPARE(w.server->state().kind(), ServerState::Kind::starting);
        } else if (state == u"failed") {
            click(page->startButton());
            QCOMPARE(w.server->state().kind(), ServerState::Kind::failed);
        } else if (state == u"running") {
            click(page->startButton());
            QVERIFY(QTest::qWaitFor([&] { return w.server->state() == ServerState::running(); }, 15000));
        }
        // The start button and the not-running sentence are shown together in every state except
        // running, and the status word is shown in all four.
        QCOMPARE(page->startButton()->isVisibleTo(page), shown);
        QCOMPARE(shows(page, notRunning), shown);
        QCOMPARE(shows(page, w.hub->statusWord()), true);
    }

    // A confirmation covers a pending prompt until it is answered; the
    // prompt's field keeps at most 60 characters, typed or pasted; Return
    // and Escape answer.
    void dialogs()
    {
        // Two profiles, so removing one through the confirmation would still leave one behind.
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        const Profile ben = w.addProfile(u"Ben"_s);
        w.open();
        DialogOverlay* dialog = w.view->dialog();
        QVERIFY(!dialog->isVisible());

        // A rename prompt opens with the current name in its field.
        w.hub->promptRename(ana.id);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->field());
        QCOMPARE(dialog->field()->text(), u"Ana"_s);
        QCOMPARE(dialog->field()->accessibleName(), u"Phone name"_s);
        const QString promptTitle = dialog->title();

        // The confirmation takes the dialog's place: it has no field and another title, while the
        // prompt is kept pending behind it.
        w.hub->confirmRemove(ben.id);
        QVERIFY(!dialog->field());
        QVERIFY(dialog->title() != promptTitle);
        QVERIFY(dialog->acceptButton()->width() >= 120);
        w.shoot(u"dialog-confirm"_s);
        // Escape refuses the confirmation, so both profiles remain.
        QTest::keyClick(dialog->acceptButton(), Qt::Key_Escape);
        QVERIFY(!w.hub->confirm());
        QCOMPARE(w.config->people().size(), 2);

        // The prompt again, its field back to the request's text.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->title(), promptTitle);
        HubField* field = dialog->field();
        QVERIFY(field);
        QCOMPARE(field->text(), u"Ana"_s);
        QCOMPARE(field->placeholderText(), QString());
        field->selectAll();
        // Typing 70 characters keeps only 60.
        QTest::keyClicks(field, QString(70, u'x'));
        QCOMPARE(field->text(), QString(60, u'x'));
        field->selectAll();
        // Pasting over the selection is cut rather than rejected. "Ana " plus 80 y's becomes "Ana
        // " plus 56 y's, 60 characters in all.
        QApplication::clipboard()->setText(u"Ana "_s + QString(80, u'y'));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text().size(), 60);
        QVERIFY(field->text().startsWith(u"Ana y"_s));
        w.shoot(u"dialog-prompt"_s);
        field->selectAll();
        QTest::keyClicks(field, u"Anita"_s);
        // Return accepts the prompt: it closes, and the new name reaches the store and the
        // sidebar's first row.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!w.hub->prompt());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(w.store->find(ana.id)->name, u"Anita"_s);
        QCOMPARE(w.view->sidebar()->list()->model()->index(0, 0).data().toString(), u"Anita"_s);
    }

    // Clearing a profile's activity empties its list before any pass.
    void clearEmptiesAtOnce()
    {
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        // Two runs, five and fifty minutes old.
        w.apply({Window::reached(ana, {run(u"Pixel 8"_s, 3, 5), run(u"Pixel 8"_s, 2, 50)})});
        w.hub->setSelectedId(ana.id);
        w.open();
        ActivityCard* card = w.page<ProfilePage>()->activity();
        // On a profile's page the card has no copy button, unlike the overview's card.
        QVERIFY(!card->copyButton());
        QCOMPARE(card->model()->rowCount(), 2);
        QVERIFY(card->table()->isVisibleTo(card));
        // Clearing takes effect in the model at once; no new pass is applied before the checks.
        click(card->clearButton());
        QCOMPARE(card->model()->rowCount(), 0);
        QVERIFY(!card->table()->isVisibleTo(card));
        QCOMPARE(card->emptyText(), u"Nothing yet. Backups show up here as they arrive."_s);
        // Both the profile's row and the model's combined activity are emptied.
        QVERIFY(w.hub->row(ana.id).activity.isEmpty());
        QVERIFY(w.hub->allActivity().isEmpty());
    }

    // The message bar shows the notice and closes it; the add-profile button
    // opens its sheet, Escape closes it.
    void noticeAndAddProfileSheet()
    {
        Window w;
        w.addProfile(u"Ana"_s);
        w.open();
        QVERIFY(!w.view->noticeBar()->isVisible());
        // Setting a notice on the model must show the bar with the notice's text.
        w.hub->setNotice(Notice{.text = u"Couldn't save your settings."_s, .warning = true});
        QVERIFY(w.view->noticeBar()->isVisible());
        QCOMPARE(w.view->noticeBar()->row()->text(), u"Couldn't save your settings."_s);
        QCOMPARE(w.view->noticeBar()->row()->closeButton()->accessibleName(), u"Close"_s);
        w.shoot(u"notice"_s);
        // The close button clears the model's notice, and the bar hides in turn.
        click(w.view->noticeBar()->row()->closeButton());
        QVERIFY(!w.hub->notice());
        QVERIFY(!w.view->noticeBar()->isVisible());

        QCOMPARE(w.view->sidebar()->addButton()->accessibleName(), u"Add a profile"_s);
        // The sidebar's add button opens the add-profile sheet, and Escape on the sheet layer
        // closes it and clears the model's flag.
        click(w.view->sidebar()->addButton());
        QVERIFY(w.hub->addProfileShown());
        QCOMPARE(w.view->sheets()->kind(), SheetKind::addProfile);
        QVERIFY(w.view->sheets()->isVisible());
        QTest::keyClick(w.view->sheets(), Qt::Key_Escape);
        QVERIFY(!w.hub->addProfileShown());
        QVERIFY(!w.view->sheets()->isVisible());

        // A sheet for a profile that is not there is not shown.
        w.hub->setAddPhoneFor(u"p99999999"_s);
        QVERIFY(!w.view->sheets()->sheet());
    }

    // Switching the language rebuilds the page area in place and keeps the
    // tab and the selection; the scroll position survives a refresh.
    void languageSwitchAndRefreshKeepPlace()
    {
        Window w;
        QList<PersonState> states;
        // Six profiles, each with eight runs ended 1, 11, 21 … 71 minutes ago. At the minimum size
        // this makes the page taller than its viewport.
        for (const QString& name : {u"Ana"_s, u"Ben"_s, u"Cy"_s, u"Dee"_s, u"Eli"_s, u"Flo"_s}) {
            const Profile person = w.addProfile(name);
            QList<BackupRun> runs;
            for (int i = 0; i < 8; ++i)
                runs << run(u"Pixel "_s + name, i + 1, 10 * i + 1);
            states << Window::reached(person, runs);
        }
        w.apply(states);
        w.open(WindowSizes::mainMinimum);
        QScrollBar* scroll = w.view->pageScroll()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 100);
        // Applying the same states again must keep the very same page widget, so the scroll
        // position of 100 survives.
        scroll->setValue(100);
        QWidget* before = w.view->page();
        w.apply(states);
        QCOMPARE(w.view->page(), before);
        QCOMPARE(scroll->value(), 100);

        const QString ben = w.config->people().at(1).id;
        // Ben is selected before the switch so the check can tell that the selection outlived it.
        clickRow(w.view->sidebar(), 1);
        // After choosing Spanish and letting events run, the same profile page is shown, Home
        // carries the Spanish text, and the Home tab is still selected.
        Loc::choose(u"es"_s);
        QCoreApplication::processEvents();
        QCOMPARE(w.page<ProfilePage>()->profileId(), ben);
        QCOMPARE(w.view->tabBar()->home()->text(), Loc::t(u"Home"_s));
        QVERIFY(w.view->tabBar()->home()->text() != u"Home"_s);
        QVERIFY(w.view->tabBar()->home()->isSelected());
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("Spanish") << u"es"_s;
    }

    // Every page at both sizes, for a person to look at.
    void screenshots()
    {
        QFETCH(QString, language);
        // The language is chosen before any window is built, so every page is built in it; cleanup
        // restores English afterwards.
        Loc::choose(language);
        {
            // The inner scope destroys this empty window, with its service and environment, before
            // the second one is built.
            Window w;
            w.open();
            w.shoot(u"no-profiles"_s);
            // Changing the flag on the open window must switch it to the one-folder variant
            // without reopening.
            w.config->setSetupCompleted(true);
            w.shoot(u"no-profiles-one-folder"_s);
        }
        Window w;
        const Profile ana = w.addProfile(u"Ana"_s);
        // A long name with an accented letter tests shortening and cut text in both languages.
        const Profile ben = w.addProfile(u"Benjamín Alejandro"_s);
        const Profile cy = w.addProfile(u"Cy"_s);
        // Ana has two runs and one paired phone that is also passed as shown. Ben has a full disk
        // and damaged copies. Cy has no activity.
        PersonState anaState = Window::reached(ana, {run(u"Pixel 8"_s, 3, 4), run(u"iPhone de Ana"_s, 12, 90)});
        PairedPhone phone;
        phone.id = u"d1"_s;
        phone.name = u"Pixel 8"_s;
        phone.reportedName = phone.name;
        phone.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
        anaState.phones = QList<PairedPhone>{phone};
        PersonState benState = Window::reached(ben, {run(u"Galaxy S23 Ultra"_s, 250, 30)});
        benState.free = 0;
        benState.total = 1000000000;
        benState.damaged = DamagedCopies{.waiting = 2, .gone = 1};
        const PhonesByProfile shown{{ana.id, *anaState.phones}};
        w.apply({anaState, benState, Window::reached(cy)}, shown);
        w.open();
        w.shoot(u"overview-stopped"_s);
        w.hub->setSelectedId(ben.id);
        // Ben's problems are unfolded before the profile shot.
        click(w.page<ProfilePage>()->problemPill());
        w.shoot(u"profile"_s);
        w.hub->setSelectedId(ana.id);
        w.shoot(u"profile-phones"_s);
        w.hub->setTab(HubTab::settings);
        w.shoot(u"settings"_s);
        w.hub->setTab(HubTab::home);
        w.hub->setSelectedId(std::nullopt);
        w.hub->promptRename(ana.id);
        w.shoot(u"overview-prompt"_s);
        // The prompt is cleared before the running shots, and a non-warning notice stays up for
        // the rest of them.
        w.hub->setPrompt(std::nullopt);
        w.hub->setNotice(Notice{.text = Loc::t(u"Couldn't save your settings."_s), .warning = false});
        w.server->start();
        QVERIFY(QTest::qWaitFor([&] { return w.server->state() == ServerState::running(); }, 15000));
        w.apply({anaState, benState, Window::reached(cy)}, shown);
        w.shoot(u"overview-running"_s);
        // The watch is stopped and started again so the platform's reader runs with the new value.
        // The wait ends once the model reports the blocked app.
        w.firewall = FirewallView::blockedApp;
        w.hub->stopFirewallWatch();
        w.hub->startFirewallWatch();
        QVERIFY(QTest::qWaitFor([&] { return w.hub->firewall() == FirewallView::blockedApp; }, 5000));
        w.shoot(u"overview-firewall-blocked"_s);
        // The local network is marked off before Ana's page is shot.
        w.hub->noteLocalNetwork(LocalNetworkState::off);
        w.hub->setSelectedId(ana.id);
        w.shoot(u"profile-local-network-off"_s);
    }

    // The real service: three profiles, a phone pairs with one and backs up;
    // the overview, the profile's page and the activity show it; the phone is
    // renamed through the prompt and a profile removed through the
    // confirmation.
    void endToEndWithTheService()
    {
        // Skips when anything the real service needs is absent, naming what is missing.
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        // HOME and XDG_CONFIG_HOME point into a temporary folder, so the real configuration file
        // and storage paths resolve there.
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toUtf8());
        ConfigStore config(ConfigStore::configFileURL(), ConfigStore::defaultStoragePath(),
                           [] { return ConfigStore::lanIPv4(); });
        config.setPort(freePort());
        config.setSetupCompleted(true);
        config.save();
        // Unlike Window, this builds the service with an empty locator and default timings.
        ServerController server(config, {}, Timing{}, false);
        auto manager = std::make_unique<WindowManager>(config, server, [] {});
        ProfilesStore& store = manager->profiles();
        QList<Profile> people;
        for (const QString& name : {u"Ana"_s, u"Ben"_s, u"Cy"_s}) {
            // Each profile is added through the store, awaited, and must succeed; the returned
            // profiles keep their order.
            auto added = awaitTask(store.add(name, store.suggestedFolder(name)));
            QVERIFY(added.ok());
            people << added.value();
        }
        server.start();
        // A failed wait prints the last lines of the service's output.
        QVERIFY2(QTest::qWaitFor([&] { return server.state() == ServerState::running(); }, 60000),
                 qPrintable(server.outputTail().join(u'\n')));
        manager->showMain();
        auto* view = manager->mainWindow()->findChild<HubWindowView*>();
        QVERIFY(view);
        HubModel& hub = manager->hub();
        QVERIFY(ModelTestSupport::pass(hub));

        // Ben's page opens the pairing sheet; the simulated phone pairs with
        // the code as drawn and backs up three files.
        const Profile ben = people.at(1);
        // Row 1 is Ben, the second profile added.
        clickRow(view->sidebar(), 1);
        auto* page = qobject_cast<ProfilePage*>(view->page());
        QVERIFY(page);
        click(page->codeButton());
        auto* sheet = view->sheets()->findChild<AddPhoneSheet*>();
        QVERIFY(sheet);
        // The decoding check comes after the sheet opens, so the steps before it run even when
        // decoding is not possible.
        const QString undecodable = missingForDecoding();
        if (!undecodable.isEmpty())
            QSKIP(qPrintable(undecodable));
        // The code may be drawn only after a while; it is decoded from an image saved under the
        // temporary home.
        QVERIFY(QTest::qWaitFor([&] { return sheet->waitView()->code()->hasCode(); }, 10000));
        const std::optional<QString> payload = decodeDrawnCode(sheet->waitView()->code(), home.filePath(u"code.png"_s));
        QVERIFY(payload);
        const std::optional<ServiceLocation> service = ServiceLocation::locateNodeAndServer();
        const QString serverFolder = QFileInfo(service->script).absolutePath();
        // The phone simulator runs from the service's folder with the decoded payload, names
        // itself "Pixel 8" and sends three files.
        QVERIFY(runChild(service->node,
                         {serverFolder + u"/tools/phone-sim.js"_s, u"--payload"_s, *payload, u"--name"_s,
                          u"Pixel 8"_s, u"--count"_s, u"3"_s},
                         serverFolder));
        QVERIFY(QTest::qWaitFor([&] { return shows(sheet, u"Ben's Pixel 8 is connected"_s); }, 30000));
        // Escape may either remove the pairing sheet or hide the sheet layer; either passes.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!view->sheets()->findChild<AddPhoneSheet*>() || !view->sheets()->isVisible());
        // The model learns of the phone first, then the page shows its name and at least one
        // activity row.
        QVERIFY(QTest::qWaitFor([&] { return hub.row(ben.id).phoneNames.contains(u"Pixel 8"_s); }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return shows(page, u"Pixel 8"_s); }, 5000));
        QVERIFY(page->activity()->model()->rowCount() >= 1);

        click(view->sidebar()->overviewItem());
        auto* overview = qobject_cast<ProfilesPage*>(view->page());
        QVERIFY(overview);
        // The overview row's phone line is the model's phone names joined with ", " followed by
        // the row's line suffix.
        QCOMPARE(overview->rowOf(ben.id)->phones()->text(), hub.row(ben.id).phoneNames.join(u", "_s) + hub.row(ben.id).lineSuffix);
        QVERIFY(overview->rowOf(ben.id)->phones()->text().contains(u"Pixel 8"_s));
        QVERIFY(overview->activity()->model()->rowCount() >= 1);
        // The overview's activity has this phone in its first row's phone column.
        QCOMPARE(overview->activity()->model()->index(0, ActivityModel::phone).data().toString(), u"Pixel 8"_s);

        // Leaving the profile swapped the page, so it is fetched again after selecting Ben.
        clickRow(view->sidebar(), 1);
        page = qobject_cast<ProfilePage*>(view->page());
        QVERIFY(page);

        // Rename the phone through the prompt.
        const QList<PairedPhone> phones = hub.row(ben.id).phones;
        QCOMPARE(phones.size(), 1);
        hub.promptRenamePhone(phones.first(), ben.id);
        HubField* field = view->dialog()->field();
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, u"Ben's Pixel"_s);
        QTest::keyClick(field, Qt::Key_Return);
        // The wait ends only when the model's phone names are exactly the new name, with no older
        // entry left.
        QVERIFY(QTest::qWaitFor([&] { return hub.row(ben.id).phoneNames == QStringList{u"Ben's Pixel"_s}; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return shows(page, u"Ben's Pixel"_s); }, 5000));

        // Remove Cy through the confirmation.
        const Profile cy = people.at(2);
        // The fifth action of the row's menu, after the separator, starts the removal
        // confirmation.
        std::unique_ptr<QMenu>(view->sidebar()->menuFor(cy.id))->actions().at(4)->trigger();
        QVERIFY(view->dialog()->isVisible());
        click(view->dialog()->acceptButton());
        QVERIFY(QTest::qWaitFor([&] { return !store.find(cy.id); }, 30000));
        QCOMPARE(view->sidebar()->list()->model()->rowCount(), 2);
        // After the removal the libraries file must no longer contain Cy's folder.
        QFile libraries(store.librariesURL());
        QVERIFY(libraries.open(QIODevice::ReadOnly));
        QVERIFY(!libraries.readAll().contains(cy.folder.toUtf8()));
        // Waits until the service reports running before the next pass is checked.
        QVERIFY(QTest::qWaitFor([&] { return server.state() == ServerState::running(); }, 60000));
        click(view->sidebar()->overviewItem());
        QVERIFY(ModelTestSupport::pass(hub));
        overview = qobject_cast<ProfilesPage*>(view->page());
        QVERIFY(overview && !overview->rowOf(cy.id) && overview->rowOf(ben.id));

        // The last pass's look at the local network may still wait for its
        // answer, up to its limit: it ends (and lets go of its frames) before
        // the test does.
        QVERIFY(QTest::qWaitFor([&] { return !hub.isRefreshing(); }, 30000));
        // The manager goes before the server it uses is shut down. The wait for the local-network
        // limit plus 500 ms lets any late answer arrive while the test process still runs.
        manager.reset();
        server.shutdown();
        QTest::qWait(int(HubModelTiming{}.localNetworkLimit.count()) + 500);
    }
};

// Creates the application and runs the slots above. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestHubWindow)
#include "tst_hubwindow.moc"
