// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The supervisor with the real backup service, Server/server.js, as the Hub
// runs it. Run with the argument --as-hub, this program is instead a minimal
// Hub: it starts the shared supervisor on the configuration of
// $XDG_CONFIG_HOME and prints "service <pid>" once the service answers.

#include "ConfigStore.h"
#include "HubJson.h"
#include "HubPaths.h"
#include "ServerController.h"
#include "ServiceTestSupport.h"
#include "support/ServiceRuns.h"

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace ServiceTestSupport;

namespace {

// Builds the shared controller and prints "service <pid>" on stdout each time its state becomes
// running. The output is flushed so a parent reading the pipe sees the line at once. The signal is
// connected before start so the first running state cannot be missed.
int runAsHub(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ServerController& controller = ServerController::shared();
    QObject::connect(&controller, &ServerController::stateChanged, [&controller](const ServerState& state) {
        if (state == ServerState::running()) {
            std::printf("service %lld\n", controller.processId());
            std::fflush(stdout);
        }
    });
    controller.start();
    return app.exec();
}

} // namespace

class TestServerControllerService : public QObject {
    Q_OBJECT

private:
    // The shared supervisor's configuration: a folder of its own, a free port.
    std::unique_ptr<ConfigStore> configuration()
    {
        // Config and storage live inside the test's own temporary folder. freePort supplies the
        // port, so each run binds a port of its own.
        auto config = std::make_unique<ConfigStore>(m_dir->filePath(QStringLiteral("hub/config.json")),
                                                    m_dir->filePath(QStringLiteral("storage")),
                                                    [] { return QStringLiteral("127.0.0.1"); });
        config->setPort(freePort());
        return config;
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    // Runs before every test and skips it when the service's requirements are missing. Each test
    // also gets a fresh temporary folder, and replacing the old one deletes it.
    void init()
    {
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs the real backup service: ") + missing));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void runsAndComesBackAfterSigkill()
    {
        const auto config = configuration();
        // Collects the supervisor's exit messages, so the restart announcement can be compared as
        // one exact line.
        LogCapture log(QStringLiteral("[ServerController] server exited"));
        ServerController controller(*config, {}, Timing{}, false);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 15000);
        QVERIFY(!controller.storageFull());
        const qint64 first = controller.processId();

        // SIGKILL cannot be caught, so the service dies without its own shutdown. With default
        // Timing the log must report exit 9, restart 1 of 5 after 2.0 s, while the state goes back
        // to starting.
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.lines(),
                                  QStringList{QStringLiteral("[ServerController] server exited (9); restart 1/5 in 2.0s")},
                                  5000);
        QCOMPARE(controller.state(), ServerState::starting());
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 15000);
        // A different pid shows a new process was started, and restartAttempts stays at 1 once it
        // runs again.
        QVERIFY(controller.processId() != first);
        QCOMPARE(controller.restartAttempts(), 1);
        controller.shutdown();
    }

    void shutdownLeavesNothing()
    {
        const auto config = configuration();
        ServerController controller(*config, {}, Timing{}, false);
        controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), ServerState::running(), 15000);
        const qint64 pid = controller.processId();
        // The service's process group has members while it runs. After shutdownAndWait both the
        // process and its group must be gone, so no child outlives the shutdown.
        QVERIFY(!groupMembers(pid).isEmpty());

        controller.shutdownAndWait();
        QCOMPARE(controller.state(), ServerState::stopped());
        QVERIFY(!isAlive(pid));
        QCOMPARE(groupMembers(pid), QList<qint64>());
    }

    // A Hub that dies without quitting takes its service along.
    void hubKilledTakesServiceAlong()
    {
        // The child Hub reads its configuration through XDG_CONFIG_HOME, so the file is saved
        // under that folder first. The inner scope ends the ConfigStore, leaving only the saved
        // file.
        const QString home = m_dir->filePath(QStringLiteral("config"));
        {
            // What ConfigStore::shared() reads in the Hub's own folder.
            const auto config = std::make_unique<ConfigStore>(home + QStringLiteral("/TessalyHub/config.json"),
                                                              m_dir->filePath(QStringLiteral("storage")),
                                                              [] { return QStringLiteral("127.0.0.1"); });
            config->setPort(freePort());
            QVERIFY(config->save());
        }
        QProcess hub;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        hub.setProcessEnvironment(env);
        hub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hub.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--as-hub")});
        QVERIFY(hub.waitForStarted());
        // Waits up to 20 s for the child's first line, the one it prints once its service is
        // running.
        QVERIFY(QTest::qWaitFor([&] { return hub.canReadLine(); }, 20000));
        const QByteArray line = hub.readLine().trimmed();
        QVERIFY2(line.startsWith("service "), line.constData());
        const qint64 service = line.mid(8).toLongLong();
        QVERIFY(isAlive(service));

        // QProcess::kill sends SIGKILL, so the Hub cannot stop its service itself. The service
        // must still end within 10 s and leave no group members.
        hub.kill();
        QVERIFY(hub.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(service), 10000);
        QCOMPARE(groupMembers(service), QList<qint64>());
    }
};

// The --as-hub check comes before any QCoreApplication exists, since runAsHub creates its own
// application and event loop.
int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--as-hub") == 0)
        return runAsHub(argc, argv);
    QCoreApplication app(argc, argv);
    TestServerControllerService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servercontroller_service.moc"
