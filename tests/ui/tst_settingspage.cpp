// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The settings page as a user meets it: its cards over the real backup
// service with phones played by the phone simulator, the autostart entry in
// a temporary home, the language switch that rebuilds the page, and the
// update control (a recording stand-in: the system's package manager is not
// here). Screenshots in both languages, at both window sizes.

#include "AdvancedSection.h"
#include "ConfigStore.h"
#include "Firewall.h"
#include "FoldButton.h"
#include "HubClient.h"
#include "HubFormat.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "HubTheme.h"
#include "LanguageCard.h"
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "PathField.h"
#include "PhonesCard.h"
#include "ProfilesCard.h"
#include "ProfilesStore.h"
#include "QuietButton.h"
#include "ServerController.h"
#include "SettingsPage.h"
#include "SettingsText.h"
#include "StartupCard.h"
#include "Updates.h"
#include "UpdateView.h"
#include "UpdatesCard.h"
#include "config/AwaitTask.h"
#include "model/ModelTestSupport.h"
#include "support/CodeOnScreen.h"
#include "support/ServiceHome.h"
#include "support/ServiceRuns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <signal.h>

using namespace Qt::Literals::StringLiterals;
using namespace ModelTestSupport;

namespace {

// The update control with the package manager's switches played by two
// fields; records what the page asks of it, in order. `installLocked` plays
// a system policy that keeps automatic installs off.
class RecordingUpdates : public Updates {
public:
    bool canCheck() const override { return m_canCheck; }
    bool autoCheck() const override { return m_autoCheck; }
    bool autoInstall() const override { return m_autoInstall; }
    // The switch is stored at once, so a later readSwitches brings back exactly what was set.
    void setAutoCheck(bool on) override
    {
        calls << u"setAutoCheck "_s + (on ? u"true"_s : u"false"_s);
        m_autoCheck = on;
        m_storedCheck = on;
    }
    void setAutoInstall(bool on) override
    {
        calls << u"setAutoInstall "_s + (on ? u"true"_s : u"false"_s);
        m_autoInstall = on;
        m_storedInstall = on && !installLocked;
    }
    // Replaces the shown values with the stored ones and emits switchesChanged, which is how a
    // page learns the values that were actually kept.
    void readSwitches() override
    {
        calls << u"readSwitches"_s;
        m_autoCheck = m_storedCheck;
        m_autoInstall = m_storedInstall;
        Q_EMIT switchesChanged();
    }
    void checkNow() override { calls << u"checkNow"_s; }

    // Emits canCheckChanged so that a card can enable or disable its check button.
    void setCanCheck(bool can)
    {
        m_canCheck = can;
        Q_EMIT canCheckChanged();
    }

    // Every call the page makes, in the order it was made; tests clear it between steps.
    QStringList calls;
    bool installLocked = false;

private:
    // Checking starts as impossible, so the card's check button starts disabled. Automatic checks
    // start on and automatic installs off.
    bool m_canCheck = false;
    bool m_autoCheck = true;
    bool m_autoInstall = false;
    bool m_storedCheck = true;
    bool m_storedInstall = false;
};

// The Hub's model over the real service in a home of its own, the
// firewall's verdict played by `firewall`.
struct Hub : ServiceHome {
    // Members are built in declaration order, and firewall is declared before model. The pointer
    // therefore exists when platformWith captures it; config, store and server come from the
    // ServiceHome base.
    explicit Hub(const QString& root)
        : ServiceHome(root)
        , firewall(std::make_shared<FirewallView>(FirewallView::checking))
        , model(config, store, server, platformWith(firewall))
    {
    }

