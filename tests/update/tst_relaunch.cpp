// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// A running Hub whose program file is replaced on disk, the way a package
// upgrade renames a new file over the old one, relaunches itself on the new
// program once no phone is backing up: a copy of the real binary runs in a
// temporary home with its own backup service, a phone's run is held open,
// and the Hub waits for the run to end before it quits and starts the new
// program, which starts the service again.

#include "support/BackupService.h"
#include "support/ServiceRuns.h"

#include "FolderKeys.h"
#include "HubRelaunch.h"
#include "Health.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int longWaitMs = 60'000;

// Reads the log file into `seen` until `text` is there `times` times.
bool waitFor(const QString& logFile, QByteArray& seen, const QByteArray& text, qsizetype times = 1)
{
    return QTest::qWaitFor([&] {
        QFile file(logFile);
        seen = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return seen.count(text) >= times;
    }, longWaitMs);
}

bool processIsRunning(qint64 pid)
{
    // A zombie has ended; only a live process counts.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text[end + 2] != 'Z';
}

// The live processes whose parent is `parent`, read from /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(end + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

// The service's pid from the Hub's "started server (pid N)" line.
qint64 servicePid(const QByteArray& log)
{
    const QByteArray marker = "[ServerController] started server (pid ";
    const qsizetype at = log.indexOf(marker);
    if (at < 0)
        return 0;
    const qsizetype from = at + marker.size();
    return log.mid(from, log.indexOf(')', from) - from).toLongLong();
}

} // namespace

