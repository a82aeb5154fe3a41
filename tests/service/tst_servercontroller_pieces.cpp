// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigStore.h"
#include "Health.h"
#include "OutputTail.h"
#include "ServerController.h"
#include "ServiceEnvironment.h"
#include "ServiceLocation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

// Registers std::optional<Health> with the meta-type system so QTest can store it in a data column
// and QFETCH can read it back in healthDecode.
Q_DECLARE_METATYPE(std::optional<Health>)

namespace {

// Builds the byte lines "line from" through "line to" inclusive, each without a line feed; for 1
// and 45 it gives 45 entries, and from greater than to gives an empty list.
QByteArrayList numberedLines(int from, int to)
{
    QByteArrayList lines;
    for (int n = from; n <= to; ++n)
        lines << "line " + QByteArray::number(n);
    return lines;
}

// Converts each byte line to a QString with fromUtf8, keeping the order, so expected rows can be
// compared with the QStringList that OutputTail returns.
QStringList texts(const QByteArrayList& lines)
{
    QStringList result;
    for (const QByteArray& line : lines)
        result << QString::fromUtf8(line);
    return result;
}

} // namespace

class TestServerControllerPieces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an HTTP status and a response body with the Health that decode should give,
    // or none when the reply must be rejected. The rows accept only a 200 reply whose body is a
    // JSON object with "ok" as the boolean true. The storage flags count only when storage is an
    // object and the flag is a JSON boolean; otherwise they fall back to false rather than failing
    // the decode.
    void healthDecode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<Health>>("health");
        // The empty optional is the expected result of every row where decode must reject the
        // reply.
        const std::optional<Health> none;
        QTest::newRow("ok, no storage") << 200 << QByteArray(R"({"ok": true})") << std::optional(Health{false, false});
        QTest::newRow("other keys ignored")
            << 200 << QByteArray(R"({"ok": true, "library": "ready", "version": 3})")
            << std::optional(Health{false, false});
        QTest::newRow("full only") << 200 << QByteArray(R"({"ok": true, "storage": {"full": true}})")
                                   << std::optional(Health{true, false});
        QTest::newRow("low only") << 200 << QByteArray(R"({"ok": true, "storage": {"low": true}})")
                                  << std::optional(Health{false, true});
        QTest::newRow("both") << 200 << QByteArray(R"({"ok": true, "storage": {"full": true, "low": true}})")
                              << std::optional(Health{true, true});
        QTest::newRow("flags not booleans")
            << 200 << QByteArray(R"({"ok": true, "storage": {"full": "true", "low": 1}})")
            << std::optional(Health{false, false});
        QTest::newRow("storage not an object") << 200 << QByteArray(R"({"ok": true, "storage": [true, true]})")
                                               << std::optional(Health{false, false});
        QTest::newRow("storage null") << 200 << QByteArray(R"({"ok": true, "storage": null})")
                                      << std::optional(Health{false, false});
        QTest::newRow("ok false") << 200 << QByteArray(R"({"ok": false, "storage": {"full": true}})") << none;
        QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok": "true"})") << none;
        QTest::newRow("ok as number") << 200 << QByteArray(R"({"ok": 1})") << none;
        QTest::newRow("no ok") << 200 << QByteArray(R"({"storage": {"full": false}})") << none;
        // A status other than 200 fails even with a valid body, and the 204 row shows this holds
        // for a success status too.
        QTest::newRow("503") << 503 << QByteArray(R"({"ok": true})") << none;
        QTest::newRow("204") << 204 << QByteArray(R"({"ok": true})") << none;
        QTest::newRow("empty body") << 200 << QByteArray() << none;
        QTest::newRow("array") << 200 << QByteArray(R"([{"ok": true}])") << none;
        QTest::newRow("not JSON") << 200 << QByteArray("ok") << none;
        QTest::newRow("cut off") << 200 << QByteArray("{\"ok\": true, \"stor") << none;
    }

    // Presence is compared first, and the flags only when a Health is expected, so decoded is
    // never dereferenced when the row expects none.
    void healthDecode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<Health>, health);
        const std::optional<Health> decoded = Health::decode(body, status);
        QCOMPARE(decoded.has_value(), health.has_value());
        if (health) {
            QCOMPARE(decoded->storageFull, health->storageFull);
            QCOMPARE(decoded->storageLow, health->storageLow);
        }
    }

    // Rows feed byte chunks to OutputTail in order and list the lines it should keep. Empty lines
    // are dropped, and a last line without a line feed is still kept. The numbered rows show that
    // only the 40 most recent lines remain.
    void outputTail_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two lines around an empty one") << QByteArrayList{"one\n\ntwo\n"} << QStringList{"one", "two"};
        QTest::newRow("no final line feed") << QByteArrayList{"one\ntwo"} << QStringList{"one", "two"};
        // The expected "hal" and "f" show that the end of a chunk also ends a line, not only a
        // line feed.
        QTest::newRow("a line in two chunks") << QByteArrayList{"hal", "f\n"} << QStringList{"hal", "f"};
        QTest::newRow("empty chunk") << QByteArrayList{"one\n", "", "two\n"} << QStringList{"one", "two"};
        QTest::newRow("only line feeds") << QByteArrayList{"\n\n\n"} << QStringList{};
        // The valid "good" line is missing from the expected lines too, so a chunk with an invalid
        // byte is dropped entirely, not line by line.
        QTest::newRow("invalid UTF-8 dropped whole")
            << QByteArrayList{"one\n", "good\nbad \xff\n", "two\n"} << QStringList{"one", "two"};
        // Each half of the split character ends its chunk's line and leaves that line invalid.
        // Both halves are dropped, and only the complete line in the third chunk survives.
        QTest::newRow("character cut between chunks")
            << QByteArrayList{"caf\xc3", "\xa9\n", "ni\xc3\xb1o\n"} << QStringList{"niño"};
        QTest::newRow("45 one-line chunks keep lines 6 to 45") << numberedLines(1, 45) << texts(numberedLines(6, 45));
        QTest::newRow("one chunk of 45 lines") << QByteArrayList{numberedLines(1, 45).join('\n')}
                                               << texts(numberedLines(6, 45));
    }

    void outputTail()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, lines);
        OutputTail tail;
        for (const QByteArray& chunk : chunks)
            tail.append(chunk);
        // last(5) must equal the final five expected lines, or all of them when there are fewer.
        // qMax keeps the start at 0, so 2 lines give mid(0) and 40 lines give mid(35).
        QCOMPARE(tail.lines(), lines);
        QCOMPARE(tail.last(5), lines.mid(qMax<qsizetype>(0, lines.size() - 5)));
    }

    // Rows lay out a resource folder and a list of system runtimes, then name the node the lookup
    // should pick. An executable bundled runtime comes first, then the first executable system
    // runtime in list order. Missing or 0644 files are skipped, and without the server script
    // nothing is found.
    void locate_data()
    {
        QTest::addColumn<bool>("script");
        QTest::addColumn<int>("bundledMode"); // 0: none, 0644 or 0755
        QTest::addColumn<QList<int>>("runtimeModes"); // per system runtime, as bundledMode
        QTest::addColumn<QString>("node"); // "bundled", "runtime<n>" or empty for nothing
        QTest::newRow("bundled runtime") << true << 0755 << QList<int>{0755} << QStringLiteral("bundled");
        QTest::newRow("bundled runtime not executable") << true << 0644 << QList<int>{0755, 0755} << QStringLiteral("runtime0");
        QTest::newRow("no bundled runtime, first system runtime wins")
            << true << 0 << QList<int>{0755, 0755} << QStringLiteral("runtime0");
        QTest::newRow("first system runtime missing") << true << 0 << QList<int>{0, 0755} << QStringLiteral("runtime1");
        QTest::newRow("first system runtime not executable") << true << 0 << QList<int>{0644, 0755} << QStringLiteral("runtime1");
        QTest::newRow("no runtime") << true << 0 << QList<int>{0, 0644} << QString();
        QTest::newRow("no script") << false << 0755 << QList<int>{0755} << QString();
    }

    void locate()
    {
        QFETCH(bool, script);
        QFETCH(int, bundledMode);
        QFETCH(QList<int>, runtimeModes);
        QFETCH(QString, node);
        QTemporaryDir dir;
        const QString resources = dir.filePath(QStringLiteral("share"));
        // Creates an empty file with the given permission bits after making its parent folders,
        // and mode 0 leaves the path absent. A failed check inside returns only from the lambda,
        // so locate keeps running after recording it.
        const auto place = [](const QString& path, int mode) {
            if (mode == 0)
                return;
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        };
        // The script is only ever written 0644, and the rows still find it, so the lookup does not
        // need it to be executable.
        place(resources + QStringLiteral("/Server/server.js"), script ? 0644 : 0);
        place(resources + QStringLiteral("/node/bin/pelorin-hub-node"), bundledMode);
        QStringList runtimes;
        for (qsizetype n = 0; n < runtimeModes.size(); ++n) {
            runtimes << dir.filePath(QStringLiteral("runtime%1/node").arg(n));
            place(runtimes.last(), runtimeModes.at(n));
        }

        const std::optional<ServiceLocation> found = ServiceLocation::locateNodeAndServer(resources, runtimes);
        QCOMPARE(found.has_value(), !node.isEmpty());
        if (!found)
            return;
        QCOMPARE(found->script, resources + QStringLiteral("/Server/server.js"));
        if (node == QLatin1String("bundled"))
            QCOMPARE(found->node, resources + QStringLiteral("/node/bin/pelorin-hub-node"));
        else
            QCOMPARE(found->node, runtimes.at(node.mid(7).toInt()));
    }

    void environment()
    {
        QTemporaryDir dir;
        ConfigStore config(dir.filePath(QStringLiteral("hub/config.json")), QStringLiteral("/srv/photos/"),
                           [] { return QStringLiteral("127.0.0.1"); });
        config.setPort(3456);
        // A default-constructed QProcessEnvironment starts empty, so these four are the only
        // inherited variables and the count of 12 includes nothing from the test's own
        // environment.
        QProcessEnvironment inherited;
        inherited.insert(QStringLiteral("PORT"), QStringLiteral("1"));
        inherited.insert(QStringLiteral("HOST"), QStringLiteral("::1"));
        inherited.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
        inherited.insert(QStringLiteral("LANG"), QStringLiteral("es_MX.UTF-8"));

        const QProcessEnvironment env = ServiceEnvironment::environment(config, inherited);
        QCOMPARE(env.keys().size(), 12);
        QCOMPARE(env.value(QStringLiteral("HOME")), QStringLiteral("/home/ana"));
        QCOMPARE(env.value(QStringLiteral("LANG")), QStringLiteral("es_MX.UTF-8"));
        QCOMPARE(env.value(QStringLiteral("PORT")), QStringLiteral("3456"));
        QCOMPARE(env.value(QStringLiteral("HOST")), QStringLiteral("0.0.0.0"));
        // The storage path exactly as stored, its trailing slash and all.
        QCOMPARE(env.value(QStringLiteral("UPLOAD_DIR")), QStringLiteral("/srv/photos/"));
        // The service paths append "/.pelorin/…" to the stored path unchanged, so its trailing
        // slash turns into a double slash.
        QCOMPARE(env.value(QStringLiteral("DB_PATH")), QStringLiteral("/srv/photos//.pelorin/app.db"));
        QCOMPARE(env.value(QStringLiteral("LOG_DIR")), QStringLiteral("/srv/photos//.pelorin/.logs"));
        QCOMPARE(env.value(QStringLiteral("PARTS_DIR")), QStringLiteral("/srv/photos//.pelorin/.parts"));
        QCOMPARE(env.value(QStringLiteral("UPLOADS_TMP_DIR")), QStringLiteral("/srv/photos//.pelorin/.staging"));
        QCOMPARE(env.value(QStringLiteral("API_TOKEN")), config.apiToken());
        // Without this check, two empty tokens would also pass the comparison above.
        QVERIFY(!config.apiToken().isEmpty());
        QCOMPARE(env.value(QStringLiteral("SILENCE_TOKEN_BANNER")), QStringLiteral("1"));
        // The libraries file is placed beside config.json, under the configuration folder rather
        // than the storage path.
        QCOMPARE(env.value(QStringLiteral("LIBRARIES_FILE")), dir.filePath(QStringLiteral("hub/libraries.json")));
    }
};

QTEST_GUILESS_MAIN(TestServerControllerPieces)
#include "tst_servercontroller_pieces.moc"
