// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AwaitTask.h"
#include "LibraryInfo.h"
#include "SimulatedLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Folder of the helper scripts, given at build time through the `CONFIG_FIXTURES` macro.
const QString fixtures = QStringLiteral(CONFIG_FIXTURES);

// Runs a fixture script with the runtime `locate()` finds, or with /usr/bin/node when it finds
// none. Tests that need the script to actually run skip first when `locate()` fails.
LibraryInfo::Tool fixture(const QString& script)
{
    return {LibraryInfo::locate() ? LibraryInfo::locate()->runtime : QStringLiteral("/usr/bin/node"),
            fixtures + QLatin1Char('/') + script};
}

} // namespace

class TestLibraryInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows of raw tool output and the expected parse result; non-JSON output and a non-object give
    // no info at all. In "full", a device name is kept only from an object whose string name isn't
    // blank, and it is kept untrimmed (" C "); bare strings are skipped. The timestamp keeps its
    // milliseconds in UTC. A `readError` makes `readable` false while devices are still read, and
    // null fields stay empty. A string `photoCount` "12" is taken as 12, while a devices object
    // and a numeric date are ignored.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<std::optional<LibraryInfo>>("info");
        const QDateTime date(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC);
        QTest::newRow("not JSON") << QByteArray("Error: cannot find module") << std::optional<LibraryInfo>();
        QTest::newRow("an array") << QByteArray("[]") << std::optional<LibraryInfo>();
        QTest::newRow("full") << QByteArray(R"({"devices": [{"id": "a", "name": "A"}, {"name": " \t"}, {"name": 5},
                                                 "B", {"name": " C "}],
                                                 "lastBackupAt": "2024-05-01T10:20:30.123Z", "photoCount": 1234})")
                              << std::optional<LibraryInfo>({true, {QStringLiteral("A"), QStringLiteral(" C ")}, date, 1234});
        QTest::newRow("read error") << QByteArray(R"({"devices": [{"name": "A"}], "lastBackupAt": null,
                                                      "photoCount": null, "readError": "locked"})")
                                    << std::optional<LibraryInfo>({false, {QStringLiteral("A")}, std::nullopt, std::nullopt});
        QTest::newRow("odd values") << QByteArray(R"({"devices": {"name": "A"}, "lastBackupAt": 17, "photoCount": "12"})")
                                    << std::optional<LibraryInfo>({true, {}, std::nullopt, 12});
    }

    void parse()
    {
        QFETCH(QByteArray, output);
        QFETCH(std::optional<LibraryInfo>, info);
        QCOMPARE(LibraryInfo::parse(output), info);
    }

    // `echo.js` reports what it was started with as device names. So the expected lists show the
    // library path, `--count` only on a counted read, and the system temp folder as the working
    // folder. The variables set around the reads never appear in either list.
    void argumentsEnvironmentAndFolder()
    {
        if (!LibraryInfo::locate())
            QSKIP("no Node runtime");
        for (const char* name : {"UPLOAD_DIR", "DB_PATH", "LOG_DIR", "API_TOKEN", "LIBRARIES_FILE"})
            qputenv(name, "/somewhere");
        const std::optional<LibraryInfo> quick
            = awaitTask(LibraryInfo::read(QStringLiteral("/lib"), false, fixture(QStringLiteral("echo.js")), {}));
        const std::optional<LibraryInfo> counted
            = awaitTask(LibraryInfo::read(QStringLiteral("/lib"), true, fixture(QStringLiteral("echo.js")), {}));
        // `canonicalPath` resolves any symlink in the temp path, so it matches the folder the
        // script reports.
        const QString cwd = QStringLiteral("cwd:") + QDir(QDir::tempPath()).canonicalPath();
        // Unset before any check, so a failing `QVERIFY` cannot leave them set for later tests.
        for (const char* name : {"UPLOAD_DIR", "DB_PATH", "LOG_DIR", "API_TOKEN", "LIBRARIES_FILE"})
            qunsetenv(name);
        QVERIFY(quick.has_value());
        QCOMPARE(quick->devices, (QStringList{QStringLiteral("/lib"), cwd}));
        QVERIFY(counted.has_value());
        QCOMPARE(counted->devices, (QStringList{QStringLiteral("/lib"), QStringLiteral("--count"), cwd}));
    }

    void failuresGiveNothing()
    {
        // The hang test below shows a quick read being cut off after at least the first limit and
        // a counted read after at least the second.
        const LibraryInfo::Limits quick{300ms, 600ms};
        // With no tool, and with a runtime path that doesn't exist, `read` answers `nullopt`.
        QCOMPARE(awaitTask(LibraryInfo::read(QStringLiteral("/lib"), false, std::nullopt, quick)), std::nullopt);
        const LibraryInfo::Tool noRuntime{QStringLiteral("/nonexistent/node"), fixtures + QStringLiteral("/echo.js")};
        QCOMPARE(awaitTask(LibraryInfo::read(QStringLiteral("/lib"), false, noRuntime, quick)), std::nullopt);
    }

    void aHangingScriptIsCutOff()
    {
        if (!LibraryInfo::locate())
            QSKIP("no Node runtime");
        QElapsedTimer timer;
        timer.start();
        const LibraryInfo::Limits limits{300ms, 600ms};
        QCOMPARE(awaitTask(LibraryInfo::read(QStringLiteral("/lib"), false, fixture(QStringLiteral("hang.js")), limits)),
                 std::nullopt);
        // The timer is never restarted, so 900 is the sum: 300 ms for the quick read plus 600 ms
        // for the counted one.
        QVERIFY(timer.elapsed() >= 300);
        QCOMPARE(awaitTask(LibraryInfo::read(QStringLiteral("/lib"), true, fixture(QStringLiteral("hang.js")), limits)),
                 std::nullopt);
        QVERIFY(timer.elapsed() >= 900);
    }

    void aLibraryFilledByPhones()
    {
        if (const QString reason = SimulatedLibrary::missing(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString library = dir.filePath(QStringLiteral("Ana"));
        // Three uploads from two devices; the device list keeps one name per upload in this order,
        // duplicates included.
        const QString failure = SimulatedLibrary::fill(
            library, {{QStringLiteral("Ana's phone"), 2}, {QStringLiteral("Ben"), 3}, {QStringLiteral("Ana's phone"), 1}});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const std::optional<LibraryInfo> quick = awaitTask(LibraryInfo::read(library, false));
        QVERIFY(quick.has_value());
        QVERIFY(quick->readable);
        QCOMPARE(quick->devices, (QStringList{QStringLiteral("Ana's phone"), QStringLiteral("Ben"), QStringLiteral("Ana's phone")}));
        QVERIFY(quick->lastBackupAt.has_value());
        // The last backup time must be within ten minutes of now, since `fill` just made the
        // library.
        QVERIFY(qAbs(quick->lastBackupAt->secsTo(QDateTime::currentDateTimeUtc())) < 600);
        // Only a counted read gives `photoCount`; below it is 2 + 3 + 1 = 6.
        QCOMPARE(quick->photoCount, std::nullopt);

        const std::optional<LibraryInfo> counted = awaitTask(LibraryInfo::read(library, true));
        QVERIFY(counted.has_value());
        QCOMPARE(counted->photoCount, 6);

        // A folder without a library answers, as unreadable.
        const std::optional<LibraryInfo> empty = awaitTask(LibraryInfo::read(dir.path(), false));
        QVERIFY(empty.has_value());
        QVERIFY(!empty->readable);
    }
};

QTEST_GUILESS_MAIN(TestLibraryInfo)
#include "tst_libraryinfo.moc"
