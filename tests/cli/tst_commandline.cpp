// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Runs the real pelorin-hub command line in a temporary home without a
// display, with the real backup service and the phone simulator: setup and
// pairing from the terminal, status, the profile and phone commands, their
// refusals, and the same commands through a running Hub.
#include "ActivationChannel.h"
#include "ConfigStore.h"
#include "FolderKeys.h"
#include "PairingPayload.h"
#include "SourceDir.h"
#include "TerminalCode.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The line setup and pair print while they wait for a phone; tests wait for it before reading the
// code or signalling.
const QString waiting = u"Waiting for the phone…"_s;

// status stays -1 when the process timed out or did not exit normally, with out and err left
// empty.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Port 0 asks the system for any free port; the probe closes on return, so the port is free when
// returned but not reserved.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// Output is appended to seen, so repeated waits on one process also find text read by earlier
// calls; it polls in 100 ms steps.
bool waitFor(QProcess& process, QByteArray& seen, const QString& text, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text.toUtf8())) {
        // When time runs out or the process has ended, the answer rests on what has been read so
        // far.
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return seen.contains(text.toUtf8());
        process.waitForReadyRead(100);
        seen += process.readAll();
    }
    return true;
}

// The heading of the web page that shows the library on `port`, opened with
// its key as the Hub's browser opens it; empty when the page cannot be read.
QString galleryHeading(quint16 port, const QString& key)
{
    QNetworkAccessManager network;
    QUrl address(u"http://127.0.0.1:%1/gallery"_s.arg(port));
    address.setQuery(QUrlQuery{{u"token"_s, key}});
    QNetworkReply* reply = network.get(QNetworkRequest(address));
    // A local event loop blocks until the reply finishes; a failed request yields an empty body
    // and so an empty capture.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // deleteLater only frees the reply once control returns to an event loop, so readAll below
    // still reads it.
    reply->deleteLater();
    const QString page = QString::fromUtf8(reply->readAll());
    // Only the first h1 is taken, and only its text up to the next tag.
    return QRegularExpression(u"<h1>([^<]*)</h1>"_s).match(page).captured(1);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private:
    // A user's home with the service's main port, free when it was made, so
    // parallel tests do not meet.
    struct Home {
        QTemporaryDir dir;
        // Written into the home's config.json by prepare(), so the Hub in that home serves on it.
        quint16 port = 0;
    };
    // The home the later tests carry on in, and one whose Hub waits for its
    // setup.
    Home m_main;
    Home m_waiting;
    // Every helper below resolves paths through m_home; only the setup test points it at
    // m_waiting, and its scope guard points it back.
    Home* m_home = &m_main;

    QString path(const QString& relative) const { return m_home->dir.filePath(relative); }
    // The folder under the XDG_CONFIG_HOME that environment() sets.
    QString hubFolder() const { return path(u"config/TessalyHub"_s); }
    // The folder setup proposes for a profile named Ana; the setup test checks it appears as the
    // prompt's default.
    QString anaFolder() const { return path(u"Pictures/Pelorin/Ana"_s); }

    // The run folder is owner-only, as an XDG_RUNTIME_DIR is expected to be, and the config file
    // holds only the port chosen here.
    static void prepare(Home& home)
    {
        const QString run = home.dir.filePath(u"run"_s);
        QVERIFY(QDir().mkpath(run));
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(home.dir.filePath(u"config/TessalyHub"_s)));
        home.port = freePort();
        QFile config(home.dir.filePath(u"config/TessalyHub/config.json"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        config.write(QJsonDocument(QJsonObject{{u"port"_s, home.port}}).toJson());
    }

    // HOME, the config and runtime folders all point into the current home; LC_ALL is removed so
    // that LANGUAGE and LANG pick the language, "es" giving es_ES and anything else en_US.
    QProcessEnvironment environment(const QString& language = u"en"_s) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home->dir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"run"_s));
        env.insert(u"LANGUAGE"_s, language);
        env.insert(u"LANG"_s, language == u"es"_s ? u"es_ES.UTF-8"_s : u"en_US.UTF-8"_s);
        env.remove(u"LC_ALL"_s);
        // A home server: no display at all.
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            env.remove(name);
        return env;
    }

    // Starts without waiting; callers read the output as it comes.
    void start(QProcess& process, const QStringList& arguments, const QString& language = u"en"_s) const
    {
        process.setProcessEnvironment(environment(language));
        process.start(PELORIN_HUB_BINARY, arguments);
    }

    Run run(const QStringList& arguments, const QString& language = u"en"_s) const
    {
        QProcess process;
        start(process, arguments, language);
        // Closing standard input means a command that prompts sees end of input instead of waiting
        // for answers.
        process.closeWriteChannel();
        Run result;
        if (!process.waitForFinished(120000))
            return result;
        // A crash counts as -1, like a timeout, so it never passes for an exit code.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Runs the status command as JSON; on failure the empty object makes later lookups compare as
    // empty instead of crashing.
    QJsonObject status() const
    {
        const Run result = run({u"status"_s, u"--json"_s});
        return result.status == 0 ? QJsonDocument::fromJson(result.out.toUtf8()).object() : QJsonObject();
    }

    // Names are compared exactly; an empty object when none matches. Each call runs the status
    // command again.
    QJsonObject profileNamed(const QString& name) const
    {
        for (const QJsonValue& profile : status()["profiles"_L1].toArray()) {
            if (profile["name"_L1].toString() == name)
                return profile.toObject();
        }
        return {};
    }

    QByteArray file(const QString& name) const
    {
        QFile file(hubFolder() + u'/' + name);
        // A missing file reads as empty, so before-and-after comparisons still hold when it was
        // never written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The phone simulator with the code's payload, over loopback.
    std::optional<QJsonObject> phone(const QString& payload, const QStringList& arguments) const
    {
        // Node runs tools/phone-sim.js from the Server folder against the current home's port; the
        // last line of its output is the JSON result, and a timeout or non-zero exit gives
        // nothing.
        QProcess sim;
        sim.setWorkingDirectory(PELORIN_SOURCE_DIR "/Server"_L1);
        sim.start(QStandardPaths::findExecutable(u"node"_s),
                  QStringList{u"tools/phone-sim.js"_s, u"--payload"_s, payload, u"--url"_s,
                              u"http://127.0.0.1:%1"_s.arg(m_home->port)}
                      + arguments);
        if (!sim.waitForFinished(60000) || sim.exitCode() != 0)
            return std::nullopt;
        return QJsonDocument::fromJson(sim.readAllStandardOutput().trimmed().split('\n').last()).object();
    }

private Q_SLOTS:
    // Slots run in declaration order and share m_main: the setup test creates Ana and her phone,
    // and the status, refusal and rename tests rely on that.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"node"_s).isEmpty())
            QSKIP("Node is not installed: no backup service to run");
        prepare(m_main);
        prepare(m_waiting);
    }

    // setup asks on the terminal, makes the profile, starts the service and
    // pairs: the code read back from the text is the payload, the simulated
    // phone pairs with it and backs up, and setup ends with the connected line.
    // On its own, or through a Hub (the user unit's) that waits for its setup.
    void setupFromTheTerminalPairsAPhone_data()
    {
        QTest::addColumn<bool>("throughHub");
        QTest::newRow("through a Hub waiting for its setup") << true;
        QTest::newRow("without a Hub") << false;
    }

    void setupFromTheTerminalPairsAPhone()
    {
        QFETCH(bool, throughHub);
        // Through a Hub the fresh m_waiting home is used, so that Hub still waits for its setup.
        m_home = throughHub ? &m_waiting : &m_main;
        const auto back = qScopeGuard([this] { m_home = &m_main; });
        QProcess hub;
        QByteArray log;
        if (throughHub) {
            // Merged channels put the Hub's standard error into the same log the waits search.
            hub.setProcessChannelMode(QProcess::MergedChannels);
            start(hub, {u"--login"_s});
            // Setup starts only after the Hub logged that its launch shows setup.
            QVERIFY2(waitFor(hub, log, u"[Hub] launch shows: setup"_s), log.constData());
        }

        QProcess setup;
        start(setup, {u"setup"_s});
        // "Ana" names the profile and the empty line takes the proposed folder.
        setup.write("Ana\n\n");
        setup.closeWriteChannel();
        QByteArray seen;
        QVERIFY2(waitFor(setup, seen, waiting), seen.constData());
        QVERIFY(seen.contains("Name this profile ["));
        QVERIFY(seen.contains(u"Folder [%1]: "_s.arg(anaFolder()).toUtf8()));
        QVERIFY(seen.contains("Ana's profile is set up"));

        // The key only exists once setup has made the profile's folder.
        const std::optional<QString> key = FolderKeys::readKey(anaFolder());
        QVERIFY(key);
        // The manual details print the key on purpose; nothing else does.
        QCOMPARE(seen.count(key->toUtf8()), 1);
        if (!TerminalCode::available())
            QSKIP("zbarimg is not installed (Debian: apt-get install zbar-tools): no QR decoder to read the code back");
        const std::optional<QString> payload = TerminalCode::decode(TerminalCode::codeLines(QString::fromUtf8(seen)));
        // The code read back must equal the payload built from the home's port, the folder's key
        // and the LAN IPv4 addresses.
        QCOMPARE(payload, std::optional(pairingPayload(m_home->port, *key, ConfigStore::lanIPv4s())));

        // The simulator keeps its state in the home, pairs as "Test Phone" and uploads 2 items.
        const std::optional<QJsonObject> paired = phone(*payload, {u"--state"_s, path(u"phone.json"_s),
                                                                   u"--name"_s, u"Test Phone"_s, u"--count"_s, u"2"_s});
        QVERIFY(paired);
        QCOMPARE((*paired)["uploaded"_L1].toInt(), 2);
        // Setup only exits once a phone has connected, so it is awaited after the simulator ran.
        QVERIFY(setup.waitForFinished(30000));
        seen += setup.readAll();
        QCOMPARE(setup.exitCode(), 0);
        QVERIFY2(seen.contains("Ana's Test Phone is connected"), seen.constData());
        QVERIFY(QJsonDocument::fromJson(file(u"config.json"_s))["setupCompleted"_L1].toBool());
        if (throughHub) {
            // The Hub logs both terminal commands it received; SIGTERM then ends it so the next
            // row starts without it.
            QVERIFY(waitFor(hub, log, u"[Hub] command from the terminal: pair"_s, 10000));
            QVERIFY(log.contains("[Hub] command from the terminal: setup"));
            ::kill(pid_t(hub.processId()), SIGTERM);
            QVERIFY(hub.waitForFinished(20000));
        }
    }

    void statusShowsThePhoneAndTheRun()
    {
        const QJsonObject report = status();
        // The service setup started in m_main is still running.
        QCOMPARE(report["service"_L1]["state"_L1].toString(), u"running"_s);
        const QJsonObject ana = profileNamed(u"Ana"_s);
        QCOMPARE(ana["folder"_L1].toString(), anaFolder());
        QCOMPARE(ana["phones"_L1][0]["name"_L1].toString(), u"Test Phone"_s);
        QCOMPARE(ana["phones"_L1][0]["backup"_L1].toString(), u"2 items backed up"_s);
        QVERIFY(ana["activity"_L1][0]["text"_L1].toString().contains(u"Backed up 2 photos from Test Phone"_s));

        // The same report in Spanish, as plain text.
        const Run text = run({u"status"_s}, u"es"_s);
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.contains(u"    Test Phone · 2 elementos respaldados\n"_s), qPrintable(text.out));
        QVERIFY(text.out.contains(u"Actividad reciente"_s));
        QVERIFY(text.out.contains(u"Respaldo desde Test Phone: 2 fotos"_s));
    }

    void printsItsVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << u"--version"_s;
        QTest::newRow("short") << u"-v"_s;
    }

    // The version the project is built as, on standard output.
    void printsItsVersion()
    {
        QFETCH(QString, option);
        const Run result = run({option});
        QCOMPARE(result.status, 0);
        // The macro is pasted between the string pieces, so the line is exactly the project
        // version and a newline.
        QCOMPARE(result.out, u"pelorin-hub " PELORIN_PROJECT_VERSION "\n"_s);
    }

    // A refused command says why in the windows' words, exits non-zero and
    // writes nothing.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // No row may create this folder; refusals() checks that it does not exist.
        const QString other = path(u"Other"_s);
        // Lowercase "ana" is still taken by Ana, and the message uses the stored name.
        QTest::newRow("name taken") << QStringList{u"profile"_s, u"add"_s, u"ana"_s, other} << u"en"_s << 1
                                    << u"Ana already has a profile. Use another name, or add a phone from Ana's page "
                                       u"instead."_s;
        QTest::newRow("name taken, Spanish")
            << QStringList{u"profile"_s, u"add"_s, u"Ana"_s, other} << u"es"_s << 1
            << u"Ana ya tiene un perfil. Usa otro nombre o, mejor, agrega un teléfono desde la página de Ana."_s;
        // A relative folder path is refused.
        QTest::newRow("folder not whole") << QStringList{u"profile"_s, u"add"_s, u"Ben"_s, u"photos/ben"_s}
                                          << u"en"_s << 1 << u"Choose a whole folder path."_s;
        QTest::newRow("unknown profile") << QStringList{u"profile"_s, u"rename"_s, u"Zed"_s, u"Zoe"_s} << u"en"_s
                                         << 1 << u"That profile isn't set up."_s;
        // At this point Ana is the only profile, so removing her is refused.
        QTest::newRow("last profile") << QStringList{u"profile"_s, u"remove"_s, u"Ana"_s} << u"en"_s << 1
                                      << u"Keep at least one profile\nThe Hub needs one profile to back up into. "
                                         u"Please add another profile first."_s;
        QTest::newRow("unknown phone") << QStringList{u"phone"_s, u"remove"_s, u"Ana"_s, u"Nope"_s} << u"es"_s << 1
                                       << u"No se pudo quitar Nope"_s;
        // A missing folder is a usage error: exit code 2 and the usage line.
        QTest::newRow("wrong command line") << QStringList{u"profile"_s, u"add"_s, u"Ana"_s} << u"en"_s << 2
                                            << u"usage: pelorin-hub profile add NAME FOLDER"_s;
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Snapshots taken before the command; equal files after it show nothing was written.
        const QByteArray config = file(u"config.json"_s);
        const QByteArray libraries = file(u"libraries.json"_s);
        const Run result = run(arguments, language);
        QCOMPARE(result.status, status);
        // Standard error is compared whole, so the message must be the only thing on it.
        QCOMPARE(result.err.trimmed(), error);
        QCOMPARE(file(u"config.json"_s), config);
        QCOMPARE(file(u"libraries.json"_s), libraries);
        QVERIFY(!QFileInfo::exists(path(u"Other"_s)));
    }

    // Renames and removals reach the service and the files.
    void renameAndRemove()
    {
        QCOMPARE(run({u"phone"_s, u"rename"_s, u"Ana"_s, u"Test Phone"_s, u"Kitchen"_s}).status, 0);
        QCOMPARE(profileNamed(u"Ana"_s)["phones"_L1][0]["name"_L1].toString(), u"Kitchen"_s);

        const QString benFolder = path(u"Ben"_s);
        const Run added = run({u"profile"_s, u"add"_s, u"Ben"_s, benFolder});
        QCOMPARE(added.status, 0);
        QVERIFY(added.out.contains(u"Ben's profile is set up"_s));
        QVERIFY(file(u"libraries.json"_s).contains(benFolder.toUtf8()));
        QCOMPARE(run({u"profile"_s, u"rename"_s, u"Ben"_s, u"Benny"_s}).status, 0);
        // profile list prints one line per profile: name, folder and port, separated by tabs.
        QCOMPARE(run({u"profile"_s, u"list"_s}).out,
                 u"Ana\t%1\t%2\nBenny\t%3\t%4\n"_s.arg(anaFolder())
                     .arg(profileNamed(u"Ana"_s)["port"_L1].toInt())
                     .arg(benFolder)
                     .arg(profileNamed(u"Benny"_s)["port"_L1].toInt()));
        // Lowercase "benny" still finds Benny; the profile goes but its folder stays.
        const Run removed = run({u"profile"_s, u"remove"_s, u"benny"_s});
        QVERIFY2(removed.status == 0, qPrintable(removed.err));
        QCOMPARE(removed.out, u"Removed Benny's profile. The photos are still in the folder.\n"_s);
        QVERIFY(!file(u"libraries.json"_s).contains(benFolder.toUtf8()));
        QVERIFY(QFileInfo(benFolder).isDir());

        const Run gone = run({u"phone"_s, u"remove"_s, u"Ana"_s, u"Kitchen"_s});
        QVERIFY2(gone.status == 0, qPrintable(gone.err));
        QCOMPARE(gone.out, u"Removed Kitchen\n"_s);
        QCOMPARE(profileNamed(u"Ana"_s)["phones"_L1].toArray().size(), 0);
    }

    // With a Hub running, commands are requests to it: it logs them, and
    // what they change is in its own memory (it answers with it) and then
    // in its files. A peer of another user is refused.
    void commandsGoThroughTheRunningHub()
    {
        QProcess hub;
        // A Hub in m_main with merged output, so its log can be searched.
        hub.setProcessChannelMode(QProcess::MergedChannels);
        start(hub, {u"--login"_s});
        QByteArray log;
        QVERIFY2(waitFor(hub, log, u"[ServerController] started server"_s), log.constData());
        // The log starts with the version the Hub is.
        QVERIFY2(log.startsWith("[Hub] Pelorin Hub " PELORIN_PROJECT_VERSION "\n"), log.constData());

        const QString coraFolder = path(u"Cora"_s);
        QCOMPARE(run({u"profile"_s, u"add"_s, u"Cora"_s, coraFolder}).status, 0);
        // Each command is awaited in the log before the next one.
        QVERIFY(waitFor(hub, log, u"[Hub] command from the terminal: profile add"_s, 10000));
        QVERIFY(run({u"profile"_s, u"list"_s}).out.contains(u"Cora\t"_s));
        QVERIFY(waitFor(hub, log, u"[Hub] command from the terminal: profile list"_s, 10000));
        QCOMPARE(profileNamed(u"Cora"_s)["state"_L1].toString(), u"No phone yet"_s);
        QVERIFY(waitFor(hub, log, u"[Hub] command from the terminal: status"_s, 10000));
        // The new profile's folder path must not show up in the log.
        QVERIFY(!log.contains(coraFolder.toUtf8()));

        // Ctrl-C in the terminal ends the wait in the Hub too.
        QProcess pair;
        start(pair, {u"pair"_s, u"Cora"_s});
        QByteArray seen;
        QVERIFY2(waitFor(pair, seen, waiting), seen.constData());
        ::kill(pid_t(pair.processId()), SIGINT);
        QVERIFY(pair.waitForFinished(10000));
        QCOMPARE(pair.exitCode(), 130);

        // A rename reaches the running service: the library's page carries
        // the new name.
        QCOMPARE(run({u"profile"_s, u"rename"_s, u"Cora"_s, u"Dora"_s}).status, 0);
        // The port is read after the rename, from the profile now called Dora.
        const quint16 doraPort = quint16(profileNamed(u"Dora"_s)["port"_L1].toInt());
        // The key stays in the folder, which the rename does not move; an empty string if it
        // cannot be read.
        const QString doraKey = FolderKeys::readKey(coraFolder).value_or(QString());
        // Retries for up to 20 s until the running service serves the page with the new name.
        QTRY_COMPARE_WITH_TIMEOUT(galleryHeading(doraPort, doraKey), u"Dora"_s, 20000);

        // Only tried when running as root; otherwise it returns without a check.
        refusesAnotherUser(hub, log);

        ::kill(pid_t(hub.processId()), SIGTERM);
        QVERIFY(hub.waitForFinished(20000));
        // After the Hub ends, its files hold the profile it added.
        QVERIFY(file(u"config.json"_s).contains(coraFolder.toUtf8()));
        QVERIFY(file(u"libraries.json"_s).contains(coraFolder.toUtf8()));
    }

    void acceptsOnlyItsOwnUser_data()
    {
        QTest::addColumn<std::optional<uid_t>>("peer");
        QTest::addColumn<uid_t>("own");
        QTest::addColumn<bool>("accepted");
        // Cases cover the same uid, root asking another user's Hub, another user asking a root
        // Hub, and a peer whose uid is unknown.
        QTest::newRow("same user") << std::optional<uid_t>(1000) << uid_t(1000) << true;
        QTest::newRow("root asking a user's Hub") << std::optional<uid_t>(0) << uid_t(1000) << false;
        QTest::newRow("another user") << std::optional<uid_t>(65534) << uid_t(0) << false;
        // An empty optional, a peer whose uid could not be read, is refused.
        QTest::newRow("unknown peer") << std::optional<uid_t>() << uid_t(1000) << false;
    }

    void acceptsOnlyItsOwnUser()
    {
        QFETCH(std::optional<uid_t>, peer);
        QFETCH(uid_t, own);
        QFETCH(bool, accepted);
        QCOMPARE(ActivationChannel::acceptsPeer(peer, own), accepted);
    }

    void unitFileVerifies()
    {
        const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        QProcess verify;
        // systemd-analyze verify checks the test unit file; a non-zero exit fails with its error
        // output.
        verify.start(analyze, {u"verify"_s, PELORIN_TEST_UNIT_FILE ""_L1});
        QVERIFY(verify.waitForFinished(60000));
        QVERIFY2(verify.exitCode() == 0, verify.readAllStandardError().constData());
    }

