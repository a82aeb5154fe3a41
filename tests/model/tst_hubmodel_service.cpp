// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The hub model against the real backup service, supervised as the Hub does
// it, with phones played by the phone simulator: three profiles in temporary
// folders, then a fresh main library that becomes the first profile.

#include "HubModel.h"
#include "ModelTestSupport.h"

#include "ConfigStore.h"
#include "FolderKeys.h"
#include "HubClient.h"
#include "HubFormat.h"
#include "Loc.h"
#include "ProfileStatus.h"
#include "ProfilesStore.h"
#include "ServerController.h"
#include "support/BackupService.h"
#include "config/AwaitTask.h"
#include "support/ServiceHome.h"
#include "support/ServiceRuns.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace ModelTestSupport;

namespace {

// The bytes of the library's files, leaving out the service's own folder.
qint64 libraryBytes(const QString& folder)
{
    // Walks every regular file in all subfolders. A file is left out if the service's folder
    // segment appears anywhere in its path, at any depth. The tests compare this sum with the
    // bytes the model shows, so both must leave out the same files.
    qint64 bytes = 0;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.contains(u"/.pelorin/"_s))
            bytes += QFileInfo(path).size();
    }
    return bytes;
}

// Gives an empty object when the file can't be opened. It also gives one when the content is not a
// JSON object, because a failed or array-topped document yields an empty object().
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The Hub's model over the real service in a home of its own.
struct Hub : ServiceHome {
    // The desktop member is declared before the model, and members are initialised in declaration
    // order. So the shared pointer is already set when the model is handed platform(desktop).
    explicit Hub(const QString& root)
        : ServiceHome(root), desktop(std::make_shared<Desktop>()), model(config, store, server, platform(desktop))
    {
    }

    // The tests read back its copied, opened and folders lists to see what the model asked the
    // desktop to do.
    std::shared_ptr<Desktop> desktop;
    HubModel model;
};

} // namespace

class TestHubModelService : public QObject {
    Q_OBJECT

private:
    // Holds every home, the config folder and Cora's phone state file, all removed with the
    // temporary folder.
    QTemporaryDir m_root;
    // One hub serves every test function. QtTest runs the private slots in declaration order, and
    // each slot starts from the state the previous one left: Ana's tablet is renamed and then
    // removed, Ben's folder is moved back, Ben is renamed and Cora is removed.
    std::unique_ptr<Hub> m_hub;
    // Set by initTestCase from the profiles the hub adds; each carries the id, folder and port
    // used below.
    Profile m_ana, m_ben, m_cora;

    // Plays a phone of `profile`; false with the simulator's output on failure.
    bool phone(const Profile& profile, const QStringList& arguments)
    {
        // A missing result and a reply without a true "ok" both count as failure. The whole reply
        // is printed so a failing run shows why.
        const std::optional<QJsonObject> result = ServiceHome::phone(profile, arguments);
        if (!result || !result->value(u"ok"_s).toBool()) {
            qWarning() << "phone simulator:" << (result ? QJsonDocument(*result).toJson() : QByteArray("no result"));
            return false;
        }
        return true;
    }

    Profile add(const QString& name) { return m_hub->add(name); }

    // Reflects only what the model's last pass read; before the first pass the row holds its
    // initial notes.
    ProfileRowState row(const Profile& profile) const { return m_hub->model.row(profile.id); }

private Q_SLOTS:
    void initTestCase()
    {
        // A machine that can't run the real service skips the whole class rather than failing it.
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        QVERIFY(m_root.isValid());
        // Points the config location at the temporary root, so the run never reads or writes the
        // user's own settings.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        // Fixes the language to English, so that compared strings such as "Checking…" and "PHONES
        // · 2" match whatever the machine's locale.
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
        Loc::choose(u"en"_s);

        // All three profiles are added before run(), so the service starts with every library at
        // once.
        m_hub = std::make_unique<Hub>(m_root.filePath(u"hub"_s));
        m_ana = add(u"Ana"_s);
        m_ben = add(u"Ben"_s);
        m_cora = add(u"Cora"_s);
        QVERIFY(!m_ana.id.isEmpty() && !m_ben.id.isEmpty() && !m_cora.id.isEmpty());
        // On failure the tail of the service's output becomes the message.
        QVERIFY2(m_hub->run(), qPrintable(m_hub->outputTail()));

        // Ana's phone backs up 3 photos and her tablet 2 items (1 photo, 1 video), 5 in all. Ben
        // gets 4 and Cora 1, which are the 10 media that totals() counts later.
        QVERIFY(phone(m_ana, {u"--name"_s, u"Ana's phone"_s, u"--tag"_s, u"ana-phone"_s, u"--count"_s, u"3"_s}));
        QVERIFY(phone(m_ana, {u"--name"_s, u"Ana's tablet"_s, u"--count"_s, u"2"_s, u"--videos"_s, u"1"_s}));
        QVERIFY(phone(m_ben, {u"--name"_s, u"Ben's phone"_s, u"--count"_s, u"4"_s}));
        const QString coraState = m_root.filePath(u"cora-phone.json"_s);
        // The same state file goes to both of Cora's runs.
        QVERIFY(phone(m_cora, {u"--name"_s, u"Cora's phone"_s, u"--count"_s, u"1"_s, u"--state"_s, coraState}));
        QTest::qWait(1100); // the refused attempt ends after the phone's last contact
        // The second run reports with a wrong key. The service refuses it, and the pass shows this
        // as Cora's "Needs pairing" problem.
        QVERIFY(phone(m_cora, {u"--name"_s, u"Cora's phone"_s, u"--report"_s, u"--wrong-key"_s, u"--state"_s,
                               coraState}));
    }

