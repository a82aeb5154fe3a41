// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AtomicFile.h"
#include "ConfigStore.h"
#include "HubJson.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// Every store the tests open gets this as its default storage path, so a file saved with defaults
// must carry exactly this string.
const QString defaultStorage = QStringLiteral("/home/ana/Pictures/Pelorin");
// Anchored at both ends: a generated token must be exactly 64 lowercase hexadecimal characters, so
// a padded, longer or uppercase token fails the match.
const QRegularExpression tokenShape(QStringLiteral("^[0-9a-f]{64}$"));
// The name a kept-aside copy of an undecodable file must have: a compact UTC stamp to the second,
// plus an optional one-digit suffix so that two copies made in the same second can both match.
const QRegularExpression asideName(QStringLiteral("^config\\.json\\.broken-\\d{8}T\\d{6}Z(-\\d)?$"));

// Fails every write of file contents, as a full disk would.
ssize_t fullDisk(int, const void*, size_t)
{
    // Stands in for the real write through AtomicFile::setWriteFunction. Setting errno before
    // returning -1 lets the store report a real write error. cleanup removes the hook, so a full
    // disk never carries over into the next test.
    errno = ENOSPC;
    return -1;
}

QJsonObject objectOf(const QByteArray& bytes)
{
    // Bytes that do not decode to an object give an empty object. A comparison against the
    // expected contents then fails with a readable difference instead of crashing.
    return HubJson::decodeObject(bytes).value_or(QJsonObject());
}

// The file a store writes with every setting at its default and `token`.
QJsonObject defaultsWith(const QString& token)
{
    // The optional keys activityClearedAt and lastProfileParent are missing on purpose, because a
    // store writes them only when they are set. Their presence in a defaults file would fail the
    // comparison.
    return QJsonObject{
        {QStringLiteral("apiToken"), token},
        {QStringLiteral("autoCheckUpdates"), true},
        {QStringLiteral("autoInstallUpdates"), false},
        {QStringLiteral("keepAwakeWhenPluggedIn"), true},
        {QStringLiteral("launchAtLogin"), false},
        {QStringLiteral("people"), QJsonArray{}},
        {QStringLiteral("port"), 3000},
        {QStringLiteral("setupCompleted"), false},
        {QStringLiteral("storagePath"), defaultStorage},
    };
}

void expectSaveFailure()
{
    // QTest reports an unexpected warning as noise, and reports a registered message that never
    // arrives as a failure. Each call covers one occurrence, so a test that expects two failed
    // saves calls this twice.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[ConfigStore\\] failed to save config: .+")));
}

} // namespace