private:
    // Another user reaches the socket (its folder opened up on purpose) and
    // asks for the status: the Hub hangs up and logs the refusal.
    void refusesAnotherUser(QProcess& hub, QByteArray& log)
    {
        // Without root, setpriv or python3 this only logs a note and returns, so the calling test
        // still passes.
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        // The system's own Python: one under root's home is out of reach for nobody.
        const QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
        if (::getuid() != 0 || setpriv.isEmpty() || python.isEmpty()) {
            qInfo("not root, or no setpriv or python3: another user's request is not tried");
            return;
        }
        const QString socket = path(u"run/pelorin-hub.sock"_s);
        // Read, write and execute for everyone on the home, the run folder and the socket, so the
        // user nobody can reach it.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(m_home->dir.path(), open));
        QVERIFY(QFile::setPermissions(path(u"run"_s), open));
        QVERIFY(QFile::setPermissions(socket, open));
        QProcess other;
        // setpriv drops to nobody with no extra groups; the script sends one status command line
        // and prints any reply, and a dropped connection is swallowed so a hang-up still exits 0.
        other.start(setpriv, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, python, u"-c"_s,
                              u"import socket,sys\n"
                              u"s=socket.socket(socket.AF_UNIX)\n"
                              u"s.connect(sys.argv[1])\n"
                              u"try:\n"
                              u"    s.sendall(b'command {\"args\":[\"status\"]}\\n')\n"
                              u"    sys.stdout.write(s.recv(65536).decode())\n"
                              u"except ConnectionError:\n"
                              u"    pass\n"_s,
                              socket});
        QVERIFY(other.waitForFinished(20000));
        QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
        // No reply at all: the Hub hung up without answering.
        QCOMPARE(other.readAllStandardOutput(), QByteArray());
        QVERIFY2(waitFor(hub, log, u"[Hub] refused a request from another user: uid "_s, 10000), log.constData());
        // Only the run folder goes back to owner-only; the home and the socket stay open.
        QVERIFY(QFile::setPermissions(path(u"run"_s),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