    // Drops the hub while the temporary root and its folders still exist.
    void cleanupTestCase() { m_hub.reset(); }

    void passBuildsRowsActivityAndTotals()
    {
        HubModel& model = m_hub->model;
        // Before any pass, the row shows only the checking note.
        QCOMPARE(row(m_ana).listNote, u"Checking…"_s);
        QSignalSpy rows(&model, &HubModel::rowsChanged);
        // A single pass that reads new data emits rowsChanged once for all rows together.
        QVERIFY(pass(model));
        QCOMPARE(rows.size(), 1);

        const ProfileRowState ana = row(m_ana);
        QCOMPARE(ana.countText, u"5"_s);
        // Bytes are compared through the same formatter, so the test doesn't depend on its
        // rounding.
        QCOMPARE(ana.bytesText, HubFormat::bytes(libraryBytes(m_ana.folder)));
        QCOMPARE(ana.phoneNames, (QStringList{u"Ana's phone"_s, u"Ana's tablet"_s}));
        // With two phones the heading carries the count; Ben's single phone below gets a plain
        // "PHONES".
        QCOMPARE(ana.phonesHeading, u"PHONES · 2"_s);
        QVERIFY(ana.hasPhones && !ana.noPhonesYet && !ana.unavailable);
        QCOMPARE(ana.listNote, QString());
        QVERIFY(ana.freeText.endsWith(u" free"_s));
        // The target is loopback on the profile's own port, with that profile's key.
        QCOMPARE(ana.target, (HubTarget{u"127.0.0.1"_s, m_ana.port, ServiceHome::keyOf(m_ana)}));
        QCOMPARE(ana.problems, QList<ProblemItem>());
        // Activity is newest first, and the tablet ran after the phone.
        QCOMPARE(ana.activity.size(), 2);
        QCOMPARE(ana.activity[0].phone, u"Ana's tablet"_s);
        QVERIFY2(ana.activity[0].detail.startsWith(u"Backed up 1 photo and 1 video from Ana's tablet"_s),
                 qPrintable(ana.activity[0].detail));
        // The copied count of 2 is the tablet's 1 photo plus 1 video.
        QCOMPARE(ana.activity[0].copied, u"2"_s);
        QVERIFY2(ana.activity[1].detail.startsWith(u"Backed up 3 photos from Ana's phone"_s),
                 qPrintable(ana.activity[1].detail));

        const ProfileRowState ben = row(m_ben);
        QCOMPARE(ben.countText, u"4"_s);
        QCOMPARE(ben.bytesText, HubFormat::bytes(libraryBytes(m_ben.folder)));
        QCOMPARE(ben.phoneNames, QStringList{u"Ben's phone"_s});
        QCOMPARE(ben.phonesHeading, u"PHONES"_s);

        // Cora's phone came back with a key the service refused.
        const ProfileRowState cora = row(m_cora);
        QCOMPARE(cora.problems.size(), 1);
        const ProblemItem pairing = cora.problems.first();
        QCOMPARE(pairing.problem.key, ProblemKey::pair);
        QCOMPARE(pairing.problem.title, u"Needs pairing"_s);
        QCOMPARE(pairing.problem.action, std::optional(ProblemAction::showCode));
        QVERIFY(pairing.problem.since);
        // The expected text is built with the same day formatter at the current time and the
        // system zone, so it holds on any day the test runs.
        QCOMPARE(pairing.sinceText, u"since "_s + ProfileStatus::day(*pairing.problem.since,
                                                                    QDateTime::currentDateTimeUtc(),
                                                                    QTimeZone::systemTimeZone()));
        QCOMPARE(cora.activity.first().status.text, u"Needs pairing"_s);
        QCOMPARE(cora.activity.first().status.kind, u"warn"_s);

        // The feed: every profile's runs, newest first, with their profiles.
        const QList<ActivityLine> feed = model.allActivity();
        QStringList order;
        for (const ActivityLine& line : feed)
            order << line.profile + u'/' + line.phone;
        // Cora's two runs (the accepted one and the refused one) are the latest and come first.
        // Then comes Ben, then Ana's tablet and phone, in reverse of the order they ran in
        // initTestCase.
        QCOMPARE(order, (QStringList{u"Cora/Cora's phone"_s, u"Cora/Cora's phone"_s, u"Ben/Ben's phone"_s,
                                     u"Ana/Ana's tablet"_s, u"Ana/Ana's phone"_s}));
        QVERIFY(model.backupsRead());

        const LibrarySummary totals = model.totals();
        QVERIFY(totals.isKnown);
        QCOMPARE(totals.mediaCount, 10);
        QCOMPARE(totals.totalBytes, libraryBytes(m_ana.folder) + libraryBytes(m_ben.folder)
                                        + libraryBytes(m_cora.folder));
        // Ana 2, Ben 1 and Cora 1 make 4. Cora's phone counts once although it ran twice.
        QCOMPARE(totals.pairedDeviceCount, 4);
        QCOMPARE(model.damagedNotice(), QString());
        QCOMPARE(model.previewDiskFull(), std::nullopt);

        // Nothing new: the next pass changes no row.
        QVERIFY(pass(model));
        // The count stays at 1 because a pass that finds nothing new emits no rowsChanged.
        QCOMPARE(rows.size(), 1);

        model.copyActivity();
        QCOMPARE(m_hub->desktop->copied.size(), 1);
        // Five feed lines joined by four newlines, with none after the last.
        QCOMPARE(m_hub->desktop->copied.first().count(u'\n'), 4);
        QVERIFY(m_hub->desktop->copied.first().contains(u"  ·  Ben  ·  Backed up 4 photos from Ben's phone"_s));
    }

