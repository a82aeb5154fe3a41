// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AtomicFile.h"
#include "AwaitTask.h"
#include "ConfigStore.h"
#include "FolderKeys.h"
#include "HubJson.h"
#include "HubPaths.h"
#include "LibrariesFile.h"
#include "Loc.h"
#include "ProfilesStore.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// Shape of the generated API token and signed-URL secret: exactly 64 lowercase hex digits.
const QRegularExpression tokenShape(QStringLiteral("^[0-9a-f]{64}$"));
// Shape of a profile id: "p" followed by 8 lowercase hex digits.
const QRegularExpression idShape(QStringLiteral("^p[0-9a-f]{8}$"));

// The keys of the JSON objects at one depth of a pretty-printed file, in the
// order the file has them.
QStringList keysAt(const QByteArray& bytes, int depth)
{
    QStringList keys;
    const QRegularExpression line(QStringLiteral("^( *)\"([^\"]+)\":"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(bytes)); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The files are indented four spaces per level, so depth 1 means keys of the top object
        // and depth 3 means keys of objects in an array inside it. A key seen again at the same
        // depth is listed once.
        if (found.capturedLength(1) == 4 * depth && !keys.contains(found.captured(2)))
            keys.append(found.captured(2));
    }
    return keys;
}

QJsonObject objectOf(const QByteArray& bytes)
{
    // Bytes that don't decode give an empty object, so later lookups simply find nothing.
    return HubJson::decodeObject(bytes).value_or(QJsonObject());
}

// The profiles of libraries.json, as the store would write them.
QList<Profile> librariesPeople(const QString& path)
{
    QList<Profile> people;
    // `libraries.json` holds only folder, id, name and port, so the clearing time is left empty.
    for (const QJsonValue& entry : objectOf(TestFiles::read(path)).value(QLatin1String("people")).toArray()) {
        const QJsonObject object = entry.toObject();
        people.append({object.value(QLatin1String("id")).toString(), object.value(QLatin1String("name")).toString(),
                       object.value(QLatin1String("folder")).toString(), object.value(QLatin1String("port")).toInt(),
                       std::nullopt});
    }
    return people;
}

// Strips the clearing time from the config's profiles, so they can be compared with
// `librariesPeople`, which never has one.
QList<Profile> withoutClearing(QList<Profile> people)
{
    for (Profile& profile : people)
        profile.activityClearedAt.reset();
    return people;
}

} // namespace

class TestProfilesStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `HOME` and `XDG_CONFIG_HOME` point into the temporary root, so the real config and hub paths
    // used end to end land there and not in the user's home.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("config"))));
        Loc::choose(QStringLiteral("en"));
    }

    // Each test gets a fresh folder and a `ConfigStore` on `hub/config.json` with "main" as its
    // storage path and a fixed address. It also gets a store whose port check calls every port
    // free.
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_config = std::make_unique<ConfigStore>(m_dir->filePath(QStringLiteral("hub/config.json")),
                                                 m_dir->filePath(QStringLiteral("main")),
                                                 [] { return QStringLiteral("127.0.0.1"); });
        m_store = std::make_unique<ProfilesStore>(*m_config);
        m_store->setPortIsFree([](int) { return true; });
    }

    void cleanup()
    {
        // The store is dropped before the config it was built on.
        m_store.reset();
        m_config.reset();
        // Some tests switch to Spanish; going back to English keeps the next test's messages as
        // expected.
        Loc::choose(QStringLiteral("en"));
    }

    void addingTheFirstProfileEndToEnd()
    {
        // The real Hub folder of this (temporary) home, and the real bind test.
        QFile::remove(ConfigStore::configFileURL());
        ConfigStore config(ConfigStore::configFileURL(), ConfigStore::defaultStoragePath(),
                           [] { return QStringLiteral("127.0.0.1"); });
        ProfilesStore store(config);
        QCOMPARE(store.librariesURL(), HubPaths::hubFolder() + QStringLiteral("/libraries.json"));

        // Hold base + 101, so the first free port is a later one.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::AnyIPv4, 0));
        // The listener holds base + 101, so that first candidate is busy; the expected port is the
        // first from base + 102 that really binds.
        const int base = int(taken.serverPort()) - 101;
        QVERIFY(base > 0);
        config.setPort(base);
        int expectedPort = base + 102;
        while (!ProfilesStore::portIsFreeByBind(expectedPort))
            ++expectedPort;
        QSignalSpy changed(&store, &ProfilesStore::changed);

        // Umask 0 means the 0600 checked below has to come from the store itself, not from the
        // process umask.
        const TestFiles::Umask permissive(0);
        // The name carries surrounding whitespace and the folder a `~` and a trailing slash. The
        // profile ends up with the trimmed name and the expanded folder without the slash.
        const Expected<Profile, StoreError> added
            = awaitTask(store.add(QStringLiteral("  Ana \n"), QStringLiteral("~/Pictures/Pelorin/Ana/")));
        QVERIFY2(added.ok(), qPrintable(added.ok() ? QString() : added.error().description));
        const Profile profile = added.value();

        const QString parent = QDir::homePath() + QStringLiteral("/Pictures/Pelorin");
        const QString folder = parent + QStringLiteral("/Ana");
        QVERIFY(QFileInfo(folder).isDir());
        const QString keyPath = folder + QStringLiteral("/.pelorin/server-secrets.json");
        QCOMPARE(TestFiles::mode(keyPath), 0600);
        const QJsonObject keyFile = objectOf(TestFiles::read(keyPath));
        // The key file holds exactly these two keys and nothing else.
        QCOMPARE(keyFile.keys(), (QStringList{QStringLiteral("apiToken"), QStringLiteral("signedUrlSecret")}));
        const QString key = keyFile.value(QLatin1String("apiToken")).toString();
        QVERIFY(tokenShape.match(key).hasMatch());
        QVERIFY(tokenShape.match(keyFile.value(QLatin1String("signedUrlSecret")).toString()).hasMatch());

        QVERIFY(idShape.match(profile.id).hasMatch());
        QCOMPARE(profile, (Profile{profile.id, QStringLiteral("Ana"), folder, expectedPort, std::nullopt}));
        // The first profile becomes the main library: storage path and API token follow its
        // folder, and its parent is remembered.
        QCOMPARE(config.people(), QList<Profile>{profile});
        QCOMPARE(config.storagePath(), folder);
        QCOMPARE(config.apiToken(), key);
        QCOMPARE(config.lastProfileParent(), parent);
        QCOMPARE(changed.count(), 1);

        const QByteArray configBytes = TestFiles::read(ConfigStore::configFileURL());
        // Top-level keys come out sorted. Each person object holds folder, id, name and port, with
        // no clearing time while it is unset.
        QCOMPARE(keysAt(configBytes, 1),
                 (QStringList{"apiToken", "autoCheckUpdates", "autoInstallUpdates", "keepAwakeWhenPluggedIn", "lastProfileParent", "launchAtLogin", "people",
                              "port", "setupCompleted", "storagePath"}));
        QCOMPARE(keysAt(configBytes, 3), (QStringList{"folder", "id", "name", "port"}));
        const QJsonObject saved = objectOf(configBytes);
        QCOMPARE(saved.value(QLatin1String("apiToken")).toString(), key);
        QCOMPARE(saved.value(QLatin1String("storagePath")).toString(), folder);
        QCOMPARE(saved.value(QLatin1String("lastProfileParent")).toString(), parent);

        const QByteArray libraries = TestFiles::read(store.librariesURL());
        // Compared byte for byte: four-space indent, sorted keys and a final newline.
        QCOMPARE(QString::fromUtf8(libraries),
                 QStringLiteral("{\n"
                                "    \"note\": \"Written by Pelorin Hub. Each profile's folder and the port it answers "
                                "on; the access keys stay in the folders.\",\n"
                                "    \"people\": [\n"
                                "        {\n"
                                "            \"folder\": \"%1\",\n"
                                "            \"id\": \"%2\",\n"
                                "            \"name\": \"Ana\",\n"
                                "            \"port\": %3\n"
                                "        }\n"
                                "    ],\n"
                                "    \"version\": 1\n"
                                "}\n")
                     .arg(folder, profile.id)
                     .arg(expectedPort));
        // The API token must never reach `libraries.json`.
        QVERIFY(!libraries.contains(key.toUtf8()));
    }

    void laterProfilesKeepTheMainLibrary()
    {
        const Profile ana = add(QStringLiteral("Ana"), QStringLiteral("ana"));
        const QString mainFolder = m_config->storagePath();
        const QString mainKey = m_config->apiToken();
        const Profile ben = add(QStringLiteral("Ben"), QStringLiteral("elsewhere/ben"));
        // With every port called free, candidates are handed out in turn: 3101, then 3102.
        QCOMPARE(ana.port, 3101);
        QCOMPARE(ben.port, 3102);
        QVERIFY(ana.id != ben.id);
        // A later profile leaves the main library's folder and key alone, while the remembered
        // parent follows the newest folder.
        QCOMPARE(m_config->storagePath(), mainFolder);
        QCOMPARE(m_config->apiToken(), mainKey);
        QCOMPARE(m_config->lastProfileParent(), m_dir->filePath(QStringLiteral("elsewhere")));
        // "Cy?" becomes "Cy" under the last parent.
        QCOMPARE(m_store->suggestedFolder(QStringLiteral("Cy?")), m_dir->filePath(QStringLiteral("elsewhere/Cy")));
    }

    // Three refusals: a name taken when case is ignored, a folder nested in an existing profile's
    // folder, and a folder holding a database but no key file.
    void refusedAddsChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("name in use") << QStringLiteral("ANA") << QStringLiteral("other")
            << QStringLiteral("Ana already has a profile. Use another name, or add a phone from Ana's page instead.")
            << QStringLiteral("Ana ya tiene un perfil. Usa otro nombre o, mejor, agrega un teléfono desde la página de Ana.");
        QTest::newRow("folder in use") << QStringLiteral("Ben") << QStringLiteral("ana/sub")
            << QStringLiteral("That folder is inside Ana's folder. Pick a folder outside it.")
            << QStringLiteral("Esa carpeta está dentro de la carpeta de Ana. Elige una carpeta fuera de ella.");
        QTest::newRow("database without key") << QStringLiteral("Ben") << QStringLiteral("old")
            << QStringLiteral("This folder has a Pelorin database but no pairing key, so it can't be added as it is. Choose another folder.")
            << QStringLiteral("Esta carpeta tiene una base de datos de Pelorin pero no una clave de vinculación, así que no se puede agregar tal como está. Elige otra carpeta.");
    }

    void refusedAddsChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        add(QStringLiteral("Ana"), QStringLiteral("ana"));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("old/.pelorin"))));
        QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("old/.pelorin/app.db")), "db"));
        const QByteArray configBefore = TestFiles::read(m_config->fileURL());
        const QByteArray librariesBefore = TestFiles::read(m_store->librariesURL());
        QSignalSpy changed(m_store.get(), &ProfilesStore::changed);

        // Each refusal is tried in English and then in Spanish, so the message must follow the
        // language chosen at call time.
        for (const auto& [language, text] : {std::pair{QStringLiteral("en"), english}, std::pair{QStringLiteral("es"), spanish}}) {
            Loc::choose(language);
            const Expected<Profile, StoreError> result
                = awaitTask(m_store->add(name, m_dir->filePath(folder)));
            QVERIFY(!result.ok());
            QCOMPARE(result.error().description, text);
        }
        // Neither file changes and no `changed` signal fires, even across both attempts.
        QCOMPARE(m_config->people().size(), 1);
        QCOMPARE(TestFiles::read(m_config->fileURL()), configBefore);
        QCOMPARE(TestFiles::read(m_store->librariesURL()), librariesBefore);
        QCOMPARE(changed.count(), 0);
    }

    // The storage folder already has a database under `.tessaly`. Passing the existing key lets
    // `add` take it, writes the key file beside the database and keeps the main key.
    void aDatabaseFolderTakesAGivenKey()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("main/.tessaly"))));
        QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("main/.tessaly/app.db")), "db"));
        const QString mainKey = m_config->apiToken();
        const Expected<Profile, StoreError> added
            = awaitTask(m_store->add(QStringLiteral("Ana"), m_config->storagePath(), mainKey));
        QVERIFY(added.ok());
        QCOMPARE(FolderKeys::readKey(m_config->storagePath()), mainKey);
        QCOMPARE(m_config->apiToken(), mainKey);
        QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("main/.tessaly/server-secrets.json"))));
    }

    void ports()
    {
        QList<int> asked;
        m_store->setPortIsFree([&asked](int port) {
            asked.append(port);
            return port == 3103 || port == 3104;
        });
        m_config->setPeople({{QStringLiteral("p00000001"), QStringLiteral("Ana"), QStringLiteral("/a"), 3103, std::nullopt}});
        QCOMPARE(m_store->nextFreePort().value(), 3104);
        // 3103 belongs to Ana, so it is never asked about; 3101 and 3102 are asked and found busy,
        // 3104 is free.
        QCOMPARE(asked, (QList<int>{3101, 3102, 3104}));

        // Every candidate busy: 3101 to 3399.
        asked.clear();
        m_store->setPortIsFree([&asked](int port) {
            asked.append(port);
            return false;
        });
        Loc::choose(QStringLiteral("es"));
        const Expected<int, StoreError> none = m_store->nextFreePort();
        QCOMPARE(none.error(), StoreError::message(QStringLiteral("No hay un puerto libre para la carpeta de este perfil.")));
        // 3101 to 3399 is 299 ports; skipping Ana's 3103 leaves 298 asked.
        QCOMPARE(asked.size(), 298);
        QCOMPARE(asked.last(), 3399);

        // No candidate at all above 65534; the add fails and leaves no profile.
        asked.clear();
        m_config->setPeople({});
        // At port 65500 the first candidate would be 65601, past 65534, so the checker is never
        // called.
        m_config->setPort(65500);
        Loc::choose(QStringLiteral("en"));
        const Expected<Profile, StoreError> added = awaitTask(m_store->add(QStringLiteral("Ana"), m_dir->filePath(QStringLiteral("ana"))));
        QCOMPARE(added.error(), StoreError::message(QStringLiteral("No free port for this profile's folder.")));
        QVERIFY(asked.isEmpty());
        QVERIFY(m_config->people().isEmpty());
        // The folder and its key stay.
        QVERIFY(FolderKeys::readKey(m_dir->filePath(QStringLiteral("ana"))).has_value());
    }

    // A port held by a live listener must not count as free.
    void bindTest()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::AnyIPv4, 0));
        QVERIFY(!ProfilesStore::portIsFreeByBind(server.serverPort()));
    }

    void changesKeepBothFilesInStep()
    {
        QSignalSpy changed(m_store.get(), &ProfilesStore::changed);
        const Profile ana = add(QStringLiteral("Ana"), QStringLiteral("ana"));
        const Profile ben = add(QStringLiteral("Ben"), QStringLiteral("ben"));
        const Profile cy = add(QStringLiteral("Cy"), QStringLiteral("cy"));
        QCOMPARE(changed.count(), 3);
        // Collects the names in list order, so each move can be checked.
        const auto ids = [this] {
            QStringList list;
            for (const Profile& profile : m_config->people())
                list.append(profile.name);
            return list;
        };

        // Rename trims the name. Renaming to "cy" is refused because the comparison ignores case.
        // "bea" for Bea goes through because the only match is the same profile.
        QCOMPARE(m_store->rename(ben.id, QStringLiteral("  Bea \t")), std::nullopt);
        QCOMPARE(m_store->find(ben.id)->name, QStringLiteral("Bea"));
        expectInStep();
        QCOMPARE(m_store->rename(QStringLiteral("p99999999"), QStringLiteral("Dee")),
                 StoreError::message(QStringLiteral("That profile isn't set up.")));
        QCOMPARE(m_store->rename(ben.id, QStringLiteral("cy"))->description,
                 QStringLiteral("Cy already has a profile. Use another name, or add a phone from Cy's page instead."));
        QCOMPARE(m_store->rename(ben.id, QStringLiteral("bea")), std::nullopt);

        // Out-of-range indexes clamp: 99 moves Ana to the end, -1 to the front.
        QCOMPARE(m_store->move(ana.id, 99), std::nullopt);
        QCOMPARE(ids(), (QStringList{"bea", "Cy", "Ana"}));
        expectInStep();
        QCOMPARE(m_store->move(ana.id, -1), std::nullopt);
        QCOMPARE(ids(), (QStringList{"Ana", "bea", "Cy"}));
        expectInStep();
        // The index is the target position: Cy goes from 2 to 1.
        QCOMPARE(m_store->move(cy.id, 1), std::nullopt);
        QCOMPARE(ids(), (QStringList{"Ana", "Cy", "bea"}));
        expectInStep();

        // Staying in place writes nothing.
        const int before = changed.count();
        // With `libraries.json` deleted, a rewrite would bring it back. Its staying absent proves
        // that moving to the current place, or moving an unknown id, writes nothing.
        QVERIFY(QFile::remove(m_store->librariesURL()));
        QCOMPARE(m_store->move(cy.id, 1), std::nullopt);
        QCOMPARE(m_store->move(QStringLiteral("p99999999"), 0), std::nullopt);
        QVERIFY(!QFileInfo::exists(m_store->librariesURL()));
        QCOMPARE(changed.count(), before);

        // Removing the main library hands it to the new first profile.
        const int beforeRemovals = changed.count();
        // Ana held the main library; Cy, now first, takes it with its own folder and key. Ana's
        // folder stays on disk.
        QCOMPARE(awaitTask(m_store->remove(ana.id)), std::nullopt);
        QCOMPARE(ids(), (QStringList{"Cy", "bea"}));
        QCOMPARE(m_config->storagePath(), cy.folder);
        QCOMPARE(m_config->apiToken(), FolderKeys::readKey(cy.folder));
        QVERIFY(QFileInfo(ana.folder).isDir());
        expectInStep();

        // A first profile whose key cannot be read leaves the main library.
        QVERIFY(QFile::remove(cy.folder + QStringLiteral("/.pelorin/server-secrets.json")));
        QCOMPARE(awaitTask(m_store->remove(ben.id)), std::nullopt);
        QCOMPARE(m_config->storagePath(), cy.folder);
        // Removing the last profile leaves the storage path at Cy's folder and an empty people
        // array in `libraries.json`.
        QCOMPARE(awaitTask(m_store->remove(cy.id)), std::nullopt);
        QVERIFY(m_config->people().isEmpty());
        QCOMPARE(m_config->storagePath(), cy.folder);
        expectInStep();
        QCOMPARE(objectOf(TestFiles::read(m_store->librariesURL())).value(QLatin1String("people")), QJsonArray());
        // Three removals, three `changed` signals.
        QCOMPARE(changed.count(), beforeRemovals + 3);
    }

    void failedWriteChangesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("operation");
        // Eight rows: each of the four operations with each of the two files failing.
        for (const char* failing : {"config.json", "libraries.json"}) {
            for (const char* operation : {"add", "rename", "remove", "move"})
                QTest::addRow("%s, %s", failing, operation) << QString::fromLatin1(failing)
                                                            << QString::fromLatin1(operation);
        }
    }

    // A change that one of the two files cannot take is put back in memory
    // and on disk, and the caller is told: config.json and libraries.json
    // never disagree, and the service is not restarted for it.
    void failedWriteChangesNothing()
    {
        QFETCH(QString, failing);
        QFETCH(QString, operation);
        const Profile ana = add(QStringLiteral("Ana"), QStringLiteral("ana"));
        const Profile ben = add(QStringLiteral("Ben"), QStringLiteral("ben"));
        QCOMPARE(m_config->people().size(), 2);
        const QList<Profile> people = m_config->people();
        const QString storagePath = m_config->storagePath();
        const QString apiToken = m_config->apiToken();
        const std::optional<QString> lastParent = m_config->lastProfileParent();
        const QByteArray configBefore = TestFiles::read(m_config->fileURL());
        const QByteArray librariesBefore = TestFiles::read(m_store->librariesURL());
        QSignalSpy changed(m_store.get(), &ProfilesStore::changed);

        // Every write of the one file fails as on a full disk.
        static QByteArray marker;
        // A write is told apart by content: only config.json has that key, and only libraries.json
        // has that version line.
        marker = failing == QLatin1String("config.json") ? "\"keepAwakeWhenPluggedIn\"" : "\"version\": 1";
        AtomicFile::setWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
            if (QByteArrayView(static_cast<const char*>(data), qsizetype(size)).contains(marker)) {
                // `ENOSPC` is what makes the `libraries.json` error read "No space left on
                // device".
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
        std::optional<StoreError> error;
        if (operation == QLatin1String("add")) {
            const Expected<Profile, StoreError> added
                = awaitTask(m_store->add(QStringLiteral("Cy"), m_dir->filePath(QStringLiteral("cy"))));
            if (!added.ok())
                error = added.error();
        } else if (operation == QLatin1String("rename")) {
            error = m_store->rename(ana.id, QStringLiteral("Bea"));
        } else if (operation == QLatin1String("remove")) {
            // Ben would become the main library.
            error = awaitTask(m_store->remove(ana.id));
        } else {
            error = m_store->move(ben.id, 0);
        }
        // Restored before any check, since a failed check returns early and would leave later
        // tests with failing writes.
        AtomicFile::setWriteFunction(nullptr);

        QVERIFY(error);
        // A `config.json` failure gives a fixed settings message; a `libraries.json` failure gives
        // a `file`-kind error carrying the system's text.
        if (failing == QLatin1String("config.json")) {
            QCOMPARE(*error, StoreError::message(QStringLiteral("Couldn't save your settings.")));
        } else {
            QCOMPARE(error->kind, StoreError::Kind::file);
            QVERIFY2(error->description.contains(QStringLiteral("No space left on device")),
                     qPrintable(error->description));
        }
        // Memory and both files must match what they were before the attempt.
        QCOMPARE(m_config->people(), people);
        QCOMPARE(m_config->storagePath(), storagePath);
        QCOMPARE(m_config->apiToken(), apiToken);
        QCOMPARE(m_config->lastProfileParent(), lastParent);
        QCOMPARE(TestFiles::read(m_config->fileURL()), configBefore);
        QCOMPARE(TestFiles::read(m_store->librariesURL()), librariesBefore);
        QCOMPARE(changed.count(), 0);

        // The same change goes through once the disk takes it.
        if (operation == QLatin1String("rename")) {
            // The same rename then succeeds, so the failed attempt left nothing that blocks it.
            QCOMPARE(m_store->rename(ana.id, QStringLiteral("Bea")), std::nullopt);
            expectInStep();
            QCOMPARE(changed.count(), 1);
        }
    }

    void librariesFolderBlocked()
    {
        // A file where the libraries file's folder should be: no user, not
        // even root, can write there.
        QVERIFY(TestFiles::write(m_dir->filePath(QStringLiteral("blocked")), "x"));
        // The second argument sets where `libraries.json` goes; here its folder is a plain file.
        ProfilesStore store(*m_config, m_dir->filePath(QStringLiteral("blocked/libraries.json")));
        store.setPortIsFree([](int) { return true; });
        const QByteArray configBefore = TestFiles::read(m_config->fileURL());

        const Expected<Profile, StoreError> added
            = awaitTask(store.add(QStringLiteral("Ana"), m_dir->filePath(QStringLiteral("ana"))));
        QVERIFY(!added.ok());
        // The failure is a `file`-kind error with some description, and the config file keeps its
        // bytes.
        QCOMPARE(added.error().kind, StoreError::Kind::file);
        QVERIFY(!added.error().description.isEmpty());
        QVERIFY(m_config->people().isEmpty());
        QCOMPARE(TestFiles::read(m_config->fileURL()), configBefore);
    }

    // A save cut short by a crash leaves its temporary file (mode 0600, the
    // key inside). Loading removes what each store's own writes left, once
    // it is old enough that no save can still be writing it; nothing else.
    void loadingRemovesStaleTemporaries()
    {
        // Temporaries are planted in the folder of config.json.
        const QString folder = QFileInfo(m_config->fileURL()).path();
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // Stale ones are an hour old and named as dot, file name, hex part, `.tmp`. The kept ones
        // are each a just-written file, a non-hex middle, another file's name, no leading dot, an
        // extra suffix or no `.tmp` ending.
        const QStringList stale{".config.json.1f2e3d4c.tmp", ".libraries.json.a0.tmp"};
        const QStringList kept{".config.json.5b6a.tmp", // being written just now
                               ".config.json.broken.tmp", ".other.json.1f2e3d4c.tmp", "config.json.1f2e3d4c.tmp",
                               ".config.json.1f2e3d4c.tmp.x", "config.json.broken-20240501T183000Z"};
        for (const QString& name : stale + kept) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (name != QLatin1String(".config.json.5b6a.tmp"))
                QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(QDir(folder).mkdir(QStringLiteral(".libraries.json.1f.tmp")));

        // Loading both stores is what sweeps the folder.
        ConfigStore config(m_config->fileURL(), QString(), [] { return QString(); });
        ProfilesStore store(config);
        const QStringList left = TestFiles::entries(folder);
        for (const QString& name : stale)
            QVERIFY2(!left.contains(name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(left.contains(name), qPrintable(name));
        QVERIFY(left.contains(QStringLiteral(".libraries.json.1f.tmp"))); // a folder, not ours
    }

    void clearing()
    {
        m_config->setPeople({{QStringLiteral("p00000001"), QStringLiteral("Ana"), QStringLiteral("/a"), 3101, std::nullopt}});
        QCOMPARE(m_store->clearedAt(QStringLiteral("p00000001")), std::nullopt);

        const QDateTime first = QDateTime(QDate(2024, 5, 1), QTime(18, 30, 0, 250), Qt::UTC);
        // A clear for no profile sets the overall time with milliseconds dropped: 18:30:00.250
        // becomes 18:30:00. `clearedAt` falls back to it for any id, even an unknown one.
        m_store->clearActivity(std::nullopt, first);
        const QDateTime whole = QDateTime(QDate(2024, 5, 1), QTime(18, 30, 0), Qt::UTC);
        QCOMPARE(m_config->activityClearedAt(), whole);
        QCOMPARE(m_store->clearedAt(QStringLiteral("p00000001")), whole);
        QCOMPARE(m_store->clearedAt(QStringLiteral("p99999999")), whole);

        m_store->clearActivity(QStringLiteral("p00000001"), first.addSecs(60));
        QCOMPARE(m_store->clearedAt(QStringLiteral("p00000001")), whole.addSecs(60));
        // After a per-profile clear at +60 s, a later overall clear at +120 s is what the profile
        // reports.
        m_store->clearActivity(std::nullopt, first.addSecs(120));
        QCOMPARE(m_store->clearedAt(QStringLiteral("p00000001")), whole.addSecs(120));

        // What is in memory is what a new run reads back.
        ConfigStore again(m_config->fileURL(), QString(), [] { return QString(); });
        QCOMPARE(again.people(), m_config->people());
        QCOMPARE(again.activityClearedAt(), m_config->activityClearedAt());
    }

    void suggestedParent_data()
    {
        QTest::addColumn<std::optional<QString>>("last");
        QTest::addColumn<QList<Profile>>("people");
        QTest::addColumn<QString>("parent");
        const QList<Profile> two{{QStringLiteral("p1"), QStringLiteral("A"), QStringLiteral("/x/A"), 1, std::nullopt},
                                 {QStringLiteral("p2"), QStringLiteral("B"), QStringLiteral("/y/B"), 2, std::nullopt}};
        // A non-blank last parent is returned untrimmed. A blank one falls to the last profile's
        // parent, /y from /y/B. A profile at the root gives "/", and nothing gives the fallback.
        QTest::newRow("last") << std::optional<QString>(QStringLiteral(" /l ")) << two << QStringLiteral(" /l ");
        QTest::newRow("blank last") << std::optional<QString>(QStringLiteral(" \t")) << two << QStringLiteral("/y");
        QTest::newRow("profile at the root") << std::optional<QString>()
            << QList<Profile>{{QStringLiteral("p1"), QStringLiteral("A"), QStringLiteral("/A"), 1, std::nullopt}}
            << QStringLiteral("/");
        QTest::newRow("nothing") << std::optional<QString>() << QList<Profile>() << QStringLiteral("/first");
    }

    void suggestedParent()
    {
        QFETCH(std::optional<QString>, last);
        QFETCH(QList<Profile>, people);
        QFETCH(QString, parent);
        QCOMPARE(ProfilesStore::suggestedParent(last, people, QStringLiteral("/first")), parent);
    }

    void firstSuggestionAndFirstProfile()
    {
        // With no profiles and no last parent, the suggestion sits under the default storage path.
        QCOMPARE(m_store->suggestedFolder(QStringLiteral("Ana")), ConfigStore::defaultStoragePath() + QStringLiteral("/Ana"));
        QVERIFY(!m_store->needsFirstProfile());
        // A first profile is needed only once setup is marked completed, and only until one
        // exists.
        m_config->setSetupCompleted(true);
        QVERIFY(m_store->needsFirstProfile());
        add(QStringLiteral("Ana"), QStringLiteral("ana"));
        QVERIFY(!m_store->needsFirstProfile());
    }

    void newIdsAvoidExistingOnes()
    {
        const QString id = ProfilesStore::newId({});
        QVERIFY(idShape.match(id).hasMatch());
        QSet<QString> seen;
        // Each new id avoids every id in the growing set, so 200 draws give 200 distinct ids.
        for (int i = 0; i < 200; ++i)
            seen.insert(ProfilesStore::newId(seen));
        QCOMPARE(seen.size(), 200);
    }

private:
    // On failure this logs the reason and returns an empty `Profile`, so the caller's own checks
    // fail instead of the helper.
    Profile add(const QString& name, const QString& relativeFolder)
    {
        const Expected<Profile, StoreError> added
            = awaitTask(m_store->add(name, m_dir->filePath(relativeFolder)));
        if (!added.ok())
            qWarning() << added.error().description;
        return added.ok() ? added.value() : Profile{};
    }

    QList<Profile> reloaded() const
    {
        // A fresh `ConfigStore` on the same file shows what a new run would read.
        return ConfigStore(m_config->fileURL(), QString(), [] { return QString(); }).people();
    }

    void expectInStep()
    {
        QCOMPARE(reloaded(), m_config->people());
        QCOMPARE(librariesPeople(m_store->librariesURL()), withoutClearing(m_config->people()));
    }

    // `m_root` holds `HOME` and the config home for the whole run.
    QTemporaryDir m_root;
    // `init` replaces `m_dir` for every test; `emplace` destroys the previous temporary folder
    // first.
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<ProfilesStore> m_store;
};

QTEST_GUILESS_MAIN(TestProfilesStore)
#include "tst_profilesstore.moc"