// Each test gets a new temporary folder, and the config path sits in a subfolder that does not
// exist yet, so the store has to create that folder itself.
class TestConfigStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Only sharedStoreLivesInTheHubFolder depends on this. ConfigStore::shared and
        // configFileURL then resolve inside the temporary home instead of the user's real config
        // folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    }

    void init()
    {
        // emplace destroys the previous QTemporaryDir, and that removes its folder along with any
        // config, aside copies or links left by the last test.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // The folder is not created here. writeConfig creates it only when a test needs a file on
        // disk before opening.
        m_file = m_dir->filePath(QStringLiteral("TessalyHub/config.json"));
    }

    // Runs even when a test fails midway. A failing QVERIFY returns early and would skip the
    // test's own reset of the write hook.
    void cleanup() { AtomicFile::setWriteFunction(nullptr); }

    void noFileGivesDefaultsAndAPrivateFile_data()
    {
        QTest::addColumn<int>("umask");
        // 022 is the usual mask. With mask 0, a plainly created file would be readable by
        // everyone, so the expected 0600 shows that the store sets the mode itself.
        QTest::newRow("usual umask") << 022;
        QTest::newRow("permissive umask") << 0;
    }

    void noFileGivesDefaultsAndAPrivateFile()
    {
        QFETCH(int, umask);
        std::unique_ptr<ConfigStore> store;
        {
            // The mask is scoped to this block, so it only affects the file the constructor
            // creates. The old mask is back before the checks run.
            TestFiles::Umask mask{mode_t(umask)};
            store = open();
        }
        QCOMPARE(store->port(), 3000);
        QCOMPARE(store->storagePath(), defaultStorage);
        QVERIFY(tokenShape.match(store->apiToken()).hasMatch());
        QCOMPARE(store->launchAtLogin(), false);
        QCOMPARE(store->setupCompleted(), false);
        QCOMPARE(store->keepAwakeWhenPluggedIn(), true);
        QVERIFY(store->people().isEmpty());
        QCOMPARE(store->activityClearedAt(), std::nullopt);
        // A fresh store has neither optional setting, and that matches their absence from the
        // written file.
        QCOMPARE(store->lastProfileParent(), std::nullopt);

        // Decoded objects are compared, so layout does not matter here. writesTheHubsFileForm
        // checks the exact bytes.
        QCOMPARE(objectOf(TestFiles::read(m_file)), defaultsWith(store->apiToken()));
        QCOMPARE(TestFiles::mode(m_file), 0600);
    }

    void partialFileTakesDefaultsAndIsCompleted()
    {
        // Only one key is given. The other keys take their defaults and a generated token, and the
        // file is rewritten in full.
        writeConfig(R"({"setupCompleted": true})");
        const auto store = open();
        QCOMPARE(store->setupCompleted(), true);
        QCOMPARE(store->port(), 3000);
        QVERIFY(tokenShape.match(store->apiToken()).hasMatch());
        QJsonObject expected = defaultsWith(store->apiToken());
        expected[QStringLiteral("setupCompleted")] = true;
        QCOMPARE(objectOf(TestFiles::read(m_file)), expected);
        // Only config.json remains, so the rewrite leaves no temporary or aside file behind.
        QCOMPARE(TestFiles::entries(folder()), QStringList{QStringLiteral("config.json")});
    }

    void emptyTokenIsReplacedAndSaved()
    {
        // An empty token counts as missing and is replaced. The port in the same file is kept, so
        // only that one value is swapped.
        writeConfig(R"({"apiToken": "", "port": 3050})");
        const auto store = open();
        QVERIFY(tokenShape.match(store->apiToken()).hasMatch());
        QCOMPARE(store->port(), 3050);
        const QJsonObject saved = objectOf(TestFiles::read(m_file));
        QCOMPARE(saved.value(QStringLiteral("apiToken")).toString(), store->apiToken());
        QCOMPARE(saved.value(QStringLiteral("port")).toInt(), 3050);
    }

    void writesTheHubsFileForm()
    {
        // Read every key, then write them back: sorted keys at every level,
        // one per line, plain slashes, whole-second UTC dates, unknown keys
        // dropped, optional keys only when set.
        const QByteArray token(64, 'a');
        // The input scrambles key order, adds an unknown nested key and an unknown per-profile
        // key, and leaves out the second profile's optional date on the first. Every one of these
        // must be normalised on save.
        writeConfig(R"({
  "apiToken": ")" + token + R"(", "futureSetting": {"x": 1},
  "port": 3000, "storagePath": "/srv/Fotos", "launchAtLogin": true, "setupCompleted": true,
  "keepAwakeWhenPluggedIn": false, "activityClearedAt": "2024-05-01T18:30:00Z",
  "lastProfileParent": "/media/ana/Disk", "autoCheckUpdates": false, "autoInstallUpdates": true,
  "people": [
    {"port": 3101, "name": "Ana", "id": "p0a1b2c3d", "folder": "/srv/Ana", "colour": "red"},
    {"id": "p11111111", "name": "Luis", "folder": "/media/ana/Disk/Luis", "port": 3102,
     "activityClearedAt": "2024-06-02T07:05:09Z"}
  ]
})");
        const auto store = open();
        // save reports success as a bool. Nothing was changed, so this is a pure read-then-write
        // round trip.
        QVERIFY(store->save());
        // Four-space indentation, keys sorted inside each profile as well, and a trailing newline.
        // Because the bytes are compared, any change to the writer's layout fails here.
        QCOMPARE(TestFiles::read(m_file), QByteArray(R"({
    "activityClearedAt": "2024-05-01T18:30:00Z",
    "apiToken": ")" + token + R"(",
    "autoCheckUpdates": false,
    "autoInstallUpdates": true,
    "keepAwakeWhenPluggedIn": false,
    "lastProfileParent": "/media/ana/Disk",
    "launchAtLogin": true,
    "people": [
        {
            "folder": "/srv/Ana",
            "id": "p0a1b2c3d",
            "name": "Ana",
            "port": 3101
        },
        {
            "activityClearedAt": "2024-06-02T07:05:09Z",
            "folder": "/media/ana/Disk/Luis",
            "id": "p11111111",
            "name": "Luis",
            "port": 3102
        }
    ],
    "port": 3000,
    "setupCompleted": true,
    "storagePath": "/srv/Fotos"
}
)"));
        // The date string with a Z suffix is read back as a UTC QDateTime of the same second.
        QCOMPARE(store->people().value(1).activityClearedAt,
                 QDateTime(QDate(2024, 6, 2), QTime(7, 5, 9), Qt::UTC));
    }

    void acceptedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QJsonObject>("changes"); // to the defaults, in the file saved after loading
        const QJsonObject ana{{QStringLiteral("id"), QStringLiteral("p0a1b2c3d")},
                              {QStringLiteral("name"), QStringLiteral("Ana")},
                              {QStringLiteral("folder"), QStringLiteral("/srv/Ana")},
                              {QStringLiteral("port"), 3101}};
        // A null value behaves as if the key were absent. The null port becomes the default 3000,
        // and the null dates, including the profile's own, are left out of the saved profile.
        QTest::newRow("null counts as absent")
            << QByteArray(R"({"apiToken": "t", "port": null, "activityClearedAt": null, "lastProfileParent": null,
                "people": [{"id": "p0a1b2c3d", "name": "Ana", "folder": "/srv/Ana", "port": 3101,
                            "activityClearedAt": null}]})")
            << QJsonObject{{QStringLiteral("people"), QJsonArray{ana}}};
        // No range or emptiness checks are made. Port 70000 and an empty storage path are saved as
        // they are, and the empty path is not replaced by the default.
        QTest::newRow("values taken as they are")
            << QByteArray(R"({"apiToken": "t", "port": 70000, "storagePath": "", "people": []})")
            << QJsonObject{{QStringLiteral("port"), 70000}, {QStringLiteral("storagePath"), QString()}};
        // Only the token is given, so the saved file is the defaults with that token.
        QTest::newRow("empty object") << QByteArray(R"({"apiToken": "t"})") << QJsonObject{};
    }

    void acceptedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QJsonObject, changes);
        writeConfig(file);
        const auto store = open();
        QVERIFY(store->save());
        // The one-character token "t" is kept, which shows that only an empty token is replaced,
        // not one of the wrong shape.
        QJsonObject expected = defaultsWith(QStringLiteral("t"));
        // insert replaces whole values, so a changed people list replaces the default empty array
        // rather than merging with it.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(objectOf(TestFiles::read(m_file)), expected);
    }

    void rejectedFilesAreIgnoredAndKeptAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Builds an otherwise valid object with setupCompleted true. If the store reads true
        // afterwards, it kept part of a rejected file. The rest of the object is spliced in before
        // the closing brace.
        const auto with = [](const char* rest) {
            return QByteArray(R"({"setupCompleted": true, "apiToken": "t", )") + rest + "}";
        };
        // Wraps the given fields as the single profile in a people list, inside the same otherwise
        // valid object.
        const auto person = [&with](const char* fields) {
            return with((QByteArray(R"("people": [{)") + fields + "}]").constData());
        };
        // A trailing comma with no closing brace, so the bytes are not JSON at all.
        QTest::newRow("not JSON") << QByteArray(R"({"setupCompleted": true, "apiToken": "t",)");
        QTest::newRow("not an object") << QByteArray(R"([{"setupCompleted": true, "apiToken": "t"}])");
        QTest::newRow("port as text") << with(R"("port": "3000")");
        // The port must be a whole number. 3000.5 rejects the whole file rather than being
        // rounded.
        QTest::newRow("port with a fraction") << with(R"("port": 3000.5)");
        QTest::newRow("flag as number") << with(R"("launchAtLogin": 1)");
        // Built by hand because `with` already supplies an apiToken, and a duplicate key would
        // hide the case under test.
        QTest::newRow("token as number") << QByteArray(R"({"setupCompleted": true, "apiToken": 5})");
        QTest::newRow("path as number") << with(R"("storagePath": 5)");
        QTest::newRow("people not a list") << with(R"("people": {})");
        QTest::newRow("profile not an object") << with(R"("people": ["p0a1b2c3d"])");
        QTest::newRow("profile without id") << person(R"("name": "Ana", "folder": "/a", "port": 3101)");
        QTest::newRow("profile without name") << person(R"("id": "p1", "folder": "/a", "port": 3101)");
        QTest::newRow("profile without folder") << person(R"("id": "p1", "name": "Ana", "port": 3101)");
        QTest::newRow("profile without port") << person(R"("id": "p1", "name": "Ana", "folder": "/a")");
        // A top-level null counts as absent, but null in a required profile field fails just as a
        // missing field does.
        QTest::newRow("profile id null") << person(R"("id": null, "name": "Ana", "folder": "/a", "port": 3101)");
        // Dates must be whole seconds, so a fractional part rejects the file, as a date without a
        // time does.
        QTest::newRow("profile date with fraction")
            << person(R"("id": "p1", "name": "Ana", "folder": "/a", "port": 3101,
                         "activityClearedAt": "2024-05-01T18:30:00.250Z")");
        QTest::newRow("date without time") << with(R"("activityClearedAt": "2024-05-01")");
        QTest::newRow("parent folder as list") << with(R"("lastProfileParent": ["/a"])");
    }

    void rejectedFilesAreIgnoredAndKeptAside()
    {
        QFETCH(QByteArray, file);
        writeConfig(file);
        // This warning comes from the constructor, so it has to be registered before open().
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[ConfigStore\\] config did not decode; kept it as .+")));
        const auto store = open();

        // The whole file is ignored, not only its bad part; the copy kept
        // aside, saving goes on.
        QVERIFY(!store->savesHeldBack());
        // false, although the file said true: the valid part of the rejected file was dropped too.
        QCOMPARE(store->setupCompleted(), false);
        QVERIFY(tokenShape.match(store->apiToken()).hasMatch());
        // The rejected file is replaced by a defaults file with the newly generated token.
        QCOMPARE(objectOf(TestFiles::read(m_file)), defaultsWith(store->apiToken()));

        // asideCopies turns any name that does not match asideName into an "unexpected" entry, so
        // a stray file fails this count or the read below.
        const QStringList aside = asideCopies();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestFiles::read(folder() + QLatin1Char('/') + aside.first()), file);
        // The kept copy holds the original bytes unchanged and gets the same private mode as the
        // config itself.
        QCOMPARE(TestFiles::mode(folder() + QLatin1Char('/') + aside.first()), 0600);
    }

    void everyBrokenFileIsKept()
    {
        // Two different broken files within the same second get two copies.
        writeConfig("{ first");
        // A separate registration for each open, since each construction logs its own warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept it as")));
        // The returned store is a temporary and is destroyed at the end of the statement. The
        // copying aside and the rewrite both happen inside the constructor.
        open();
        writeConfig("{ second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept it as")));
        open();
        QStringList contents;
        // Name order says nothing about which copy holds which content, so the contents are
        // collected and sorted before comparing.
        for (const QString& name : asideCopies())
            contents.append(QString::fromUtf8(TestFiles::read(folder() + QLatin1Char('/') + name)));
        contents.sort();
        QCOMPARE(contents, (QStringList{QStringLiteral("{ first"), QStringLiteral("{ second")}));
    }

    void brokenFileThatCannotBeKeptIsNotWrittenOver()
    {
        writeConfig("{ my own edit");
        // Installed before open, so the attempt to copy the broken file aside during construction
        // fails.
        AtomicFile::setWriteFunction(fullDisk);
        // The constructor logs two warnings here, this one and a save failure, and both are
        // registered ahead of open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be kept aside")));
        expectSaveFailure();
        const auto store = open();
        // With writes working again, the next lines show that the refusal comes from the store's
        // own state, not from the disk.
        AtomicFile::setWriteFunction(nullptr);
        // Because the broken file could not be kept, the store holds back every save, and save()
        // returns false even though a write would now succeed.
        QVERIFY(store->savesHeldBack());
        expectSaveFailure();
        QVERIFY(!store->save());
        // The user's hand-edited bytes are still there, and no partial aside copy was left beside
        // them.
        QCOMPARE(TestFiles::read(m_file), QByteArray("{ my own edit"));
        QCOMPARE(TestFiles::entries(folder()), QStringList{QStringLiteral("config.json")});
    }

    void unreadableFileIsNotWrittenOver_data()
    {
        QTest::addColumn<bool>("folderInItsPlace"); // else a file without read permission
        QTest::newRow("a folder named config.json") << true;
        QTest::newRow("no read permission") << false;
    }

    void unreadableFileIsNotWrittenOver()
    {
        QFETCH(bool, folderInItsPlace);
        if (folderInItsPlace) {
            // Makes a directory at the config path, with a file inside it, so the test can see
            // whether anything replaced or emptied it.
            QVERIFY(QDir().mkpath(m_file));
            QVERIFY(TestFiles::write(m_file + QStringLiteral("/inside"), "kept"));
        } else {
            // Root reads files regardless of permission bits, so a write-only file would not be
            // unreadable for it.
            if (::geteuid() == 0)
                QSKIP("permission bits do not stop root");
            writeConfig(R"({"apiToken": "t", "setupCompleted": true})");
            // The file exists and is well formed but cannot be opened for reading by its owner.
            QVERIFY(QFile::setPermissions(m_file, QFileDevice::WriteOwner));
        }
        // A different warning from the decode case, and no aside copy is attempted, because the
        // bytes were never read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[ConfigStore\\] cannot read config")));
        expectSaveFailure();
        const auto store = open();
        // The store runs on defaults in memory, but savesHeldBack keeps it from writing over what
        // it could not read.
        QCOMPARE(store->setupCompleted(), false);
        QVERIFY(tokenShape.match(store->apiToken()).hasMatch());
        QVERIFY(store->savesHeldBack());
        expectSaveFailure();
        QVERIFY(!store->save());
        if (folderInItsPlace) {
            QCOMPARE(TestFiles::read(m_file + QStringLiteral("/inside")), QByteArray("kept"));
        } else {
            // Read permission is restored only to check that the original bytes survived.
            QVERIFY(QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(TestFiles::read(m_file), QByteArray(R"({"apiToken": "t", "setupCompleted": true})"));
        }
    }

    void failedSaveKeepsOldFileAndValues()
    {
        const auto store = open();
        const QByteArray before = TestFiles::read(m_file);
        // The new port lives in memory until a save succeeds.
        store->setPort(4000);
        AtomicFile::setWriteFunction(fullDisk);
        expectSaveFailure();
        QVERIFY(!store->save());
        QVERIFY(!store->savesHeldBack()); // a failed write holds nothing back
        QCOMPARE(TestFiles::read(m_file), before);
        // A failed save keeps the in-memory value, so a later save can still write it.
        QCOMPARE(store->port(), 4000);
        // No temporary file from the failed atomic write is left in the folder.
        QCOMPARE(TestFiles::entries(folder()), QStringList{QStringLiteral("config.json")});

        // The retry with a working write succeeds and stores the value kept from before.
        AtomicFile::setWriteFunction(nullptr);
        QVERIFY(store->save());
        QCOMPARE(objectOf(TestFiles::read(m_file)).value(QStringLiteral("port")).toInt(), 4000);
    }

    void savingIsStable()
    {
        const auto store = open();
        // Profile fields in order are id, name, folder, port and an optional clearing date. One
        // profile has the date and one does not, so both forms are written.
        store->setPeople({Profile{QStringLiteral("p0a1b2c3d"), QStringLiteral("Ana"), QStringLiteral("/srv/Ana"),
                                  3101, QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC)},
                          Profile{QStringLiteral("p11111111"), QStringLiteral("Luis"), QStringLiteral("/srv/Luis"),
                                  3102, std::nullopt}});
        store->setActivityClearedAt(QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC));
        store->setLastProfileParent(QStringLiteral("/srv"));
        QVERIFY(store->save());
        const QByteArray first = TestFiles::read(m_file);
        // A second save of unchanged values must produce identical bytes.
        QVERIFY(store->save());
        QCOMPARE(TestFiles::read(m_file), first);

        // A second store on the same file reads the values back equal, so nothing is lost or
        // shifted on a round trip.
        const auto reloaded = open();
        QCOMPARE(reloaded->people(), store->people());
        QCOMPARE(reloaded->activityClearedAt(), store->activityClearedAt());
        QCOMPARE(reloaded->lastProfileParent(), store->lastProfileParent());
        // Saving from the reloaded store reproduces the first file byte for byte.
        QVERIFY(reloaded->save());
        QCOMPARE(TestFiles::read(m_file), first);
    }

    void linkedFileStaysALink()
    {
        const QString real = m_dir->filePath(QStringLiteral("synced/config.json"));
        QVERIFY(QDir().mkpath(QFileInfo(real).path()));
        QVERIFY(TestFiles::write(real, R"({"apiToken": "t"})"));
        QVERIFY(QDir().mkpath(folder()));
        // A relative target is resolved against the link's own folder, which is the config folder.
        QVERIFY(QFile::link(QStringLiteral("../synced/config.json"), m_file));

        const auto store = open();
        store->setPort(4000);
        QVERIFY(store->save());
        // The link text is unchanged, so the save wrote through to the target instead of replacing
        // the link with a regular file.
        QCOMPARE(TestFiles::linkText(m_file), QStringLiteral("../synced/config.json"));
        QCOMPARE(objectOf(TestFiles::read(real)).value(QStringLiteral("port")).toInt(), 4000);
        // The target, not the link, receives the private mode.
        QCOMPARE(TestFiles::mode(real), 0600);
    }

    void changesAreAnnouncedOnce_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("port") << QByteArray("port") << QVariant(4000);
        QTest::newRow("storagePath") << QByteArray("storagePath") << QVariant(QStringLiteral("/srv"));
        // Any string is accepted by the setter; the token shape is not enforced.
        QTest::newRow("apiToken") << QByteArray("apiToken") << QVariant(QStringLiteral("other"));
        QTest::newRow("launchAtLogin") << QByteArray("launchAtLogin") << QVariant(true);
        QTest::newRow("setupCompleted") << QByteArray("setupCompleted") << QVariant(true);
        QTest::newRow("keepAwakeWhenPluggedIn") << QByteArray("keepAwakeWhenPluggedIn") << QVariant(false);
        QTest::newRow("autoCheckUpdates") << QByteArray("autoCheckUpdates") << QVariant(false);
        QTest::newRow("autoInstallUpdates") << QByteArray("autoInstallUpdates") << QVariant(true);
        QTest::newRow("people") << QByteArray("people")
                                << QVariant::fromValue(QList<Profile>{
                                       Profile{QStringLiteral("p1"), QStringLiteral("A"), QStringLiteral("/a"), 1, {}}});
        // Optional values travel as QVariant::fromValue of std::optional, so the types match the
        // property types exactly.
        QTest::newRow("activityClearedAt")
            << QByteArray("activityClearedAt")
            << QVariant::fromValue(std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1714588200, Qt::UTC)));
        QTest::newRow("lastProfileParent")
            << QByteArray("lastProfileParent") << QVariant::fromValue(std::optional<QString>(QStringLiteral("/srv")));
    }

    void changesAreAnnouncedOnce()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        const auto store = open();
        // Finds the property by its name to get the notify signal that is specific to that
        // property.
        const QMetaProperty meta = store->metaObject()->property(store->metaObject()->indexOfProperty(property));
        QSignalSpy own(store.get(), meta.notifySignal());
        QSignalSpy any(store.get(), &ConfigStore::changed);

        // Writing back the current value must not announce anything. setProperty returns true when
        // the property exists and takes the value.
        QVERIFY(store->setProperty(property, store->property(property))); // no change
        QCOMPARE(own.count(), 0);
        QVERIFY(store->setProperty(property, value));
        // The same value a second time is not a change, so the counts below stay at one.
        QVERIFY(store->setProperty(property, value));
        QCOMPARE(store->property(property), value);
        // A real change emits both its own notify signal and the general changed signal, once
        // each.
        QCOMPARE(own.count(), 1);
        QCOMPARE(any.count(), 1);
    }

    void serverAddressUsesTheProvider()
    {
        const auto store = open();
        store->setPort(3005);
        // The host comes from the provider lambda given in open(), and the port from the store.
        QCOMPARE(store->serverURLString(), QStringLiteral("http://192.168.1.20:3005"));
    }

    void tokensAreFreshHexadecimal()
    {
        const QString first = ConfigStore::generateToken();
        QVERIFY(tokenShape.match(first).hasMatch());
        // Two calls in a row must differ, so generateToken does not repeat a fixed or cached
        // value.
        QVERIFY(first != ConfigStore::generateToken());
    }

    void sharedStoreLivesInTheHubFolder()
    {
        const QString config = m_home.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        // The pictures folder named in user-dirs.dirs decides the shared store's default storage
        // path.
        QVERIFY(TestFiles::write(config + QStringLiteral("/user-dirs.dirs"),
                                 "XDG_PICTURES_DIR=\"" + QFile::encodeName(m_home.filePath(QStringLiteral("Bilder")))
                                     + "\"\n"));
        // configFileURL lies under XDG_CONFIG_HOME, which initTestCase set to this temporary home.
        QCOMPARE(ConfigStore::configFileURL(), config + QStringLiteral("/TessalyHub/config.json"));
        ConfigStore& shared = ConfigStore::shared();
        // shared() returns the same object on each call.
        QCOMPARE(&shared, &ConfigStore::shared());
        QCOMPARE(shared.fileURL(), ConfigStore::configFileURL());
        QCOMPARE(shared.storagePath(), m_home.filePath(QStringLiteral("Bilder/Pelorin")));
        // The shared store creates its file when first reached, with the private mode.
        QCOMPARE(TestFiles::mode(shared.fileURL()), 0600);
    }

private:
    std::unique_ptr<ConfigStore> open() const
    {
        // Each call makes an independent store on the same m_file. The lambda supplies the host
        // that serverURLString uses.
        return std::make_unique<ConfigStore>(m_file, defaultStorage,
                                             [] { return QStringLiteral("192.168.1.20"); });
    }

    QString folder() const { return QFileInfo(m_file).path(); }

    // A QVERIFY failure here returns only from this helper. The calling test is already marked
    // failed but keeps running.
    void writeConfig(const QByteArray& bytes) const
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(TestFiles::write(m_file, bytes));
    }

    QStringList asideCopies() const
    {
        // Every entry except config.json must be a kept-aside copy.
        QStringList names = TestFiles::entries(folder());
        names.removeOne(QStringLiteral("config.json"));
        // The first stray name is returned as a single "unexpected" entry, so counts and content
        // comparisons fail and show the name.
        for (const QString& name : names) {
            if (!asideName.match(name).hasMatch())
                return {QStringLiteral("unexpected: ") + name};
        }
        return names;
    }

    // m_home lasts for the whole run because the environment points into it. m_dir is renewed for
    // every test.
    QTemporaryDir m_home;
    std::optional<QTemporaryDir> m_dir;
    QString m_file;
};

QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