    // Starts from ModelTestSupport's platform and overrides three reads. Each firewall read
    // returns whatever *firewall holds at that moment and ignores its int argument, and the local
    // network is always reported as allowed.
    static HubModelPlatform platformWith(const std::shared_ptr<FirewallView>& firewall)
    {
        HubModelPlatform made = platform(std::make_shared<Desktop>());
        made.readFirewall = [firewall](int) -> QCoro::Task<FirewallView> { co_return *firewall; };
        // The window is on screen, so the model reads the firewall.
        made.titledWindowShown = [] { return true; };
        made.readLocalNetwork = [](std::chrono::milliseconds) -> QCoro::Task<LocalNetworkState> {
            co_return LocalNetworkState::allowed;
        };
        return made;
    }

    // The firewall's verdict as the model reads it.
    bool showFirewall(FirewallView view)
    {
        *firewall = view;
        // Restarting the watch forces a fresh read of the new value. The result is false if the
        // model does not report that view within five seconds.
        model.stopFirewallWatch();
        model.startFirewallWatch();
        return QTest::qWaitFor([&] { return model.firewall() == view; }, 5000);
    }

    // Shared with the readFirewall lambda, which keeps its own copy of the pointer.
    std::shared_ptr<FirewallView> firewall;
    HubModel model;
    // One control for every page this hub's Host builds, so its calls list spans page rebuilds.
    RecordingUpdates updates;
};

// A window holding the settings page that makes a new page after a language
// change, as the hub window does.
class Host : public QWidget {
public:
    // Hub must outlive the Host; every test declares the hub first, so the Host is destroyed
    // before it. The language connection uses this as its context, so it ends when the Host is
    // destroyed.
    Host(Hub& hub, bool isLaptop = false)
        : m_hub(hub)
        , m_isLaptop(isLaptop)
    {
        HubTheme::applyTo(this);
        new QVBoxLayout(this);
        layout()->setContentsMargins(0, 0, 0, 0);
        resize(1000, 700);
        rebuild();
        QObject::connect(Loc::notifier(), &LocNotifier::changed, this, [this] { rebuild(); });
    }

    SettingsPage* page() const { return m_page; }

    void rebuild()
    {
        // Deleting through the QPointer is harmless when there is no page yet. The old page goes
        // before the new one is added, so the layout only ever holds one page.
        delete m_page;
        m_page = new SettingsPage({m_hub.model, m_hub.updates, m_isLaptop});
        layout()->addWidget(m_page);
        m_page->show();
    }