    // The browser gets a one-time ticket from the profile's service, never
    // the key (the address is not printed: a failure must not show a key).
    void openLibraryAddressCarriesATicket()
    {
        HubModel& model = m_hub->model;
        model.openPhotos(m_ben.id);
        // The ticket is fetched from the service asynchronously, so the test waits for the desktop
        // to receive the address.
        QTRY_COMPARE(m_hub->desktop->opened.size(), 1);
        const QString address = m_hub->desktop->opened.takeFirst().toString();
        const QString prefix = u"http://127.0.0.1:%1/gallery?lang=en&ticket="_s.arg(m_ben.port);
        QVERIFY(address.startsWith(prefix));
        // The ticket after the prefix is expected to be exactly 43 characters long.
        QCOMPARE(address.size(), prefix.size() + 43);
        QVERIFY(!address.contains(ServiceHome::keyOf(m_ben)));
        model.openFolder(m_ben.folder);
        // openFolder passes the folder straight to the desktop without waiting.
        QCOMPARE(m_hub->desktop->folders, QStringList{m_ben.folder});
    }

    void renameAndRemoveAPhone()
    {
        HubModel& model = m_hub->model;
        const QList<PairedPhone> phones = row(m_ana).phones;
        QCOMPARE(phones.size(), 2);
        // The tablet is second in the row's phone list.
        const PairedPhone tablet = phones[1];

        model.promptRenamePhone(tablet, m_ana.id);
        const std::optional<PromptRequest> prompt = model.prompt();
        QVERIFY(prompt);
        QCOMPARE(prompt->title, u"Name this phone"_s);
        // The field starts empty because the tablet has no custom name yet; the message quotes the
        // name it shows now.
        QCOMPARE(prompt->initial, QString());
        QVERIFY(prompt->message.contains(u"\"Ana's tablet\""_s));
        // The request is cleared, as a closing dialog would clear it, before its action runs. The
        // copy kept in prompt still holds the action.
        model.setPrompt(std::nullopt);
        // The name is entered with surrounding spaces and is shown trimmed. passAfter runs the
        // action and then a pass.
        QVERIFY(passAfter(model, [&] { prompt->action(u" Kitchen tablet "_s); }));
        QCOMPARE(row(m_ana).phoneNames, (QStringList{u"Ana's phone"_s, u"Kitchen tablet"_s}));
        const HubTarget ana = *row(m_ana).target;
        // Asks the service directly, so the test proves the name reached the service and not only
        // the model.
        const auto listed = QCoro::waitFor(HubClient::phones(ana));
        QVERIFY(listed);
        QCOMPARE(listed->at(1).name, u"Kitchen tablet"_s);
        QVERIFY(listed->at(1).hasCustomName);

        // The phone comes from a fresh row, so it carries the new name that the confirm title
        // quotes.
        model.confirmRemovePhone(row(m_ana).phones[1], m_ana.id);
        const std::optional<ConfirmRequest> confirm = model.confirm();
        QVERIFY(confirm);
        QCOMPARE(confirm->title, u"Remove Kitchen tablet?"_s);
        model.setConfirm(std::nullopt);
        QVERIFY(passAfter(model, [&] { confirm->action(); }));
        QCOMPARE(model.notice()->text, u"Removed Kitchen tablet"_s);
        QVERIFY(!model.notice()->warning);
        QCOMPARE(row(m_ana).phoneNames, QStringList{u"Ana's phone"_s});
        // The service itself now lists a single phone.
        QCOMPARE(QCoro::waitFor(HubClient::phones(ana))->size(), 1);
    }

