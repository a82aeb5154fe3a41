// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PackageUpdates.h"

#include "BusyGate.h"
#include "ConfigStore.h"
#include "HubLog.h"
#include "HubPackage.h"
#include "Loc.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>
#include <QVariantMap>

namespace {

// Each helper awaits one HubPackage call and hands the result to `done` only while the
// PackageUpdates behind the QPointer still exists, so a late reply never reaches a destroyed
// object.
QCoro::Task<> askForOwnPackage(QPointer<PackageUpdates> self, QDBusConnection bus, QString program,
                               std::function<void(HubPackage::Found)> done)
{
    const HubPackage::Found found = co_await HubPackage::installed(bus, program);
    if (self)
        done(found);
}

QCoro::Task<> askForNewer(QPointer<PackageUpdates> self, QDBusConnection bus, QString installed, bool interactive,
                          std::function<void(HubPackage::Found)> done)
{
    const HubPackage::Found found = co_await HubPackage::newer(bus, installed, interactive);
    if (self)
        done(found);
}

QCoro::Task<> installPackage(QPointer<PackageUpdates> self, QDBusConnection bus, QString id,
                             std::function<void(std::optional<QString>)> done)
{
    const std::optional<QString> error = co_await HubPackage::install(bus, id);
    if (self)
        done(error);
}

} // namespace

// The gate is parented to this object and takes its pause from the Setup; m_schedule is
// single-shot and rearmed by hand in its own timeout.
PackageUpdates::PackageUpdates(ConfigStore& config, Setup setup, QObject* parent)
    : Updates(parent)
    , m_config(config)
    , m_setup(std::move(setup))
    , m_gate(new BusyGate(config, m_setup.gatePause, this))
{
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // Rearming before anything else keeps the rhythm even when this tick skips the check: the
        // first tick comes after firstCheck (2 minutes by default), each later one checkEvery (24
        // hours) after the last.
        m_schedule.start(m_setup.checkEvery);
        if (m_autoCheck && m_canCheck && !busy())
            check(Asker::schedule);
    });
    // When the gate holds an install back, the shown phase drops from installing to waiting and
    // keeps the found version; any other phase is left alone.
    connect(m_gate, &BusyGate::heldBack, this, [this] {
        if (m_progress.phase == Phase::installing)
            setProgress({Phase::waiting, m_progress.version, {}});
    });
}

PackageUpdates::~PackageUpdates() = default;

void PackageUpdates::start()
{
    if (m_started)
        return;
    m_started = true;
    readSwitches();
    // Checks stay off until the own package is found, so an early timer tick may still see
    // m_canCheck false and skip.
    findOwnPackage();
    m_schedule.start(m_setup.firstCheck);
}

void PackageUpdates::findOwnPackage()
{
    askForOwnPackage(this, m_setup.system, m_setup.program, [this](const HubPackage::Found& found) {
        // A package manager that does not answer, or a program in no installed package, leaves
        // m_canCheck false for the whole run; nothing retries.
        if (!found.ok()) {
            qCInfo(hubLog).noquote() << "[Updates] the package manager does not answer:" << found.error().text;
            return;
        }
        if (!found.value()) {
            qCInfo(hubLog).noquote() << "[Updates] no installed package holds" << m_setup.program
                                     << "(updates come from where it was built)";
            return;
        }
        m_installed = *found.value();
        qCInfo(hubLog).noquote() << "[Updates] installed as" << m_installed;
        m_canCheck = true;
        Q_EMIT canCheckChanged();
    });
}

void PackageUpdates::setAutoCheck(bool on)
{
    // The member is set, stored and saved, then readSwitches reads both switches back from the
    // store and emits switchesChanged.
    m_autoCheck = on;
    m_config.setAutoCheckUpdates(on);
    m_config.save();
    readSwitches();
}

void PackageUpdates::setAutoInstall(bool on)
{
    m_autoInstall = on;
    m_config.setAutoInstallUpdates(on);
    m_config.save();
    readSwitches();
}