class TestRelaunch : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    quint16 m_port = 0;

    QString path(const QString& relative) const { return m_home.filePath(relative); }
    QString program() const { return path(u"bin/pelorin-hub"_s); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"run"_s));
        env.insert(u"LANGUAGE"_s, u"en"_s);
        env.remove(u"LC_ALL"_s);
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            env.remove(name);
        // The service ends a run whose phone went quiet for 4 s, and the
        // relaunch asks again every 300 ms while a phone backs up.
        env.insert(u"PELORIN_RUN_IDLE_MS"_s, u"4000"_s);
        env.insert(u"PELORIN_GATE_PAUSE_MS"_s, u"300"_s);
        return env;
    }

    int run(const QStringList& arguments, QByteArray* out = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program(), arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(longWaitMs))
            return -1;
        if (out)
            *out = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The pid the instance lock names, or 0.
    qint64 lockHolder() const
    {
        QFile lock(path(u"config/TessalyHub/hub.lock"_s));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    bool serviceIsHealthy() const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1/health"_s.arg(m_port)));
        request.setTransferTimeout(4000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return Health::decode(reply->readAll(),
                              reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()).has_value();
    }

    // Renames a fresh copy of the built program over the one that runs.
    static bool replaceProgram(const QString& target)
    {
        const QString fresh = target + u".new"_s;
        QFile::remove(fresh);
        if (!QFile::copy(PELORIN_HUB_BINARY ""_L1, fresh))
            return false;
        QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = missingForService(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(m_home.isValid());
        QVERIFY(QDir().mkpath(path(u"bin"_s)));
        QVERIFY(QFile::copy(PELORIN_HUB_BINARY ""_L1, program()));
        QVERIFY(QDir().mkpath(path(u"run"_s)));
        QFile::setPermissions(path(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(path(u"config/TessalyHub"_s)));
        m_port = freePort();
        QFile config(path(u"config/TessalyHub/config.json"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        config.write(QJsonDocument(QJsonObject{{u"port"_s, m_port}, {u"setupCompleted"_s, true}}).toJson());
        config.close();
        QCOMPARE(run({u"profile"_s, u"add"_s, u"Ana"_s, path(u"Ana"_s)}), 0);
    }

    // A copy that a failed check left running (the relaunched one, which no
    // QProcess of this test owns, names itself in the lock file) ends here.
    void cleanup()
    {
        if (const qint64 holder = lockHolder(); holder > 0 && processIsRunning(holder))
            ::kill(pid_t(holder), SIGTERM);
    }

    // Under its own user unit the Hub leaves the new start to the unit, which
    // would end a detached copy along with the old one.
    void knowsItsOwnUserUnit_data()
    {
        QTest::addColumn<QByteArray>("cgroups");
        QTest::addColumn<bool>("inUnit");
        QTest::newRow("unified, the unit")
            << QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/pelorin-hub.service\n") << true;
        QTest::newRow("hybrid, the unit")
            << QByteArray("1:name=systemd:/user.slice/user-1000.slice/user@1000.service/pelorin-hub.service\n"
                          "0::/user.slice/user-1000.slice/user@1000.service/pelorin-hub.service\n")
            << true;
        QTest::newRow("a desktop app scope")
            << QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                          "app-gnome-pelorin\\x2dhub-4242.scope\n")
            << false;
        QTest::newRow("another unit with the name inside")
            << QByteArray("0::/user.slice/user-1000.slice/user@1000.service/app.slice/my-pelorin-hub.service\n")
            << false;
        QTest::newRow("no systemd") << QByteArray("0::/\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void knowsItsOwnUserUnit()
    {
        QFETCH(QByteArray, cgroups);
        QFETCH(bool, inUnit);
        QCOMPARE(HubRelaunch::inOwnUnit(cgroups), inUnit);
    }

    void relaunchesOnTheNewProgramOnceNoPhoneIsBackingUp()
    {
        // The old and the new Hub write to one log file: the new one
        // inherits it.
        const QString logFile = path(u"hub.log"_s);
        QProcess hub;
        hub.setProcessChannelMode(QProcess::MergedChannels);
        hub.setStandardOutputFile(logFile, QIODevice::Append);
        hub.setProcessEnvironment(environment());
        hub.start(program(), {u"--login"_s});
        const auto endHub = qScopeGuard([&hub] {
            if (hub.state() != QProcess::NotRunning) {
                hub.terminate();
                hub.waitForFinished(longWaitMs);
            }
        });
        QByteArray log;
        QVERIFY2(waitFor(logFile, log, "[ServerController] started server"), log.constData());
        const qint64 firstService = servicePid(log);
        QVERIFY(firstService > 0);
        QTRY_VERIFY_WITH_TIMEOUT(serviceIsHealthy(), longWaitMs);

        // A phone pairs with Ana's library and leaves its run open.
        QByteArray status;
        QCOMPARE(run({u"status"_s, u"--json"_s}, &status), 0);
        const int libraryPort =
            QJsonDocument::fromJson(status)["profiles"_L1][0]["port"_L1].toInt();
        const std::optional<QString> key = FolderKeys::readKey(path(u"Ana"_s));
        QVERIFY(libraryPort > 0 && key);
        QVERIFY(BackupService::runPhone(quint16(libraryPort), *key,
                                        {u"--count"_s, u"1"_s, u"--no-finish"_s}));

        // Replaced while the run is open: the Hub waits and keeps running.
        QVERIFY(replaceProgram(program()));
        QVERIFY2(waitFor(logFile, log, "[Hub] the program file was replaced"), log.constData());
        const QByteArray held = "[Hub] relaunch held back: a phone is backing up";
        QVERIFY2(waitFor(logFile, log, held), log.constData());
        QVERIFY2(waitFor(logFile, log, held, 2), log.constData());
        QVERIFY(!log.contains("[Hub] relaunching"));
        QCOMPARE(hub.state(), QProcess::Running);

        // The service ends the quiet run: the Hub quits and the new program
        // takes its place with the service.
        QVERIFY2(waitFor(logFile, log, "[Hub] relaunching on the new program"), log.constData());
        // It may have ended already while the log was read (waitForFinished() is false then).
        QVERIFY(hub.state() == QProcess::NotRunning || hub.waitForFinished(longWaitMs));
        QCOMPARE(hub.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hub.exitCode(), 0);
        QVERIFY2(waitFor(logFile, log, "[Hub] started the new program"), log.constData());
        QVERIFY(!processIsRunning(firstService));

        qint64 relaunched = 0;
        QTRY_VERIFY_WITH_TIMEOUT((relaunched = lockHolder()) != 0 && relaunched != hub.processId()
                                     && processIsRunning(relaunched),
                                 longWaitMs);
        const auto endRelaunched = qScopeGuard([relaunched] {
            ::kill(pid_t(relaunched), SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(!processIsRunning(relaunched), longWaitMs);
        });
        // The service started again once, by the new program, and answers.
        QVERIFY2(waitFor(logFile, log, "[ServerController] started server", 2), log.constData());
        QVERIFY(servicePid(log.mid(log.lastIndexOf("[ServerController] started server"))) != firstService);
        QTRY_VERIFY_WITH_TIMEOUT(serviceIsHealthy(), longWaitMs);
        QCOMPARE(log.count("[ServerController] started server"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(relaunched).size(), 1, longWaitMs);
        QVERIFY(processIsRunning(relaunched));
    }
};

QTEST_GUILESS_MAIN(TestRelaunch)
#include "tst_relaunch.moc"