    void folderThatDisappearsMakesTheProfileUnavailable()
    {
        HubModel& model = m_hub->model;
        const QString away = m_ben.folder + u"-away"_s;
        QVERIFY(QDir().rename(m_ben.folder, away));
        // The service notices within its folder watch; passes until then
        // still read the library.
        QVERIFY(QTest::qWaitFor([&] { return pass(model) && row(m_ben).unavailable; }, 30000));
        const ProfileRowState ben = row(m_ben);
        // An unavailable row shows dashes for count and bytes and no line, but keeps the phones it
        // already knew.
        QCOMPARE(ben.countText, u"—"_s);
        QCOMPARE(ben.bytesText, u"—"_s);
        QCOMPARE(ben.line, QString());
        QCOMPARE(ben.phoneNames, QStringList{u"Ben's phone"_s});
        QVERIFY(ben.hasPhones);
        QCOMPARE(ben.problems.first().problem.key, ProblemKey::unavailable);
        QCOMPARE(row(m_ana).countText, u"5"_s); // the others read on

        QVERIFY(QDir().rename(away, m_ben.folder));
        // Once the folder is back, the service serves it again and the count returns to 4.
        QVERIFY(QTest::qWaitFor([&] { return pass(model) && !row(m_ben).unavailable; }, 30000));
        QCOMPARE(row(m_ben).countText, u"4"_s);
    }

