// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AppDelegate.h"
#include "LaunchSteps.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Records every launch step it is asked for, in order.
class RecordingSteps final : public LaunchSteps {
public:
    // The first four fields script what the query steps answer; calls logs only the action steps,
    // never the queries.
    bool setup = false;
    bool noProfiles = false;
    bool wizardOpen = false;
    std::optional<QString> librariesError;
    QStringList calls;

    void showTrayIcon() override { calls << "showTrayIcon"; }
    bool setupCompleted() override { return setup; }
    std::optional<QString> writeLibraries() override { calls << "writeLibraries"; return librariesError; }
    void startService() override { calls << "startService"; }
    void startTicking() override { calls << "startTicking"; }
    // True only when setup is done too, so a run that is not set up never needs a first profile,
    // even with noProfiles set.
    bool needsFirstProfile() override { return setup && noProfiles; }
    void markFirstProfileShown() override { calls << "firstProfileShown"; }
    void showMain() override { calls << "showMain"; }
    void showSetupWizard() override { calls << "showSetupWizard"; }
    bool wizardIsOpen() override { return wizardOpen; }
    void bringWizardForward() override { calls << "bringWizardForward"; }
    void startUpdates() override { calls << "startUpdates"; }
    void shutdownService() override { calls << "shutdownService"; }
    void useActivationToken(const QString& token) override { calls << "token:" + token; }
};

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The lock lives in this test's temporary folder; appPath is the path the launch log line
    // checked in launchSequence names.
    AppDelegate::Options options(const QStringList& arguments)
    {
        return {.lockPath = m_dir.filePath("hub.lock"),
                .socketPath = QString(),
                .appPath = "/opt/pelorin/pelorin-hub",
                .arguments = arguments,
                .alert = {}};
    }

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<bool>("setupCompleted");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("needsFirstProfile");
        QTest::addColumn<QString>("window");
        // Without setup the wizard always shows; set up, only a login launch with profiles shows
        // no window, and a missing profile brings the main window even at login.
        QTest::newRow("not set up, by hand") << false << false << false << "setup";
        QTest::newRow("not set up, at login") << false << true << false << "setup";
        QTest::newRow("set up, by hand") << true << false << false << "main";
        QTest::newRow("set up, by hand, no profile") << true << false << true << "main";
        QTest::newRow("set up, at login, no profile") << true << true << true << "main";
        QTest::newRow("set up, at login") << true << true << false << "none";
    }

    void decision()
    {
        QFETCH(bool, setupCompleted);
        QFETCH(bool, login);
        QFETCH(bool, needsFirstProfile);
        QFETCH(QString, window);
        QCOMPARE(launchWindowName(decideLaunchWindow(setupCompleted, login, needsFirstProfile)), window);
    }

    void loginLaunchIsTheArgument()
    {
        QVERIFY(AppDelegate::isLoginLaunch({"pelorin-hub", "--login"}));
        QVERIFY(!AppDelegate::isLoginLaunch({"pelorin-hub"}));
        // The first element is the program name, so a lone --login does not make a login launch.
        QVERIFY(!AppDelegate::isLoginLaunch({"--login"}));
    }

    void launchSequence_data()
    {
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("noProfiles");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logLine");
        // All three rows launch at login; the service and ticking start only once setup is done,
        // and startUpdates comes last in every sequence.
        QTest::newRow("first run") << false << true << true
                                   << QStringList{"showTrayIcon", "writeLibraries", "showSetupWizard", "startUpdates"}
                                   << "[Hub] launch shows: setup";
        QTest::newRow("login with profiles")
            << true << false << true
            << QStringList{"showTrayIcon", "writeLibraries", "startService", "startTicking", "startUpdates"}
            << "[Hub] launch shows: none";
        // The first profile is marked as shown before the main window opens.
        QTest::newRow("login without profiles")
            << true << true << true
            << QStringList{"showTrayIcon", "writeLibraries", "startService", "startTicking", "firstProfileShown", "showMain", "startUpdates"}
            << "[Hub] launch shows: main";
    }

    void launchSequence()
    {
        QFETCH(bool, setup);
        QFETCH(bool, noProfiles);
        QFETCH(bool, login);
        QFETCH(QStringList, calls);
        QFETCH(QString, logLine);
        RecordingSteps steps;
        steps.setup = setup;
        steps.noProfiles = noProfiles;
        AppDelegate delegate(steps, options(login ? QStringList{"hub", "--login"} : QStringList{"hub"}));
        // willFinishLaunching logs which copy runs the server and how it was opened; the pattern
        // accepts both ways of opening.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Hub\\] this copy runs the backup server: /opt/pelorin/pelorin-hub \\(opened (at login|by hand)\\)$"));
        QVERIFY(delegate.willFinishLaunching());
        // The expected line is registered before didFinishLaunching emits it; QTest fails the test
        // if an ignored message never arrives.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(logLine));
        delegate.didFinishLaunching();
        QCOMPARE(steps.calls, calls);
    }

    void librariesFailureIsLoggedAndServiceStillStarts()
    {
        RecordingSteps steps;
        steps.setup = true;
        // A failing library write is only logged as a warning; the launch still goes on to start
        // the service.
        steps.librariesError = "disk full";
        AppDelegate delegate(steps, options({"hub"}));
        QVERIFY(delegate.willFinishLaunching());
        QTest::ignoreMessage(QtWarningMsg, "[Hub] couldn't write libraries.json: disk full");
        delegate.didFinishLaunching();
        QVERIFY(steps.calls.contains("startService"));
    }

    void reopen_data()
    {
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("wizardOpen");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("set up") << true << false << "showMain" << "[Hub] opened again, shows: main";
        QTest::newRow("not set up") << false << false << "showSetupWizard" << "[Hub] opened again, shows: setup";
        // An open wizard is raised rather than replaced, even though setup is now complete and the
        // log reports main.
        QTest::newRow("wizard open, setup finished meanwhile")
            << true << true << "bringWizardForward" << "[Hub] opened again, shows: main";
    }

    void reopen()
    {
        QFETCH(bool, setup);
        QFETCH(bool, wizardOpen);
        QFETCH(QString, call);
        QFETCH(QString, logLine);
        RecordingSteps steps;
        steps.setup = setup;
        steps.wizardOpen = wizardOpen;
        AppDelegate delegate(steps, options({"hub"}));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(logLine));
        // reopen runs with no launch before it, and the activation token is handed over before the
        // window step.
        delegate.reopen("token-1");
        QCOMPARE(steps.calls, (QStringList{"token:token-1", call}));
    }

    void quitShutsTheServiceDown()
    {
        RecordingSteps steps;
        AppDelegate delegate(steps, options({"hub"}));
        // With default steps, quitting asks for nothing but shutdownService.
        delegate.willTerminate();
        QCOMPARE(steps.calls, QStringList{"shutdownService"});
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