void PackageUpdates::readSwitches()
{
    m_autoCheck = m_config.autoCheckUpdates();
    m_autoInstall = m_config.autoInstallUpdates();
    Q_EMIT switchesChanged();
}

bool PackageUpdates::busy() const
{
    // waiting counts as busy, so neither the timer nor checkNow starts a check while an install is
    // held back; available and both failure phases are not busy.
    switch (m_progress.phase) {
    case Phase::checking:
    case Phase::waiting:
    case Phase::installing: return true;
    default: return false;
    }
}

void PackageUpdates::checkNow()
{
    if (m_canCheck && !busy())
        check(Asker::user);
}

void PackageUpdates::check(Asker asker)
{
    // A new check clears the version and error of the previous result until it answers.
    setProgress({Phase::checking, {}, {}});
    // Only a check the user started may make the system ask the user for authorization; the daily
    // one passes false.
    askForNewer(this, m_setup.system, m_installed, asker == Asker::user,
                [this, asker](const HubPackage::Found& found) {
                    if (!found.ok()) {
                        qCWarning(hubLog).noquote() << "[Updates] the check failed:" << found.error().text;
                        setProgress({Phase::checkFailed, {}, found.error().text});
                        return;
                    }
                    if (!found.value()) {
                        setProgress({Phase::upToDate, {}, {}});
                        return;
                    }
                    m_newer = *found.value();
                    const QString version = HubPackage::version(m_newer);
                    qCInfo(hubLog).noquote() << "[Updates] version" << version << "is available";
                    setProgress({Phase::available, version, {}});
                    // A user's check only shows its result; the daily one notifies the desktop
                    // and, with autoInstall on, goes straight on to install.
                    if (asker == Asker::schedule) {
                        announce(version);
                        if (m_autoInstall)
                            install();
                    }
                });
}

void PackageUpdates::install()
{
    // Requires `available`: a second call while waiting or installing returns at once.
    if (m_progress.phase != Phase::available)
        return;
    setProgress({Phase::installing, m_progress.version, {}});
    // The gate calls installNow once no phone is backing up, which may be at once; meanwhile
    // heldBack may turn the phase into waiting.
    m_gate->whenNoPhoneIsBackingUp([this] { installNow(); });
}

void PackageUpdates::installNow()
{
    // Back to installing after a wait; if the phase is still installing with the same version,
    // setProgress emits nothing.
    setProgress({Phase::installing, m_progress.version, {}});
    installPackage(this, m_setup.system, m_newer, [this](const std::optional<QString>& error) {
        if (error) {
            qCWarning(hubLog).noquote() << "[Updates] the install failed:" << *error;
            setProgress({Phase::installFailed, m_progress.version, *error});
            return;
        }
        qCInfo(hubLog).noquote() << "[Updates] installed" << m_newer;
        // The new package becomes the base of the next check, and m_newer is emptied so its id is
        // not installed again.
        m_installed = m_newer;
        m_newer.clear();
        setProgress({Phase::upToDate, {}, {}});
    });
}

void PackageUpdates::setProgress(Progress progress)
{
    if (progress == m_progress)
        return;
    m_progress = std::move(progress);
    Q_EMIT progressChanged();
}

void PackageUpdates::announce(const QString& version)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("pelorin-hub")}};
    // The arguments follow the desktop notifications Notify call: application name, 0 to open a
    // new notification rather than replace one, icon, summary, body, no actions, hints, and -1 for
    // the server's default timeout; the body tells whether the install starts on its own.
    notify.setArguments({QStringLiteral("Pelorin Hub"), 0u, QStringLiteral("pelorin-hub"),
                         Loc::tf(QStringLiteral("Version {0} is available"), version),
                         Loc::t(m_autoInstall ? QStringLiteral("Installing update…")
                                              : QStringLiteral("Check for Updates…")),
                         QStringList(), hints, -1});
    // Nothing waits for the reply: a desktop without notifications just
    // leaves the news to the menu.
    m_setup.session.asyncCall(notify);
}
