// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "WindowManager.h"

#include "ConfigStore.h"
#include "DesktopTrayHost.h"
#include "HubLog.h"
#include "LibrariesReload.h"
#include "HubTray.h"
#include "HubWindowView.h"
#include "NoTrayNotice.h"
#include "PowerSourceSysfs.h"
#include "ServerController.h"
#include "SetupWizardView.h"
#include "TopWindow.h"
#include "Updates.h"
#include "WindowSizes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

WindowManager::WindowManager(ConfigStore& config, ServerController& server, std::function<void()> quit,
                             QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_server(server)
    , m_quit(quit ? std::move(quit) : std::function<void()>([] { QCoreApplication::quit(); }))
    , m_profiles(config)
    , m_hub(config, m_profiles, server)
    , m_setupCloseGuard(m_hub, [this] { this->quit(); })
    , m_updates(makeSystemUpdates(config))
{
    serveLibrariesOf(m_profiles, m_server, m_config);
    QCoreApplication::instance()->installEventFilter(this);
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    // Qt closes every window before it quits, and a window that refuses
    // stops the quit: the setup guard must not hold the Hub open.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        m_quitting = true;
    return QObject::eventFilter(watched, event);
}

WindowManager::~WindowManager()
{
    // Before the model they read goes, and the host it follows.
    delete m_tray;
    delete m_mainWindow;
    delete m_wizardWindow;
}

WindowManager& WindowManager::shared()
{
    // A child of the application created before the supervisor, so it goes
    // first when the application ends.
    static WindowManager* manager
        = new WindowManager(ConfigStore::shared(), ServerController::shared(), {}, QCoreApplication::instance());
    return *manager;
}

QWidget* WindowManager::mainWindow() const
{
    return m_mainWindow;
}

QWidget* WindowManager::wizardWindow() const
{
    return m_wizardWindow;
}

void WindowManager::quit()
{
    m_quit();
}

void WindowManager::showMain()
{
    if (m_mainWindow) {
        bringForward(m_mainWindow);
        return;
    }
    auto* view = new HubWindowView({.hub = m_hub,
                                    .updates = *m_updates,
                                    .showSetupWizard = [this] { showSetupWizard(); },
                                    .isLaptop = PowerSourceSysfs::read(PowerSourceSysfs::defaultRoot()).hasBattery});
    auto* window = new TopWindow(QStringLiteral("Pelorin Hub"), view);
    window->addBanner(new NoTrayNotice(m_hub, [this] { quit(); }));
    window->setMinimumSize(WindowSizes::mainMinimum);
    window->placeCentred(WindowSizes::main);
    m_mainWindow = window;
    // The main window opens with fresh rows.
    m_hub.startTicking();
    m_hub.forceRefresh();
    bringForward(window);
}

void WindowManager::showSetupWizard()
{
    if (m_wizardWindow) {
        bringForward(m_wizardWindow);
        return;
    }
    // The finish action: close the wizard, keep the rows fresh, show the
    // main window.
    auto finish = [self = QPointer<WindowManager>(this)] {
        if (!self)
            return;
        if (self->m_wizardWindow)
            self->m_wizardWindow->closeUnguarded();
        self->m_hub.startTicking();
        self->showMain();
    };
    auto* wizard = new SetupWizardView({.hub = m_hub,
                                        .isLaptop = PowerSourceSysfs::read(PowerSourceSysfs::defaultRoot()).hasBattery,
                                        .appActive = QGuiApplication::applicationState() == Qt::ApplicationActive,
                                        .onFinish = finish});
    auto* window = new TopWindow(QStringLiteral("Pelorin Hub Setup"), wizard);
    window->setMinimumSize(WindowSizes::wizardMinimum);
    const QScreen* screen = QGuiApplication::primaryScreen();
    window->placeCentred(
        WindowSizes::wizard(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    window->setCloseGuard(
        [this](TopWindow* closing) { return m_quitting || m_setupCloseGuard.windowShouldClose(closing); });
    m_wizardWindow = window;
    bringForward(window);
}

bool WindowManager::showTray(std::unique_ptr<TrayHost> host)
{
    if (!m_tray) {
        m_trayHost = host ? std::move(host) : std::make_unique<DesktopTrayHost>();
        m_tray = new HubTray(m_hub, *m_updates,
                             {.showMain = [this] { showMain(); },
                              .quit = [this] { quit(); }},
                             *m_trayHost, this);
        // Also without a tray host: the icon shows when one comes.
        m_tray->show();
    }
    if (m_trayHost->answered())
        tellTrayMissing();
    else
        connect(m_trayHost.get(), &TrayHost::changed, this, &WindowManager::tellTrayMissing, Qt::SingleShotConnection);
    return !m_hub.trayMissing();
}

void WindowManager::tellTrayMissing()
{
    if (m_hub.trayMissing())
        qCInfo(hubLog).noquote() << "[Hub] this desktop shows no tray icon: the main window tells how to quit";
}

void WindowManager::bringForward(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowManager::setActivationToken(const QString& token)
{
    // Qt's Wayland client hands this token to the compositor with the next
    // activation request.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
