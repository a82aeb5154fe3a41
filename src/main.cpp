#include "AppDelegate.h"
#include "ActivationChannel.h"
#include "ConfigStore.h"
#include "HubLaunchSteps.h"
#include "HubLog.h"
#include "UnixSignals.h"

#include <QApplication>
#include <QFileInfo>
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

} // namespace

int main(int argc, char* argv[])
{
    HubLog::install();
    const bool graphical = hasGraphicalSession();
    if (!graphical)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorin-hub"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pelorin Hub"));
    QApplication::setDesktopFileName(QStringLiteral("pelorin-hub"));
    QApplication::setQuitOnLastWindowClosed(false);

    HubLaunchSteps steps;
    AppDelegate delegate(steps,
        {.lockPath = QFileInfo(ConfigStore::configFileURL()).path() + QStringLiteral("/hub.lock"),
         .socketPath = ActivationChannel::defaultSocketPath(),
         .appPath = QApplication::applicationFilePath(),
         .arguments = QApplication::arguments(),
         .alert = showAlert});
    if (!delegate.willFinishLaunching()) {
        delegate.handOverToRunningCopy();
        return 0;
    }
    if (!graphical)
        qCInfo(hubLog).noquote() << "[Hub] no graphical session: supervising the backup service without windows";

    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);
    delegate.didFinishLaunching();
    return app.exec();
}