    // The window at 1000×700 and at 900×620, as <name>-<size>-<language>;
    // `toEnd` scrolls to the bottom of the page first.
    void shoot(const QString& name, bool toEnd = false)
    {
        // The 20 ms wait lets the new size lay out. The scroll happens after the resize because
        // the scroll bar's maximum depends on the size. Files are named like
        // settings-lists-minimum-es.png.
        for (const auto& [size, label] : {std::pair{QSize(1000, 700), u"default"_s}, {QSize(900, 620), u"minimum"_s}}) {
            resize(size);
            QTest::qWait(20);
            if (toEnd) {
                QScrollBar* bar = m_page->scrollArea()->verticalScrollBar();
                bar->setValue(bar->maximum());
            }
            QVERIFY(grab().save(screenshotFolder() + u"/settings-%1-%2-%3.png"_s.arg(name, label, Loc::current())));
        }
    }

private:
    Hub& m_hub;
    bool m_isLaptop;
    // A QPointer, so it becomes null if the page is deleted other than through rebuild.
    QPointer<SettingsPage> m_page;
};

// The page's button in `row` labelled `text`, or null.
QuietButton* button(const QWidget* row, const QString& text)
{
    // A null row gives null. Otherwise the first button in findChildren order whose text matches
    // exactly is returned.
    if (!row)
        return nullptr;
    for (QuietButton* found : row->findChildren<QuietButton*>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// A click on a check box's box.
void click(QCheckBox* box)
{
    // Clicks eight pixels in from the left edge at half height, where the check box's box is
    // drawn, rather than on the middle of the widget.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so comparing before and after also
    // passes when the file is missing both times.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Private slots run in declaration order against one shared hub. listsCarryTheirOwnActions needs
// Ana's three phones, so it must run before phoneRenamedAndRemovedFromTheCard removes one.
// serviceButtonsFollowTheService leaves the service running for screenshots.
class TestSettingsPage : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // The Hub with the real service and two profiles, Ana with three phones
    // and Ben with none; null when the service cannot run here.
    std::unique_ptr<Hub> m_hub;
    // Filled only when the service can run; otherwise their ids stay empty.
    Profile m_ana, m_ben;

    bool phone(const Profile& profile, const QString& name)
    {
        // Asks the simulator for one phone with this name. The result is true only when a result
        // came back and its "ok" field is true.
        const auto result = ServiceHome::phone(profile, {u"--name"_s, name, u"--count"_s, u"1"_s});
        return result && result->value(u"ok"_s).toBool();
    }

    Profile add(const QString& name) { return m_hub->add(name); }

    // A Hub without the service, in a folder of its own.
    std::unique_ptr<Hub> quietHub(const QString& name) { return std::make_unique<Hub>(m_root.filePath(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // A fixed preferred-language list keeps the page's language independent of the machine
        // running the test.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
        Loc::choose(u"en"_s);
        // Without the service, m_hub stays null, so tests that need it skip and the others use
        // quietHub.
        if (!missingForService().isEmpty())
            return;
        m_hub = std::make_unique<Hub>(m_root.filePath(u"hub"_s));
        m_ana = add(u"Ana"_s);
        m_ben = add(u"Ben"_s);
        QVERIFY(!m_ana.id.isEmpty() && !m_ben.id.isEmpty());
        // On failure, the message is the tail of the service's output.
        QVERIFY2(m_hub->run(), qPrintable(m_hub->outputTail()));
        for (const QString& name : {u"Ana's phone"_s, u"Ana's tablet"_s, u"Kitchen phone"_s})
            QVERIFY(phone(m_ana, name));
        // The model must pass once with both profiles and the three phones in place before any
        // test reads it.
        QVERIFY(pass(m_hub->model));
    }

    void cleanup() { Loc::choose(u"en"_s); }

    // Destroys the hub at the end of the run rather than when the test object is destroyed.
    void cleanupTestCase() { m_hub.reset(); }

    void listsCarryTheirOwnActions_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("Spanish") << u"es"_s;
    }

    // Three phones of the first profile and none of the second: three rows,
    // each button acting on its own phone; the profiles' rows likewise.
    void listsCarryTheirOwnActions()
    {
        if (!m_hub)
            QSKIP(qPrintable(u"needs the real backup service: "_s + missingForService()));
        QFETCH(QString, language);
        Loc::choose(language);
        // Cleared after the language is chosen, so the page built here is not placed as it is
        // after a switch from the language menu.
        Loc::setReturnToLanguageCard(false);
        Host host(*m_hub);
        host.show();
        HubModel& model = m_hub->model;

        const QList<PairedPhone> phones = model.row(m_ana.id).phones;
        QCOMPARE(phones.size(), 3);
        // Rows are named "phone-<profile id>/<phone id>", so the ^phone- pattern counts one widget
        // per row.
        QCOMPARE(host.page()->phonesCard()->findChildren<QWidget*>(QRegularExpression(u"^phone-"_s)).size(), 3);
        // Taken once, before the loop, and used to build the expected detail line for every phone.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const PairedPhone& phone : phones) {
            const QWidget* row = host.page()->phonesCard()->findChild<QWidget*>(u"phone-%1/%2"_s.arg(m_ana.id, phone.id));
            QVERIFY2(row, qPrintable(phone.name));
            QStringList lines;
            for (const HubLabel* label : row->findChildren<HubLabel*>())
                lines << label->text();
            // The labels must appear in this order: the name, then the backup line, then the
            // detail line.
            QCOMPARE(lines, (QStringList{phone.name, HubFormat::phoneBackup(phone),
                                         HubFormat::phoneDetail(phone, m_ana.name, now)}));

            // A click does not open a dialog; it leaves a prompt request in the model. Clearing
            // the request after each check means the next click's request is the one that gets
            // read.
            QTest::mouseClick(button(row, Loc::t(u"Rename"_s)), Qt::LeftButton);
            QVERIFY(model.prompt());
            QVERIFY2(model.prompt()->message.contains(phone.name), qPrintable(model.prompt()->message));
            model.setPrompt(std::nullopt);
            QTest::mouseClick(button(row, Loc::t(u"Remove"_s)), Qt::LeftButton);
            QVERIFY(model.confirm());
            QVERIFY2(model.confirm()->title.contains(phone.name), qPrintable(model.confirm()->title));
            model.setConfirm(std::nullopt);
        }

        // Ben has no phones but still has a row, named "profile-<id>", so there are two rows.
        const auto profileRows = host.page()->profilesCard()->findChildren<QWidget*>(QRegularExpression(u"^profile-"_s));
        QCOMPARE(profileRows.size(), 2);
        for (const Profile& profile : {m_ana, m_ben}) {
            const QWidget* row = host.page()->profilesCard()->findChild<QWidget*>(u"profile-"_s + profile.id);
            QVERIFY(row);
            QCOMPARE(row->findChild<PathField*>()->path(), profile.folder);
            QTest::mouseClick(button(row, Loc::t(u"Rename"_s)), Qt::LeftButton);
            QVERIFY(model.prompt());
            QCOMPARE(model.prompt()->initial, profile.name);
            model.setPrompt(std::nullopt);
            QTest::mouseClick(button(row, Loc::t(u"Remove Profile"_s)), Qt::LeftButton);
            QVERIFY(model.confirm());
            // The removal question must name the profile's folder.
            QVERIFY2(model.confirm()->message.contains(profile.folder), qPrintable(model.confirm()->message));
            model.setConfirm(std::nullopt);
        }
        host.shoot(u"lists"_s);
    }

    // A rename and a removal carried out from the phones card reach the
    // service, and the card follows.
    void phoneRenamedAndRemovedFromTheCard()
    {
        if (!m_hub)
            QSKIP(qPrintable(u"needs the real backup service: "_s + missingForService()));
        Host host(*m_hub);
        host.show();
        HubModel& model = m_hub->model;
        // The second phone in the model's list. The row is looked up again on every use because
        // the card may rebuild its rows when the model changes.
        const PairedPhone tablet = model.row(m_ana.id).phones[1];
        const auto row = [&] {
            return host.page()->phonesCard()->findChild<QWidget*>(u"phone-%1/%2"_s.arg(m_ana.id, tablet.id));
        };

        // Uses the English text directly; cleanup has set English back before this test runs.
        QTest::mouseClick(button(row(), u"Rename"_s), Qt::LeftButton);
        const std::optional<PromptRequest> rename = model.prompt();
        QVERIFY(rename);
        model.setPrompt(std::nullopt);
        QVERIFY(passAfter(model, [&] { rename->action(u"Den tablet"_s); }));
        QTRY_VERIFY(row() && row()->findChild<HubLabel*>()->text() == u"Den tablet"_s);

        QTest::mouseClick(button(row(), u"Remove"_s), Qt::LeftButton);
        const std::optional<ConfirmRequest> remove = model.confirm();
        QVERIFY(remove);
        model.setConfirm(std::nullopt);
        // After the removal the row must be gone and two phone rows must remain.
        QVERIFY(passAfter(model, [&] { remove->action(); }));
        QTRY_VERIFY(!row());
        QCOMPARE(host.page()->phonesCard()->findChildren<QWidget*>(QRegularExpression(u"^phone-"_s)).size(), 2);
    }

    void withoutProfiles_data()
    {
        QTest::addColumn<bool>("setupCompleted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("folderShown");
        QTest::newRow("set up") << true
                                << u"Everything your phones send is stored here. On Home, click Set Up Profiles to say "
                                   "whose photos these are."_s
                                << true;
        QTest::newRow("not set up") << false
                                    << u"Setup names the first profile, chooses where its photos go and pairs the "
                                       "phone."_s
                                    << false;
    }

    void withoutProfiles()
    {
        QFETCH(bool, setupCompleted);
        QFETCH(QString, caption);
        QFETCH(bool, folderShown);
        // Each data row gets its own folder, so setting the setup flag for one row does not touch
        // the other.
        const auto hub = quietHub(u"empty-%1"_s.arg(setupCompleted));
        // Set before the Host exists, so the page is built with this state.
        hub->config.setSetupCompleted(setupCompleted);
        Host host(*hub);
        host.show();
        ProfilesCard* profiles = host.page()->profilesCard();
        QStringList texts;
        for (const HubLabel* label : profiles->findChildren<HubLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(caption), qPrintable(texts.join(u'|')));
        const PathField* folder = profiles->findChild<PathField*>();
        // The storage folder field appears only after setup, and when it appears it shows the
        // configured storage path.
        QCOMPARE(folder != nullptr, folderShown);
        if (folder)
            QCOMPARE(folder->path(), hub->config.storagePath());
        QStringList phoneTexts;
        for (const HubLabel* label : host.page()->phonesCard()->findChildren<HubLabel*>())
            phoneTexts << label->text();
        // With no profiles, the phones card shows its empty text.
        QVERIFY(phoneTexts.contains(u"No phones paired yet. Click Show Pairing QR Code and scan it with the Pelorin app "
                                    "on your phone."_s));
    }

    // The box shows what is stored: a refused autostart entry leaves it,
    // and the configuration file, as they were.
    void launchAtLoginStoredOnlyWhenTheEntryIsWritten()
    {
        const auto hub = quietHub(u"startup"_s);
        // A home used only by this test, so writing the autostart entry cannot affect the shared
        // one.
        const QString configHome = m_root.filePath(u"startup/xdg"_s);
        QVERIFY(QDir().mkpath(configHome));
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        // The guard restores the shared home on every exit, including an early return from a
        // failed QVERIFY.
        const auto restore = qScopeGuard([this] { qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8()); });
        // A read-only folder, and (since root writes anyway) a file where the
        // autostart folder would go.
        QFile blocker(configHome + u"/autostart"_s);
        // An empty file named autostart stops the autostart folder from being created. Read and
        // execute only, on the home itself, blocks writing there.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile::setPermissions(configHome, QFile::ReadOwner | QFile::ExeOwner);
        // A snapshot taken before the refused click, for comparing the whole configuration file
        // byte for byte.
        const QByteArray before = readBytes(hub->config.fileURL());

        Host host(*hub);
        host.show();
        QCheckBox* box = host.page()->startupCard()->launchAtLoginBox();
        QVERIFY(!box->isChecked());
        click(box);
        // A refused write must leave the box unchecked, the setting false and the file unchanged.
        QVERIFY(!box->isChecked());
        QVERIFY(!hub->config.launchAtLogin());
        QCOMPARE(readBytes(hub->config.fileURL()), before);

        // Write permission comes back first, because removing the blocker needs it on the folder.
        QFile::setPermissions(configHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::remove(configHome + u"/autostart"_s));
        click(box);
        // Once the write succeeds, the box, the setting and the entry file must all agree. A
        // second click removes the entry again.
        QVERIFY(box->isChecked());
        QVERIFY(hub->config.launchAtLogin());
        QVERIFY(QFile::exists(LaunchAtLogin::entryPath()));
        click(box);
        QVERIFY(!box->isChecked());
        QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));

        QCheckBox* awake = host.page()->startupCard()->keepAwakeBox();
        // Keep awake starts on. Turning it off must reach the saved JSON right away, not only the
        // in-memory setting.
        QVERIFY(awake->isChecked());
        click(awake);
        QVERIFY(!hub->config.keepAwakeWhenPluggedIn());
        const QJsonObject saved = QJsonDocument::fromJson(readBytes(hub->config.fileURL())).object();
        QCOMPARE(saved.value(u"keepAwakeWhenPluggedIn"_s), QJsonValue(false));
    }

    // Each switch: the control's switch, then the switches read back, which
    // the box then shows. The page reads them when shown.
    void updateSwitchesGoThroughTheControl()
    {
        const auto hub = quietHub(u"updates"_s);
        hub->updates.installLocked = true;
        Host host(*hub);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Showing the page must read the switches exactly once.
        QCOMPARE(hub->updates.calls, QStringList{u"readSwitches"_s});
        hub->updates.calls.clear();

        UpdatesCard* card = host.page()->updatesCard();
        QVERIFY(card->autoCheckBox()->isChecked());
        click(card->autoCheckBox());
        // Every switch must go through the control and then be read back; the box shows the value
        // that was read back.
        QCOMPARE(hub->updates.calls, (QStringList{u"setAutoCheck false"_s, u"readSwitches"_s}));
        QVERIFY(!card->autoCheckBox()->isChecked());

        hub->updates.calls.clear();
        click(card->autoInstallBox());
        QCOMPARE(hub->updates.calls, (QStringList{u"setAutoInstall true"_s, u"readSwitches"_s}));
        QVERIFY(!card->autoInstallBox()->isChecked()); // the policy kept it off

        hub->updates.calls.clear();
        // While canCheck is false the button is disabled, so the click before setCanCheck records
        // nothing.
        QVERIFY(!card->checkButton()->isEnabled());
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        hub->updates.setCanCheck(true);
        QVERIFY(card->checkButton()->isEnabled());
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        QCOMPARE(hub->updates.calls, QStringList{u"checkNow"_s});

        // The check shows in the updates window, the tray's, which a second
        // click brings forward rather than doubling.
        QPointer<QWidget> window = UpdateView::windowOf(hub->updates);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->findChild<UpdateView*>()->headline(), u"Checking for updates…"_s);
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        QCOMPARE(UpdateView::windowOf(hub->updates), window.data());
        QCOMPARE(hub->updates.calls, (QStringList{u"checkNow"_s, u"checkNow"_s}));
        // Deleted here so the window does not outlive the hub, which goes out of scope at the end
        // of this test.
        delete window;
    }

