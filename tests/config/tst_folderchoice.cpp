// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "FolderChoiceModel.h"
#include "Loc.h"
#include "ProfilesStore.h"
#include "SimulatedLibrary.h"
#include "TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Leaves everything except inspect and the wording at the model's defaults. The wording joins
// phone names with " & " and words any date as "today", so the expected texts are fixed.
// aLibraryFilledByPhones passes no inspect and still gets the real library's phones.
FolderChoiceModel::Services withWording(FolderChoiceModel::Inspect inspect = {})
{
    FolderChoiceModel::Services services;
    services.inspect = std::move(inspect);
    services.wording = {[](const QStringList& names) { return names.join(QStringLiteral(" & ")); },
                        [](const QDateTime&) { return QStringLiteral("today"); }};
    return services;
}

// An inspection that answers after `delay` with the folder as its one phone
// and `count` photos.
QCoro::Task<std::optional<LibraryInfo>> answerLater(QString folder, bool count, std::chrono::milliseconds delay,
                                                    qint64 photos = 7)
{
    co_await QCoro::sleepFor(delay);
    // The single phone is named after the folder, so a test can tell which folder an answer
    // belongs to. A photo count is given only when the caller asked for counting.
    co_return LibraryInfo{true, {folder}, std::nullopt, count ? std::optional<qint64>(photos) : std::nullopt};
}

void makeBackup(const QString& path)
{
    // A .pelorin/app.db file is enough for these tests to make a folder count as a backup. Its
    // contents are not read.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/.pelorin")));
    QVERIFY(TestFiles::write(path + QStringLiteral("/.pelorin/app.db"), "db"));
}

} // namespace

class TestFolderChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // "~" in a picked path and QDir::homePath both resolve into the temporary root, not the
        // real home folder.
        qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("config"))));
        // Expected texts are English unless a test switches language.
        Loc::choose(QStringLiteral("en"));
    }

    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // The provider gives an empty host, which no test here reads.
        m_config = std::make_unique<ConfigStore>(m_dir->filePath(QStringLiteral("hub/config.json")),
                                                 m_dir->filePath(QStringLiteral("main")), [] { return QString(); });
        // The one existing profile, with its folder under people. Later tests use it for the
        // duplicate-name case, the inside-a-profile case and the "new folder inside" case.
        m_config->setPeople({{QStringLiteral("p00000001"), QStringLiteral("Ana"),
                              m_dir->filePath(QStringLiteral("people/Ana")), 3101, std::nullopt}});
        // The profiles store keeps a reference to m_config, which is why cleanup resets it first.
        m_store = std::make_unique<ProfilesStore>(*m_config);
    }

    void cleanup()
    {
        // Some tests switch to Spanish. A failing check in them returns before they switch back.
        Loc::choose(QStringLiteral("en"));
        // Let the checks of the test's models end before the folders go.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        // Runs events still queued from those checks before the stores they used are destroyed.
        QCoreApplication::processEvents();
        m_store.reset();
        m_config.reset();
    }

    void theNameMovesTheFolderUntilAPick()
    {
        // With no name and no folder given, the folder is empty.
        FolderChoiceModel model(*m_store, QString(), std::nullopt, std::nullopt, withWording());
        QCOMPARE(model.folder(), QString());
        // Beside the last profile's folder.
        const QString pictures = m_dir->filePath(QStringLiteral("people"));
        model.setName(QStringLiteral("B"));
        QCOMPARE(model.folder(), pictures + QStringLiteral("/B"));
        // The "?" is dropped from the name when it becomes a folder name, giving "/Be".
        model.setName(QStringLiteral("Be?"));
        QCOMPARE(model.folder(), pictures + QStringLiteral("/Be"));
        // A name made only of whitespace gives no folder name, so the last folder stays.
        model.setName(QStringLiteral(" \n"));
        QCOMPARE(model.folder(), pictures + QStringLiteral("/Be"));
        QVERIFY(!model.userPicked());

        // The pick is trimmed, its trailing slash removed and "~" expanded to the home path.
        model.pick(QStringLiteral(" ~/mine/ "));
        QCOMPARE(model.folder(), QDir::homePath() + QStringLiteral("/mine"));
        QVERIFY(model.userPicked());
        // After a pick, changing the name no longer moves the folder.
        model.setName(QStringLiteral("Ben"));
        QCOMPARE(model.folder(), QDir::homePath() + QStringLiteral("/mine"));

        // A folder given at construction loses its trailing slash and does not follow later name
        // changes.
        FolderChoiceModel editing(*m_store, QStringLiteral("Ben"), QStringLiteral("/srv/photos/"), QStringLiteral("p1"),
                                  withWording());
        QCOMPARE(editing.folder(), QStringLiteral("/srv/photos"));
        editing.setName(QStringLiteral("Bea"));
        QCOMPARE(editing.folder(), QStringLiteral("/srv/photos"));
    }

    void theFolderPanel()
    {
        QList<FolderChoiceModel::PanelRequest> requests;
        std::optional<QString> answer = QStringLiteral("~/picked/");
        FolderChoiceModel::Services services = withWording();
        // Records each request and answers after 10 ms with whatever `answer` holds at that
        // moment, so the test can switch between a picked folder and a cancelled panel.
        services.panel = [&](FolderChoiceModel::PanelRequest request) -> QCoro::Task<std::optional<QString>> {
            requests.append(request);
            co_await QCoro::sleepFor(10ms);
            co_return answer;
        };
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("x"))));
        FolderChoiceModel model(*m_store, QStringLiteral("Ben"), m_dir->filePath(QStringLiteral("x/y")), std::nullopt,
                                services);
        QCoro::waitFor(model.choose());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().message, QStringLiteral("Choose where Ben's photos go"));
        // The panel starts at x, the folder above the given x/y. Only x exists on disk.
        QCOMPARE(requests.first().startFolder, m_dir->filePath(QStringLiteral("x")));
        QCOMPARE(model.folder(), QDir::homePath() + QStringLiteral("/picked"));

        // An empty answer stands for a cancelled panel, which leaves the folder as it was.
        answer.reset();
        model.setName(QString());
        QCoro::waitFor(model.choose());
        QCOMPARE(requests.last().message, QStringLiteral("Choose where the photos go"));
        // With no name the message drops the possessive, and here the start folder is empty.
        QCOMPARE(requests.last().startFolder, QString());
        QCOMPARE(model.folder(), QDir::homePath() + QStringLiteral("/picked"));
    }

    void whatTheViewShows()
    {
        const QString fresh = m_dir->filePath(QStringLiteral("fresh"));
        const QString people = m_dir->filePath(QStringLiteral("people"));
        const QString library = m_dir->filePath(QStringLiteral("library"));
        makeBackup(library);
        // Every inspection answers after 1 ms and reports 1234 photos when counting is asked for.
        FolderChoiceModel::Services services = withWording([](QString folder, bool count) {
            return answerLater(std::move(folder), count, 1ms, 1234);
        });
        FolderChoiceModel model(*m_store, QString(), QString(), std::nullopt, services);
        // The constructor already starts a check of the empty folder, so this waits for its
        // result.
        QTRY_VERIFY(model.check().has_value());
        QCOMPARE(model.problemText(), std::nullopt);
        // No problem is shown, but the model is not ready without a name and a folder.
        QVERIFY(!model.isReady());
        QCOMPARE(model.title(), QStringLiteral("Where should the photos go?"));

        // The padded lowercase name still matches the existing profile, so names are trimmed and
        // compared without regard to case.
        model.setName(QStringLiteral(" ana "));
        QCOMPARE(model.problemText(),
                 QStringLiteral("Ana already has a profile. Use another name, or add a phone from Ana's page instead."));

        model.setName(QStringLiteral("Ben"));
        // A folder that does not exist yet is a new folder and is used exactly as picked.
        model.pick(fresh);
        QTRY_COMPARE(model.check()->chosen, fresh);
        QCOMPARE(model.check()->kind, FolderKind::newFolder);
        QCOMPARE(model.useFolder(), fresh);
        QVERIFY(model.isReady());
        // The free-space text alone makes up the note for a new folder.
        QVERIFY(model.space()->text.contains(QStringLiteral(" free on this drive.")));
        QCOMPARE(model.noteText(), model.space()->text);
        QCOMPARE(model.title(), QStringLiteral("Where should Ben's photos go?"));
        Loc::choose(QStringLiteral("es"));
        // The title follows a language switch at once, with no new check.
        QCOMPARE(model.title(), QStringLiteral("¿Dónde van las fotos de Ben?"));
        Loc::choose(QStringLiteral("en"));

        // The folder already holds a profile's folder, so a new subfolder named after the profile
        // is used inside it.
        model.pick(people);
        QTRY_COMPARE(model.check()->chosen, people);
        QCOMPARE(model.check()->kind, FolderKind::newInside);
        QCOMPARE(model.useFolder(), people + QStringLiteral("/Ben"));
        QCOMPARE(model.noteText(), QStringLiteral("Ana's folder is in there, so Ben's photos go in a new folder inside it: ")
                                       + people + QStringLiteral("/Ben. ") + model.space()->text);

        // A folder inside an existing profile's folder is refused: there is no folder to use and
        // the note is empty.
        model.pick(people + QStringLiteral("/Ana/x"));
        QTRY_COMPARE(model.check()->chosen, people + QStringLiteral("/Ana/x"));
        QCOMPARE(model.problemText(), QStringLiteral("That folder is inside Ana's folder. Pick a folder outside it."));
        QCOMPARE(model.useFolder(), std::nullopt);
        QCOMPARE(model.noteText(), QString());

        // A path on a drive that is not mounted is refused as an unavailable drive.
        model.pick(QStringLiteral("/media/nobody4711/Disk/Ben"));
        QTRY_COMPARE(model.check()->chosen, QStringLiteral("/media/nobody4711/Disk/Ben"));
        QCOMPARE(model.problemText(), QStringLiteral("That drive isn't available. Plug it in, or choose another folder."));
        QVERIFY(!model.isReady());

        model.pick(library);
        // While the inspection is still pending, the phones line shows a reading placeholder.
        QCOMPARE(model.infoPhones(), QStringLiteral("Reading…"));
        QTRY_VERIFY(model.counted().has_value());
        QCOMPARE(model.check()->kind, FolderKind::isBackup);
        QCOMPARE(model.noteText(), QStringLiteral("The Hub keeps using it as it is. Nothing is copied or moved."));
        QCOMPARE(model.foundTitle(), QStringLiteral("✓ This folder already has a Pelorin backup"));
        // The phone name here is the folder path, because answerLater names its one phone after
        // the folder.
        QCOMPARE(model.infoPhones(), library);
        // The count is grouped with a comma in English: 1234 becomes "1,234".
        QCOMPARE(model.infoCount(), QStringLiteral("1,234 photos and videos"));
        QVERIFY(model.hasExistingPhones());
        QCOMPARE(model.existingPhoneName(), library);
        QVERIFY(model.isReady());
    }

    void onlyTheLatestCheckIsApplied_data()
    {
        QTest::addColumn<bool>("slowVerdict");
        QTest::addColumn<bool>("slowInspection");
        QTest::newRow("first verdict arrives last") << true << false;
        QTest::newRow("first inspection arrives last") << false << true;
    }

    void onlyTheLatestCheckIsApplied()
    {
        QFETCH(bool, slowVerdict);
        QFETCH(bool, slowInspection);
        const QString first = m_dir->filePath(QStringLiteral("first"));
        const QString second = m_dir->filePath(QStringLiteral("second"));
        makeBackup(first);
        makeBackup(second);

        FolderChoiceModel::Services services = withWording([=](QString folder, bool count) {
            // Only the first folder's inspection is slow (600 ms against 5 ms), which lets its
            // answer arrive after the second folder's.
            const bool slow = slowInspection && folder == first;
            return answerLater(std::move(folder), count, slow ? 600ms : 5ms);
        });
        services.probe = FolderRules::Probe::system({});
        // A real probe except for the backup test, which sleeps 600 ms for the first folder so
        // that its verdict arrives late.
        services.probe->isBackup = [=](const QString& path) {
            if (slowVerdict && path == first)
                QThread::msleep(600);
            return FolderKeys::isBackup(path);
        };
        FolderChoiceModel model(*m_store, QStringLiteral("Ben"), first, std::nullopt, services);
        QStringList checks, infos, counts;
        // A quick verdict may already be in place when the constructor returns.
        if (model.check())
            checks.append(model.check()->chosen);
        // Records every check the model actually applies, in order.
        connect(&model, &FolderChoiceModel::checkChanged, this, [&] { checks.append(model.check()->chosen); });
        connect(&model, &FolderChoiceModel::infoChanged, this, [&] {
            if (model.info())
                infos.append(model.info()->devices.value(0));
        });
        connect(&model, &FolderChoiceModel::countedChanged, this, [&] {
            if (model.counted())
                counts.append(model.counted()->devices.value(0));
        });
        // With a slow inspection, the first verdict is waited for, so the pick happens while the
        // first inspection is still running.
        if (slowInspection)
            QTRY_VERIFY(model.check().has_value());
        model.pick(second);

        QTRY_VERIFY(model.counted().has_value());
        // Waits beyond the 600 ms delays, so any late answer for the first folder has had time to
        // land.
        QTest::qWait(900);
        QCOMPARE(model.check()->chosen, second);
        QCOMPARE(model.info()->devices, QStringList{second});
        QCOMPARE(model.counted()->devices, QStringList{second});
        // A late verdict for the first folder is never applied. With the slow inspection, the
        // first verdict was applied before the pick.
        QCOMPARE(checks, slowInspection ? (QStringList{first, second}) : QStringList{second});
        // Late inspection and count answers for the first folder are dropped, so only the second
        // folder's answers appear.
        QCOMPARE(infos, QStringList{second});
        QCOMPARE(counts, QStringList{second});
    }

    void aLibraryFilledByPhones()
    {
        if (const QString reason = SimulatedLibrary::missing(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const QString holder = m_dir->filePath(QStringLiteral("holder"));
        const QString library = holder + QStringLiteral("/Cy");
        // Three pairings of 2, 3 and 1 photos, two of them under the same phone name, go into
        // holder/Cy.
        const QString failure = SimulatedLibrary::fill(
            library, {{QStringLiteral("Cy's phone"), 2}, {QStringLiteral("Tablet"), 3}, {QStringLiteral("Cy's phone"), 1}});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The chosen folder is the one that holds the library, not the library itself.
        FolderChoiceModel model(*m_store, QStringLiteral("Cy"), holder, std::nullopt, withWording());
        QTRY_VERIFY_WITH_TIMEOUT(model.infoAnswered(), 30000);
        QCOMPARE(model.check()->kind, FolderKind::backupInside);
        QCOMPARE(model.check()->insideBackup, library);
        // Next to the proposal to use the library found inside, a new folder is offered whose name
        // has " 2" added.
        QCOMPARE(model.check()->newFolderIfNo, library + QStringLiteral(" 2"));
        QCOMPARE(model.useFolder(), std::nullopt);
        // The device list keeps each pairing, the repeated name included.
        QCOMPARE(model.info()->devices,
                 (QStringList{QStringLiteral("Cy's phone"), QStringLiteral("Tablet"), QStringLiteral("Cy's phone")}));
        // The phones line names each phone once, joined by the test wording, and adds the last
        // backup.
        QCOMPARE(model.infoPhones(), QStringLiteral("Cy's phone & Tablet · last backup today"));
        // The chosen folder itself is not a backup, so it has no phones of its own yet.
        QVERIFY(!model.hasExistingPhones());

        // The user takes that library.
        model.pick(*model.check()->insideBackup);
        // Picking the library starts counting, which with the real service can be slow.
        QTRY_VERIFY_WITH_TIMEOUT(model.counted().has_value(), 30000);
        QCOMPARE(model.check()->kind, FolderKind::isBackup);
        QCOMPARE(model.foundTitle(), QStringLiteral("✓ Cy's backup is already here"));
        QVERIFY(model.hasExistingPhones());
        // The existing phone's name is the first device's name.
        QCOMPARE(model.existingPhoneName(), QStringLiteral("Cy's phone"));
        // 2 + 3 + 1 = 6 photos across the three pairings.
        QCOMPARE(model.counted()->photoCount, 6);
        QCOMPARE(model.infoCount(), QStringLiteral("6 photos and videos"));
        QVERIFY(model.isReady());
    }

    void aHangingInspectionIsCutOff()
    {
        if (!LibraryInfo::locate())
            QSKIP("no Node runtime");
        // A script run on the real runtime in place of the library tool.
        const LibraryInfo::Tool hang{LibraryInfo::locate()->runtime, QStringLiteral(CONFIG_FIXTURES "/hang.js")};
        const QString library = m_dir->filePath(QStringLiteral("library"));
        makeBackup(library);
        FolderChoiceModel model(*m_store, QStringLiteral("Ben"), library, std::nullopt,
                                withWording([hang](QString folder, bool count) {
                                    // Two time limits, 300 ms and 600 ms, are given to the real
                                    // reader.
                                    return LibraryInfo::read(std::move(folder), count, hang, {300ms, 600ms});
                                }));
        QTRY_VERIFY(model.infoAnswered());
        // A cut-off inspection still answers, with an empty LibraryInfo, so infoAnswered turns
        // true.
        QCOMPARE(model.info(), LibraryInfo{});
        QCOMPARE(model.infoPhones(), QString());
        QVERIFY(!model.hasExistingPhones());
        // Waits past the longer limit, and still no count has arrived.
        QTest::qWait(900);
        QCOMPARE(model.counted(), std::nullopt);
        QCOMPARE(model.infoCount(), QString());
    }

    void aCountOfOne()
    {
        const QString library = m_dir->filePath(QStringLiteral("library"));
        makeBackup(library);
        FolderChoiceModel model(*m_store, QStringLiteral("Ben"), library, std::nullopt,
                                withWording([](QString folder, bool count) {
                                    return answerLater(std::move(folder), count, 1ms, 1);
                                }));
        QTRY_VERIFY(model.counted().has_value());
        // With a count of one, the wording is singular in English and, after the switch, in
        // Spanish.
        QCOMPARE(model.infoCount(), QStringLiteral("1 photo or video"));
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(model.infoCount(), QStringLiteral("1 foto o video"));
    }

    // A model made without the status wording still words a found library.
    void noWordingGiven()
    {
        const QString library = m_dir->filePath(QStringLiteral("library"));
        makeBackup(library);
        const QDateTime lastBackup(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        FolderChoiceModel::Services services;
        services.inspect = [lastBackup](QString, bool) -> QCoro::Task<std::optional<LibraryInfo>> {
            co_return LibraryInfo{true, {QStringLiteral("Ana's phone"), QStringLiteral("Ben's phone")}, lastBackup,
                                  std::nullopt};
        };
        // No wording services are given, so the model uses its built-in wording.
        FolderChoiceModel model(*m_store, QStringLiteral("Ben"), library, std::nullopt, services);
        QTRY_VERIFY(model.infoAnswered());
        // The built-in wording joins names with ", " and shows the last backup as the local ISO
        // date.
        QCOMPARE(model.infoPhones(), QStringLiteral("Ana's phone, Ben's phone · last backup ")
                                         + lastBackup.toLocalTime().date().toString(Qt::ISODate));
    }

private:
    // The environment points into m_root for the whole run. The other members are renewed in each
    // init.
    QTemporaryDir m_root;
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_config;
    // Reset before m_config in cleanup, since it holds a reference to it.
    std::unique_ptr<ProfilesStore> m_store;
};

QTEST_GUILESS_MAIN(TestFolderChoice)
#include "tst_folderchoice.moc"
