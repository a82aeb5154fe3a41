// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "AppDelegate.h"
#include "ActivationChannel.h"
#include "CommandMain.h"
#include "CommandServer.h"
#include "ConfigStore.h"
#include "HubLaunchSteps.h"
#include "HubLog.h"
#include "HubRelaunch.h"
#include "HubVersion.h"
#include "LaunchAtLogin.h"
#include "ServerController.h"
#include "UnixSignals.h"
#include "WindowManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>

namespace {

bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void showAlert(const QString& message, const QString& informative)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        qCWarning(hubLog).noquote() << "[Hub] " + message + ". " + informative;
        return;
    }
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton);
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

// How long a relaunch waits between asking whether a phone is still backing
// up; PELORIN_GATE_PAUSE_MS shortens it for the tests that run the program.
std::chrono::milliseconds relaunchPause()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PELORIN_GATE_PAUSE_MS", &ok);
    return ok && ms >= 100 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(std::chrono::seconds(30));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && CommandMain::wanted(QString::fromLocal8Bit(argv[1])))
        return CommandMain::run(argc, argv);
    HubLog::install();
    qCInfo(hubLog).noquote() << "[Hub] Pelorin Hub " + HubVersion::text();
    const bool graphical = hasGraphicalSession();
    if (!graphical)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorin-hub"));
    QApplication::setApplicationVersion(HubVersion::text());
    QApplication::setApplicationDisplayName(QStringLiteral("Pelorin Hub"));
    QApplication::setDesktopFileName(QStringLiteral("pelorin-hub"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programPath = QApplication::applicationFilePath();
    HubLaunchSteps steps;
    AppDelegate delegate(steps,
        {.lockPath = QFileInfo(ConfigStore::configFileURL()).path() + QStringLiteral("/hub.lock"),
         .socketPath = ActivationChannel::defaultSocketPath(),
         .appPath = programPath,
         .arguments = QApplication::arguments(),
         .alert = showAlert});
    if (!delegate.willFinishLaunching()) {
        delegate.handOverToRunningCopy();
        return 0;
    }
    if (!graphical)
        qCInfo(hubLog).noquote() << "[Hub] no graphical session: supervising the backup service without windows";

    // A moved or reinstalled program takes its autostart entry along.
    LaunchAtLogin::followProgram(ConfigStore::shared().launchAtLogin(), programPath);
    // A newer program installed over this one takes over once no phone is
    // backing up.
    HubRelaunch relaunch(ConfigStore::shared(), programPath, relaunchPause());

    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);
    delegate.didFinishLaunching();
    // Commands from the terminal act on the Hub's own stores: one writer.
    CommandServer commands({ConfigStore::shared(), WindowManager::shared().profiles(), ServerController::shared(),
                            WindowManager::shared().hub()});
    if (ActivationChannel* channel = delegate.channel())
        QObject::connect(channel, &ActivationChannel::commandRequested, &commands, &CommandServer::serve);
    const int status = app.exec();
    if (relaunch.requested()) {
        // The service has stopped at the quit; the new copy must find the
        // lock free, or it would hand over to this ending one.
        delegate.releaseInstance();
        return relaunch.startNewCopy(status);
    }
    return status;
}