    // Choosing Español from the menu with the keyboard: the window builds a
    // new page, in Spanish, scrolled so that the language card is centred.
    void languageSwitchComesBackToTheLanguageCard()
    {
        const auto hub = quietHub(u"language"_s);
        Host host(*hub);
        // At 900×620 the page is taller than its viewport, so there is room to scroll the language
        // card into the centre.
        host.resize(900, 620);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QPointer<SettingsPage> first = host.page();
        QComboBox* menu = first->languageCard()->menu();
        QCOMPARE(menu->currentData().toString(), u"en"_s);
        QCOMPARE(menu->accessibleName(), u"Language"_s);
        menu->setFocus();
        // One step down from English in the menu lands on Spanish; the change of language rebuilds
        // the page.
        QTest::keyClick(menu, Qt::Key_Down);

        // The old page is deleted by rebuild, which nulls the QPointer.
        QTRY_VERIFY(!first);
        SettingsPage* page = host.page();
        QCOMPARE(Loc::current(), u"es"_s);
        QCOMPARE(page->languageCard()->menu()->currentData().toString(), u"es"_s);
        QCOMPARE(page->languageCard()->menu()->itemText(3), u"Español"_s);
        QCOMPARE(page->languageCard()->menu()->itemText(0), Loc::t(u"Automatic"_s));
        // Item 0 must be translated and differ from its English text.
        QVERIFY(page->languageCard()->menu()->itemText(0) != u"Automatic"_s);
        // The flag is false once the new page has been built after the switch.
        QVERIFY(!Loc::returnToLanguageCard());

        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const auto cardCentre = [&] {
            return page->languageCard()->mapTo(page->scrollArea()->viewport(), page->languageCard()->rect().center()).y();
        };
        const int viewportCentre = page->scrollArea()->viewport()->height() / 2;
        // Polls until the bar has moved and the card is centred, or the bar reaches its end.
        // Stopping at the end lets the message print the numbers, and the next check then still
        // demands centring. For example, a 500-pixel viewport has its centre at 250, so the card's
        // centre must map to 249, 250 or 251.
        QTRY_VERIFY2(bar->value() > 0 && (std::abs(cardCentre() - viewportCentre) <= 1 || bar->value() == bar->maximum()),
                     qPrintable(u"%1 %2 %3"_s.arg(bar->value()).arg(cardCentre()).arg(viewportCentre)));
        QVERIFY(std::abs(cardCentre() - viewportCentre) <= 1);
    }

