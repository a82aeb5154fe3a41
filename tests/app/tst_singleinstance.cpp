// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// Runs the real pelorin-hub executable in a temporary home and checks how
// copies share (or refuse to share) the per-user lock.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Each test runs the hub binary as child processes in a temporary home. Cleanup kills any copy
// still running and wipes that home, so every test starts with no config and no lock file.
class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    // The same path is reused by every test. Cleanup empties it and recreates it after each test.
    QTemporaryDir m_home;
    // Holds every process that startHub starts, so cleanup can kill and delete them, including
    // copies left running by a failed check.
    QList<QProcess*> m_hubs;

    // The folder where the tests expect config.json and hub.lock, under the XDG_CONFIG_HOME that
    // startHub sets.
    QString hubFolder() const { return m_home.filePath("config/TessalyHub"); }

    QProcess* startHub(const QStringList& arguments = {})
    {
        // Parented to the test object. The list below still does the killing and deleting, because
        // cleanup runs after every test and the object lives for the whole run.
        auto* hub = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        // Config, runtime and home folders all point inside m_home, so the hub never touches the
        // real user's files or lock.
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Removes an inherited activation token and sets a fixed startup id, so the launch sees
        // the same startup variables whichever session runs the tests.
        env.remove("XDG_ACTIVATION_TOKEN");
        env.insert("DESKTOP_STARTUP_ID", "startup-42");
        hub->setProcessEnvironment(env);
        // start returns before the program runs. Callers wait on its stderr output or on
        // waitForFinished.
        hub->start(PELORIN_HUB_BINARY, arguments);
        m_hubs << hub;
        return hub;
    }

    // Collects stderr into `seen` and polls in 100 ms steps until `line` shows up or the deadline
    // passes. Callers keep `seen` between calls, so a later wait also matches text that arrived
    // during an earlier one.
    static bool waitForLine(QProcess* hub, const QString& line, QByteArray& seen, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        // The check comes before any read, so text already in `seen` returns true at once, even
        // after the deadline.
        while (!seen.contains(line.toUtf8())) {
            if (deadline.hasExpired())
                return false;
            hub->waitForReadyRead(100);
            seen += hub->readAllStandardError();
        }
        return true;
    }

    // True while another process holds the exclusive lock on `path`.
    static bool lockIsHeld(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // A missing lock file counts as not held.
        if (fd < 0)
            return false;
        // The lock counts as held only when flock fails with EWOULDBLOCK. Any other error reads as
        // not held. If the lock is granted, this process holds it until the close below.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd); // lets go of the lock if this process took it
        return held;
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test, because cleanup removes the whole home, run folder included.
        QVERIFY(QDir().mkpath(m_home.filePath("run")));
        // The runtime folder is readable and writable by its owner only.
        QFile::setPermissions(m_home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup()
    {
        // std::as_const keeps the range-for from detaching the list.
        for (QProcess* hub : std::as_const(m_hubs)) {
            if (hub->state() != QProcess::NotRunning) {
                hub->kill();
                hub->waitForFinished();
            }
            delete hub;
        }
        m_hubs.clear();
        // removeRecursively also deletes the folder itself. The mkpath below recreates it, so
        // m_home's path stays usable for the next test.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    void firstRunCreatesFilesAndSecondCopyHandsOver()
    {
        QProcess* first = startHub();
        QByteArray firstLog;
        // On failure, the stderr seen so far is printed as the message.
        QVERIFY2(waitForLine(first, "[Hub] launch shows: setup", firstLog), firstLog.constData());

        QFile config(hubFolder() + "/config.json");
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QJsonObject settings = QJsonDocument::fromJson(config.readAll()).object();
        QCOMPARE(settings.value("port").toInt(), 3000);
        // The token must be exactly 64 lowercase hex characters, with nothing around them.
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(settings.value("apiToken").toString()).hasMatch());
        QCOMPARE(settings.value("storagePath").toString(), m_home.filePath("Pictures/Pelorin"));
        // Neither group nor others may read the config, since it holds the token.
        QCOMPARE(config.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        QFile lock(hubFolder() + "/hub.lock");
        QVERIFY(lock.open(QIODevice::ReadOnly));
        // The lock file holds two lines: the holder's pid, then the path of the binary it runs
        // from.
        QCOMPARE(lock.readAll(), QByteArray::number(first->processId()) + "\n" + PELORIN_HUB_BINARY + "\n");

        QProcess* second = startHub();
        // The second copy must end by itself, with exit code 0, instead of running as a second
        // hub.
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray secondLog = second->readAllStandardError();
        QVERIFY2(secondLog.contains("[Hub] handed over to pid " + QByteArray::number(first->processId())), secondLog);
        // The handover shows up in the first copy's log, which keeps collecting into firstLog.
        QVERIFY(waitForLine(first, "[Hub] opened again, shows: setup", firstLog));
        // The second copy's log must never contain the first one's API token.
        QVERIFY(!secondLog.contains(settings.value("apiToken").toString().toUtf8()));

        ::kill(pid_t(first->processId()), SIGTERM);
        // A plain termination signal, unlike kill() in cleanup, lets the hub shut down by itself
        // and exit with code 0.
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
    }

    // SIGKILL gives the hub no chance to remove hub.lock. The flock is still released when the
    // process dies, so the next copy must take over the stale file.
    void killedCopyLeavesALockTheNextOneTakes()
    {
        QProcess* first = startHub({"--login"});
        QByteArray log;
        QVERIFY2(waitForLine(first, "(opened at login)", log), log.constData());
        first->kill();
        QVERIFY(first->waitForFinished());

        QProcess* next = startHub();
        QByteArray nextLog;
        // Both lines must come from the new copy: it takes the backup server, then decides what to
        // show.
        QVERIFY2(waitForLine(next, "[Hub] this copy runs the backup server", nextLog), nextLog.constData());
        QVERIFY(waitForLine(next, "[Hub] launch shows:", nextLog));
        QCOMPARE(next->state(), QProcess::Running);
    }

    // A command of the command line that acts on its own holds the lock
    // while it runs: a Hub started meanwhile (at login, say) waits for it.
    void aHubStartedUnderACommandRunsOnceItEnds()
    {
        // The folder is made by hand because no hub has run yet in this test.
        QVERIFY(QDir().mkpath(hubFolder()));
        const QString lockPath = hubFolder() + "/hub.lock";
        QProcess command;
        // The flock tool holds the lock while sleep runs. --nonblock fails at once if the lock is
        // taken. --close keeps sleep from inheriting the descriptor, so killing the flock process
        // releases the lock.
        command.start("flock", {"--nonblock", "--close", lockPath, "sleep", "60"});
        QVERIFY(command.waitForStarted());
        // start returns before flock has locked the file, so the check retries until it has.
        QTRY_VERIFY(lockIsHeld(lockPath));
        QFile lock(lockPath);
        // Opening for writing truncates the file but keeps the same file, so the lock held on it
        // stays in place.
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Lock contents like a command's: its pid, a binary path, and a third line "command". The
        // hub's log must name this pid.
        lock.write(QByteArray::number(command.processId()) + "\n/usr/bin/pelorin-hub\ncommand\n");
        lock.close();

        QProcess* hub = startHub({"--login"});
        QByteArray log;
        QVERIFY2(waitForLine(hub, QStringLiteral("[Hub] a command (pid %1) holds the lock").arg(command.processId()), log),
                 log.constData());
        // Half a second later the hub must still be running, waiting for the lock instead of
        // giving up.
        QTest::qWait(500);
        QCOMPARE(hub->state(), QProcess::Running);
        command.kill();
        command.waitForFinished();
        // Killing the command releases the lock, and the waiting hub goes on to a normal start.
        QVERIFY2(waitForLine(hub, "[Hub] this copy runs the backup server", log), log.constData());
        QVERIFY(waitForLine(hub, "[Hub] launch shows:", log));
        // A hub that waited for a command must never show the "already open" alert.
        QVERIFY(!log.contains("already open"));
    }

    // One row's lock text can't be parsed. The other names a pid the row treats as gone, with a
    // binary path. When a path can be read, the alert names its folder.
    void unreadableHolderEndsInTheAlert_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no holder") << QByteArray("garbage")
            << "Another copy is running. Use that one";
        QTest::newRow("holder gone") << QByteArray("2147483646\n/opt/other place/pelorin-hub\n")
            << "Another copy is running from /opt/other place. Use that one";
    }

    void unreadableHolderEndsInTheAlert()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, alert);
        QVERIFY(QDir().mkpath(hubFolder()));
        QFile lock(hubFolder() + "/hub.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();

        // Another process holds the lock but is no Hub.
        QProcess holder;
        // The lock is held by a flock tool process, not by a hub, so the pid in the file doesn't
        // match the holder.
        holder.start("flock", {"--nonblock", lock.fileName(), "sleep", "60"});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY(lockIsHeld(lock.fileName()));

        QProcess* copy = startHub();
        // This waits twice as long as the usual 10 s.
        QVERIFY(copy->waitForFinished(20000));
        QCOMPARE(copy->exitCode(), 0);
        const QByteArray log = copy->readAllStandardError();
        // Output must hold exactly the alert for the row, and the copy must not go on to a launch.
        QVERIFY2(log.contains("[Hub] Pelorin Hub is already open. " + alert.toUtf8()), log.constData());
        QVERIFY(!log.contains("[Hub] launch shows"));
        holder.kill();
        holder.waitForFinished();
    }
};

// Runs the test object under a core application without a GUI.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
