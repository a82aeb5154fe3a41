// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AtomicFile.h"
#include "FolderKeys.h"
#include "HubJson.h"
#include "Loc.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

// Anchored on both ends, so a generated key passes only if it is exactly 64 lowercase hex
// characters with nothing else around it.
const QRegularExpression tokenShape(QStringLiteral("^[0-9a-f]{64}$"));

// Write function for AtomicFile that fails every write the way a full disk does: it sets errno to
// ENOSPC and returns -1. The save path then takes its error branch without the disk actually
// filling up.
ssize_t fullDisk(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// The key is spliced into the JSON text as it is, so it must hold no quote or backslash. The
// secret is a fixed one-letter value because only apiToken matters to readKey.
QByteArray keyFile(const QString& key)
{
    return "{\"apiToken\": \"" + key.toUtf8() + "\", \"signedUrlSecret\": \"s\"}";
}

} // namespace

// Each test function gets its own empty temporary folder to act as the chosen profile folder.
// Files are laid out in it with put() before calling FolderKeys.
class TestFolderKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set once for the whole run so any configuration the code reads or writes lands in a
        // temporary folder rather than the user's real one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // The messages test compares exact English text, so the language is fixed before any test
        // runs.
        Loc::choose(QStringLiteral("en"));
    }

    void init()
    {
        // emplace destroys the previous QTemporaryDir, which deletes its folder, so no file from
        // an earlier test function can change what readKey or isBackup sees.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->path();
    }

    // messages and others switch to Spanish; resetting after every test keeps the next one in
    // English whatever happened before.
    void cleanup() { Loc::choose(QStringLiteral("en")); }

    // Places are tried in a fixed order: .pelorin first, then .tessaly, then the flat file at the
    // top of the folder.
    void readKeyTakesTheFirstPlace()
    {
        put(QStringLiteral(".tessaly/server-secrets.json"), keyFile(QStringLiteral("second")));
        put(QStringLiteral("server-secrets.json"), keyFile(QStringLiteral("flat")));
        // Only .tessaly and the flat file exist at this point, so the hidden place wins over the
        // flat one.
        QCOMPARE(FolderKeys::readKey(m_folder), QStringLiteral("second"));
        put(QStringLiteral(".pelorin/server-secrets.json"), keyFile(QStringLiteral("first")));
        QCOMPARE(FolderKeys::readKey(m_folder), QStringLiteral("first"));
        // A damaged first file hands over to the next place.
        put(QStringLiteral(".pelorin/server-secrets.json"), "{\"apiToken\": 7}");
        QCOMPARE(FolderKeys::readKey(m_folder), QStringLiteral("second"));
    }

    // A hidden folder makes a backup with either a key file or app.db alone. The flat layout needs
    // both a key file and db.sqlite. A db.sqlite in a hidden folder alone does not count.
    void isBackup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("backup");
        QTest::newRow("empty") << QStringList() << false;
        QTest::newRow("hidden key file") << QStringList{QStringLiteral(".pelorin/server-secrets.json")} << true;
        QTest::newRow("hidden database") << QStringList{QStringLiteral(".tessaly/app.db")} << true;
        QTest::newRow("hidden db.sqlite only") << QStringList{QStringLiteral(".pelorin/db.sqlite")} << false;
        QTest::newRow("flat key file alone") << QStringList{QStringLiteral("server-secrets.json")} << false;
        QTest::newRow("flat key file and db.sqlite")
            << QStringList{QStringLiteral("server-secrets.json"), QStringLiteral("db.sqlite")} << true;
        QTest::newRow("flat database alone") << QStringList{QStringLiteral("app.db")} << false;
    }

    void isBackup()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, backup);
        // Every file holds the single byte "x", which is not valid JSON, so a hidden key file that
        // counts as a backup shows that its presence alone decides.
        for (const QString& file : files)
            put(file, "x");
        QCOMPARE(FolderKeys::isBackup(m_folder), backup);
    }

    void ensureKeyMakesAPrivateKeyFile()
    {
        // With a umask of 0, a created file would be world-readable unless ensureKey sets the mode
        // itself, so the 0600 check below proves that it does.
        const TestFiles::Umask permissive(0);
        const Expected<QString, KeyError> key = FolderKeys::ensureKey(m_folder, std::nullopt);
        QVERIFY(key.ok());
        // No key was given, so this one must have been generated.
        QVERIFY(tokenShape.match(key.value()).hasMatch());
        const QString file = m_folder + QStringLiteral("/.pelorin/server-secrets.json");
        QCOMPARE(TestFiles::mode(file), 0600);
        const QJsonObject object = HubJson::decodeObject(TestFiles::read(file)).value_or(QJsonObject());
        // QJsonObject::keys() returns the keys sorted, so this also proves there are exactly these
        // two fields and no others.
        QCOMPARE(object.keys(), (QStringList{QStringLiteral("apiToken"), QStringLiteral("signedUrlSecret")}));
        QCOMPARE(object.value(QLatin1String("apiToken")).toString(), key.value());
        QVERIFY(tokenShape.match(object.value(QLatin1String("signedUrlSecret")).toString()).hasMatch());
        // The secret is generated on its own and never reuses the token.
        QVERIFY(object.value(QLatin1String("signedUrlSecret")).toString() != key.value());

        // A second call finds the same key and writes nothing.
        const QByteArray before = TestFiles::read(file);
        // The given key "other" is ignored: an existing readable key always wins over a given one,
        // and the file's bytes stay the same.
        QCOMPARE(FolderKeys::ensureKey(m_folder, QStringLiteral("other")).value(), key.value());
        QCOMPARE(TestFiles::read(file), before);
    }

    void ensureKeyUsesAGivenKey()
    {
        // A given key is stored as it is, and readKey reads it back.
        QCOMPARE(FolderKeys::ensureKey(m_folder, QStringLiteral("given")).value(), QStringLiteral("given"));
        QCOMPARE(FolderKeys::readKey(m_folder), QStringLiteral("given"));
    }

    // Each row is a key file that exists but has no usable string apiToken. An empty place means
    // the flat layout.
    void damagedKeyFileIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QStringLiteral(".pelorin") << QByteArray("{\"apiTok");
        QTest::newRow("number key") << QStringLiteral(".pelorin") << QByteArray("{\"apiToken\": 12}");
        QTest::newRow("empty key") << QStringLiteral(".tessaly") << QByteArray("{\"apiToken\": \"\"}");
        QTest::newRow("no key, flat") << QString() << QByteArray("{\"signedUrlSecret\": \"s\"}");
        QTest::newRow("an array") << QStringLiteral(".pelorin") << QByteArray("[\"apiToken\"]");
    }

    void damagedKeyFileIsNeverReplaced()
    {
        QFETCH(QString, place);
        QFETCH(QByteArray, contents);
        const QString relative = place.isEmpty() ? QStringLiteral("server-secrets.json")
                                                 : place + QStringLiteral("/server-secrets.json");
        put(relative, contents);
        const QString file = m_folder + QLatin1Char('/') + relative;

        // The refusal is the same with and without a given key, so a given key never overrides a
        // damaged file.
        for (const std::optional<QString>& given : {std::optional<QString>(), std::optional<QString>(QStringLiteral("k"))}) {
            const Expected<QString, KeyError> key = FolderKeys::ensureKey(m_folder, given);
            QVERIFY(!key.ok());
            // The error names the damaged file's full path, which is what the unreadable message
            // shows the user.
            QCOMPARE(key.error(), (KeyError{KeyError::Kind::unreadable, file}));
        }
        // The damaged file is left byte for byte as it was.
        QCOMPARE(TestFiles::read(file), contents);
        // A .pelorin folder exists only when the damaged file was already in it, so the refusal
        // never goes on to make a fresh hidden key folder.
        QCOMPARE(TestFiles::entries(m_folder).contains(QStringLiteral(".pelorin")), place == QLatin1String(".pelorin"));
    }

    // Each row places a database with no key file. The keyFile column is where the given key must
    // later be written: the same place as the database.
    void databaseWithoutKeyNeedsAGivenKey_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("keyFile");
        QTest::newRow("app.db in .tessaly") << QStringLiteral(".tessaly/app.db")
                                            << QStringLiteral(".tessaly/server-secrets.json");
        QTest::newRow("db.sqlite in .pelorin") << QStringLiteral(".pelorin/db.sqlite")
                                               << QStringLiteral(".pelorin/server-secrets.json");
        QTest::newRow("flat app.db") << QStringLiteral("app.db") << QStringLiteral("server-secrets.json");
    }

    void databaseWithoutKeyNeedsAGivenKey()
    {
        QFETCH(QString, database);
        QFETCH(QString, keyFile);
        put(database, "db");
        // Both a missing value and an empty string count as no key, and both are refused.
        for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
            const Expected<QString, KeyError> refused = FolderKeys::ensureKey(m_folder, none);
            QVERIFY(!refused.ok());
            QCOMPARE(refused.error().kind, KeyError::Kind::databaseWithoutKey);
        }
        // A refused call writes no key file.
        QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + keyFile));

        // A non-empty given key is accepted. It is written next to the database with mode 0600.
        QCOMPARE(FolderKeys::ensureKey(m_folder, QStringLiteral("main key")).value(), QStringLiteral("main key"));
        QCOMPARE(TestFiles::mode(m_folder + QLatin1Char('/') + keyFile), 0600);
    }

    void keyFolderThatCannotBeMade()
    {
        // A file where the key folder should go.
        put(QStringLiteral(".pelorin"), "in the way");
        // mkpath cannot make .pelorin because a plain file has that name, so this is a file error
        // rather than notSaved.
        const Expected<QString, KeyError> key = FolderKeys::ensureKey(m_folder, std::nullopt);
        QVERIFY(!key.ok());
        QCOMPARE(key.error().kind, KeyError::Kind::file);
        // Only the prefix (the failing path followed by ": ") is compared, because the system's
        // reason text after it differs between platforms and languages.
        QVERIFY2(key.error().description().startsWith(m_folder + QStringLiteral("/.pelorin: ")),
                 qPrintable(key.error().description()));
    }

    void keyThatCannotBeWrittenIsNotSaved()
    {
        // The failing write is removed right after the call and before any check, so an early
        // return from a failed QVERIFY cannot leave later tests writing through it.
        AtomicFile::setWriteFunction(&fullDisk);
        const Expected<QString, KeyError> key = FolderKeys::ensureKey(m_folder, std::nullopt);
        AtomicFile::setWriteFunction(nullptr);
        QVERIFY(!key.ok());
        // notSaved carries the profile folder, not the key file's path.
        QCOMPARE(key.error(), (KeyError{KeyError::Kind::notSaved, m_folder}));
        // Nothing is left inside .pelorin, not even a partial or temporary file from the failed
        // atomic write.
        QCOMPARE(TestFiles::entries(m_folder + QStringLiteral("/.pelorin")), QStringList());
    }

    void messages_data()
    {
        // The kind is stored as an int so the column needs no registered metatype for the enum.
        // messages() casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("unreadable") << int(KeyError::Kind::unreadable)
            << QStringLiteral("Couldn't read the pairing key in /d/k. If the drive is waking up, try again in a moment.")
            << QStringLiteral("No se pudo leer la clave de vinculación en /d/k. Si la unidad se está activando, inténtalo de nuevo en un momento.");
        QTest::newRow("not saved") << int(KeyError::Kind::notSaved)
            << QStringLiteral("Couldn't save the pairing key in /d/k.")
            << QStringLiteral("No se pudo guardar la clave de vinculación en /d/k.");
        QTest::newRow("database without key") << int(KeyError::Kind::databaseWithoutKey)
            << QStringLiteral("This folder has a Pelorin database but no pairing key, so it can't be added as it is. Choose another folder.")
            << QStringLiteral("Esta carpeta tiene una base de datos de Pelorin pero no una clave de vinculación, así que no se puede agregar tal como está. Elige otra carpeta.");
    }

    void messages()
    {
        QFETCH(int, kind);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        // The path "/d/k" appears word for word in each message, so the substitution can be
        // checked.
        const KeyError error{KeyError::Kind(kind), QStringLiteral("/d/k")};
        QCOMPARE(error.description(), english);
        // description() is built at call time in the current language, so the same error object
        // gives Spanish after the switch.
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(error.description(), spanish);
    }

private:
    // The parent folders are made first so callers can name nested paths. A failing QVERIFY here
    // returns only from put(), but it still marks the test as failed.
    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_folder + QLatin1Char('/') + relative;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(TestFiles::write(path, bytes));
    }

    // Temporary XDG configuration folder that lives for the whole run.
    QTemporaryDir m_config;
    // Optional so init() can replace it with a fresh folder before each test function.
    std::optional<QTemporaryDir> m_dir;
    // Path of the current folder, cached for building file paths.
    QString m_folder;
};

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestFolderKeys)
#include "tst_folderkeys.moc"