    void renameAndRemoveAProfile()
    {
        HubModel& model = m_hub->model;
        model.promptRename(m_ben.id);
        const std::optional<PromptRequest> rename = model.prompt();
        QVERIFY(rename);
        QCOMPARE(rename->initial, u"Ben"_s);
        model.setPrompt(std::nullopt);
        rename->action(u"ana"_s); // another profile's name in other letters
        // The clash is refused at once with a warning notice, and nothing changes for a pass to
        // pick up.
        QCOMPARE(model.notice()->text, u"Couldn't rename the profile."_s);
        QVERIFY(model.notice()->warning);
        // The same request can be used again after a refusal.
        QVERIFY(passAfter(model, [&] { rename->action(u"Benjamin"_s); }));
        QCOMPARE(m_hub->store.find(m_ben.id)->name, u"Benjamin"_s);
        const QJsonArray saved = readJson(m_hub->config.fileURL()).value(u"people"_s).toArray();
        // Ben is second in the saved people array, following the order the profiles were added.
        QCOMPARE(saved.at(1).toObject().value(u"name"_s).toString(), u"Benjamin"_s);

        // Selecting Cora first shows that removing the selected profile clears the selection.
        model.setSelectedId(m_cora.id);
        model.confirmRemove(m_cora.id);
        const std::optional<ConfirmRequest> remove = model.confirm();
        QVERIFY(remove);
        QCOMPARE(remove->title, u"Remove Cora's profile?"_s);
        QVERIFY(remove->message.contains(m_cora.folder));
        QCOMPARE(remove->button, u"Remove Profile"_s);
        // The process id is kept to prove later that removing a profile leaves the same service
        // running.
        const qint64 service = m_hub->server.processId();
        // Clearing the rename warning makes the wait below see only the notice that the removal
        // sets.
        model.setNotice(std::nullopt); // the user closes the warning
        model.setConfirm(std::nullopt);
        remove->action();
        // Removal finishes asynchronously; its notice marks the end.
        QTRY_VERIFY(model.notice());
        QCOMPARE(model.notice()->text, u"Removed Cora's profile. The photos are still in the folder."_s);
        QCOMPARE(model.selectedId(), std::nullopt);
        QVERIFY(!model.rows().contains(m_cora.id));
        QCOMPARE(m_hub->config.people().size(), 2);
        // The profile goes but its folder stays on disk.
        QVERIFY(QFileInfo(m_cora.folder).isDir());
        const QJsonArray served
            = readJson(QFileInfo(m_hub->config.fileURL()).path() + u"/libraries.json"_s).value(u"people"_s).toArray();
        QCOMPARE(served.size(), 2);
        QVERIFY(!QJsonDocument(served).toJson().contains(m_cora.folder.toUtf8()));
        // The same service stopped serving Cora's library and kept the others.
        QTRY_VERIFY_WITH_TIMEOUT(!QCoro::waitFor(HubClient::healthy(m_cora.port)), 10000);
        // The process id is unchanged, so the service was not restarted.
        QCOMPARE(m_hub->server.processId(), service);
        QVERIFY(m_hub->run());
        QVERIFY(pass(m_hub->model));
        QVERIFY(!model.rows().contains(m_cora.id));
        // Ana's 5 (the removed tablet's 2 included) plus Ben's 4 make 9; Cora's 1 no longer
        // counts.
        QCOMPARE(model.totals().mediaCount, 9); // a removed phone's photos stay in the library
    }

    // A main library with a phone, before any profile exists, becomes the
    // first profile; the running service serves it on its own port without
    // a restart.
    void firstProfileFromTheMainLibrary()
    {
        // A second hub in its own folder, apart from m_hub and with no profiles yet.
        Hub hub(m_root.filePath(u"first"_s));
        // The main library's storage folder must exist before the service runs.
        QVERIFY(QDir().mkpath(hub.config.storagePath()));
        QVERIFY(hub.run());
        QCOMPARE(QCoro::waitFor(hub.model.firstProfilePhoneLine()), u"No phone has backed up here yet"_s);
        // This phone backs up against the main library's port and API token, not against a
        // profile's.
        const auto played = BackupService::runPhone(quint16(hub.config.port()), hub.config.apiToken(),
                                                    {u"--name"_s, u"Dana's phone"_s, u"--count"_s, u"2"_s});
        QVERIFY(played && played->value(u"ok"_s).toBool());
        QCOMPARE(QCoro::waitFor(hub.model.firstProfilePhoneLine()), u"Dana's phone · last backup today"_s);

        // A name of only a space is refused with the translated prompt, and no profile is created.
        QCOMPARE(awaitTask(hub.model.confirmFirstProfile(u" "_s)), std::optional(Loc::t(u"Type a name."_s)));
        const qint64 before = hub.server.processId();
        // The spy, together with the saved process id, proves the service neither restarts nor
        // changes state.
        QSignalSpy states(&hub.server, &ServerController::stateChanged);
        QCOMPARE(awaitTask(hub.model.confirmFirstProfile(u"Dana"_s)), std::nullopt);
        QCOMPARE(hub.config.people().size(), 1);
        const Profile dana = hub.config.people().first();
        // The first profile takes the main storage path as its folder. Its folder key is the main
        // API token, and after the next pass the row lists the phone paired with that token.
        QCOMPARE(dana.folder, hub.config.storagePath());
        QCOMPARE(FolderKeys::readKey(dana.folder), std::optional(hub.config.apiToken()));
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(HubClient::healthy(dana.port)), 10000);
        QCOMPARE(hub.server.processId(), before);
        QVERIFY(hub.run());
        // No state change was signalled while the profile was added.
        QCOMPARE(states.size(), 0);

        QVERIFY(pass(hub.model));
        QCOMPARE(hub.model.row(dana.id).phoneNames, QStringList{u"Dana's phone"_s});
        // The 2 items Dana's phone backed up before the profile existed now count for her.
        QCOMPARE(hub.model.row(dana.id).countText, u"2"_s);
    }
};

QTEST_MAIN(TestHubModelService)
#include "tst_hubmodel_service.moc"