    void firewallPartByState_data()
    {
        QTest::addColumn<FirewallView>("view");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("blocked");
        // Checking and unknown hide the firewall part. Only the two blocked views add the warning
        // sign and show the settings button.
        QTest::newRow("checking") << FirewallView::checking << false << false;
        QTest::newRow("unknown") << FirewallView::unknown << false << false;
        QTest::newRow("off") << FirewallView::off << true << false;
        QTest::newRow("on") << FirewallView::on << true << false;
        QTest::newRow("will ask") << FirewallView::willAsk << true << false;
        QTest::newRow("blocks the port") << FirewallView::blockedApp << true << true;
        QTest::newRow("blocks all") << FirewallView::blockedAll << true << true;
    }

    void firewallPartByState()
    {
        QFETCH(FirewallView, view);
        QFETCH(bool, shown);
        QFETCH(bool, blocked);
        const auto hub = quietHub(u"firewall"_s);
        // The hub's firewall starts at checking, so that row needs no fresh read.
        if (view != FirewallView::checking)
            QVERIFY(hub->showFirewall(view));
        Host host(*hub);
        host.show();
        AdvancedSection* advanced = host.page()->advanced();
        QVERIFY(!advanced->isOpen());
        // The section starts folded, so the part is hidden whatever the view is until the header
        // is clicked.
        QVERIFY(!advanced->firewallPart()->isVisible());
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
        QVERIFY(advanced->isOpen());
        QCOMPARE(advanced->firewallPart()->isVisible(), shown);
        if (!shown)
            return;
        QStringList texts;
        // Only visible labels are counted, so a hidden warning sign does not appear among them.
        for (const HubLabel* label : advanced->firewallPart()->findChildren<HubLabel*>()) {
            if (label->isVisible())
                texts << label->text();
        }
        QStringList expected{u"FIREWALL"_s};
        if (blocked)
            expected << u"⚠"_s;
        expected << Firewall::text(view, hub->config.port());
        QCOMPARE(texts, expected);
        const auto buttons = advanced->firewallPart()->findChildren<QPushButton*>();
        // There is exactly one push button, and it is visible only in the blocked views.
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->isVisible(), blocked);
        QCOMPARE(buttons.first()->text(), u"Open Network Settings"_s);
    }

    // Start while stopped; Stop and Restart from the moment it starts; a
    // restart ends the running service and starts a new one with a fresh
    // count of restart attempts.
    void serviceButtonsFollowTheService()
    {
        if (!m_hub)
            QSKIP(qPrintable(u"needs the real backup service: "_s + missingForService()));
        Host host(*m_hub);
        host.show();
        AdvancedSection* advanced = host.page()->advanced();
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
        const auto shown = [&] {
            QStringList names;
            for (QuietButton* button : {advanced->startButton(), advanced->stopButton(), advanced->restartButton()}) {
                if (button->isVisible())
                    names << button->text();
            }
            return names;
        };
        const QStringList upButtons{u"Stop Backup Service"_s, u"Restart Backup Service"_s};
        ServerController& server = m_hub->server;
        // The shared hub's service was started in initTestCase, so this test begins with the
        // service running.
        QCOMPARE(server.state(), ServerState::running());
        QCOMPARE(shown(), upButtons);

        QTest::mouseClick(advanced->stopButton(), Qt::LeftButton);
        // The state changes as soon as the click returns; only the process ending takes time.
        QCOMPARE(server.state(), ServerState::stopped());
        QCOMPARE(shown(), QStringList{u"Start Backup Service"_s});

        // The stopped service ends within its grace; a start before that
        // finds its child still there.
        QTRY_COMPARE_WITH_TIMEOUT(server.processId(), 0, 10000);
        QTest::mouseClick(advanced->startButton(), Qt::LeftButton);
        // Stop and Restart appear as soon as the state is starting, before the service is running.
        QCOMPARE(server.state(), ServerState::starting());
        QCOMPARE(shown(), upButtons);
        QTRY_COMPARE_WITH_TIMEOUT(server.state(), ServerState::running(), 30000);
        QCOMPARE(shown(), upButtons);

        const qint64 before = server.processId();
        QVERIFY(before > 0);
        // Setting attempts to 3 shows that a restart resets the count to 0 at the moment of the
        // click.
        server.setRestartAttempts(3);
        QTest::mouseClick(advanced->restartButton(), Qt::LeftButton);
        QCOMPARE(server.restartAttempts(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.state(), ServerState::running(), 30000);
        QVERIFY(server.processId() != before);
        // Signal 0 only tests whether the process exists; a non-zero result means the old process
        // id no longer answers.
        QVERIFY(::kill(pid_t(before), 0) != 0); // the old service is gone
        // The new service must answer its health check on Ana's port. The service stays running
        // for the screenshots test.
        QVERIFY(QCoro::waitFor(HubClient::healthy(m_ana.port)));
        QCOMPARE(shown(), upButtons);
    }

    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");
        // A missing or blank version gives the bare name; a version with spaces around it is
        // trimmed.
        QTest::newRow("missing") << QString() << u"Pelorin Hub"_s;
        QTest::newRow("blank") << u"  "_s << u"Pelorin Hub"_s;
        QTest::newRow("trimmed") << u" 2.4.1 "_s << u"Pelorin Hub 2.4.1"_s;
    }

    void versionLine()
    {
        QFETCH(QString, version);
        QFETCH(QString, line);
        QCOMPARE(SettingsText::version(version), line);
    }

    // The page shows the version the project is built as, with nothing set
    // by the test.
    void pageShowsTheBuiltVersion()
    {
        const auto hub = quietHub(u"version"_s);
        Host host(*hub);
        // The empty literal carries the _s suffix for the whole concatenated string. The page is
        // never shown; building it is enough to set its text.
        QCOMPARE(host.page()->versionLine()->text(), u"Pelorin Hub " PELORIN_PROJECT_VERSION ""_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("Spanish") << u"es"_s;
    }

    // The page with phones, folded and open (with a blocked firewall), and
    // a laptop's caption; each at both sizes.
    void screenshots()
    {
        if (!m_hub)
            QSKIP(qPrintable(u"needs the real backup service: "_s + missingForService()));
        QFETCH(QString, language);
        Loc::choose(language);
        Loc::setReturnToLanguageCard(false);
        // A laptop host, so the page's laptop caption appears in the pictures.
        Host host(*m_hub, true);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.shoot(u"folded"_s);
        // Sets the shared hub's firewall to a blocked view so the open section shows the warning
        // and its button. The open shots are then scrolled to the end.
        QVERIFY(m_hub->showFirewall(FirewallView::blockedApp));
        AdvancedSection* advanced = host.page()->advanced();
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
        host.shoot(u"open"_s, true);
    }
};

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
