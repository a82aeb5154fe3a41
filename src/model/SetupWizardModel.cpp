// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SetupWizardModel.h"

#include "Firewall.h"
#include "FolderKeys.h"
#include "FolderPaths.h"
#include "HubModel.h"
#include "LocalNetwork.h"
#include "Loc.h"
#include "PairWaitModel.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

namespace {

// Nothing when the hub has no profiles; otherwise the wizard resumes with the first one.
std::optional<Profile> firstProfile(const HubModel& hub)
{
    const QList<Profile> people = hub.people();
    return people.isEmpty() ? std::nullopt : std::optional<Profile>(people.constFirst());
}

// Only readings the caller left empty get defaults. The firewall default asks the hub for its port
// at each call and holds the hub by reference.
SetupReadings withDefaults(SetupReadings readings, const HubModel& hub)
{
    if (!readings.firewall)
        readings.firewall = [&hub] { return Firewall::read(hub.port()); };
    if (!readings.localNetwork)
        readings.localNetwork = [] { return LocalNetwork::read(std::chrono::seconds(2)); };
    return readings;
}

} // namespace

SetupWizardModel::SetupWizardModel(HubModel& hub, FolderChoiceModel::Services folderServices, bool isLaptop,
                                   bool appActive, SetupReadings readings, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_readings(withDefaults(std::move(readings), hub))
    , m_isLaptop(isLaptop)
    , m_name(firstProfile(hub) ? firstProfile(hub)->name : QString())
    , m_profile(firstProfile(hub))
    , m_folder(hub.folderChoice(m_name, m_profile ? std::optional<QString>(m_profile->folder) : std::nullopt,
                                m_profile ? std::optional<QString>(m_profile->id) : std::nullopt,
                                std::move(folderServices)))
    , m_appInFront(appActive)
{
    // Changes to the folder choice, the service state, launch at login and keep awake all reach
    // views as one `changed`.
    connect(m_folder.get(), &FolderChoiceModel::changed, this, &SetupWizardModel::changed);
    connect(&m_hub, &HubModel::serviceStateChanged, this, &SetupWizardModel::changed);
    connect(&m_hub, &HubModel::launchAtLoginChanged, this, &SetupWizardModel::changed);
    connect(&m_hub, &HubModel::keepAwakeChanged, this, &SetupWizardModel::changed);
    m_watchTimer.setSingleShot(true);
    // Single shot: each round of watch starts the timer only at its end, so rounds never overlap.
    // The callback passes the run that is current when it fires.
    connect(&m_watchTimer, &QTimer::timeout, this, [this] { watch(this, m_watchRun); });
}

void SetupWizardModel::stopWatching()
{
    // With m_watchRun at zero, a round still waiting on a reading sees that it is no longer
    // current after its await and stops.
    m_watchRun = 0;
    m_watchTimer.stop();
}

SetupWizardModel::~SetupWizardModel()
{
    // Stopped here so that a pending timer cannot start a round on a dying object.
    stopWatching();
}

void SetupWizardModel::setName(const QString& name)
{
    // Setting the same name does nothing and emits nothing.
    if (name == m_name)
        return;
    m_name = name;
    m_folder->setName(name);
    Q_EMIT changed();
}

QString SetupWizardModel::nextText() const
{
    // Busy takes precedence over every step's label.
    if (m_busy)
        return Loc::t(QStringLiteral("Setting up…"));
    if (m_step == SetupStep::finish)
        return Loc::t(QStringLiteral("Finish"));
    return Loc::t(QStringLiteral("Next"));
}

bool SetupWizardModel::canGoBack() const
{
    return !m_busy && m_step != SetupStep::welcome;
}

bool SetupWizardModel::canAdvance() const
{
    if (m_busy)
        return false;
    switch (m_step) {
    case SetupStep::person:
        // The verdict must be the one on the folder shown: until the check
        // of the latest change is back, the last one still reads as ready.
        return m_folder->isReady() && m_folder->check() && m_folder->check()->chosen == m_folder->folder();
    case SetupStep::connect:
        // Needs a running service, a local-network look taken while the app was in front, and the
        // app in front now.
        return m_hub.serviceState() == ServerState::running() && m_localNetworkLooked && m_appInFront;
    case SetupStep::welcome:
    case SetupStep::pairing:
    case SetupStep::finish:
        return true;
    }
    return false;
}

void SetupWizardModel::goBack()
{
    if (!canGoBack())
        return;
    // Each move clears the error shown.
    m_error.clear();
    // Steps go back in declaration order, so this is the step before.
    setStep(SetupStep(int(m_step) - 1));
}

void SetupWizardModel::goNext()
{
    if (!canAdvance())
        return;
    m_error.clear();
    switch (m_step) {
    case SetupStep::welcome:
        setStep(SetupStep::person);
        break;
    case SetupStep::person:
        // The step changes only when ensureProfile finishes. It moves to connect on success and
        // stays on this step with m_error set on failure.
        ensureProfile();
        break;
    case SetupStep::connect:
        if (m_profile) {
            // A new pair model is made for the current profile on each advance; without a profile,
            // pairing opens without one.
            m_pairModel = std::make_unique<PairWaitModel>(*m_profile, m_hub.port());
            connect(m_pairModel.get(), &PairWaitModel::connectedNameChanged, this, &SetupWizardModel::changed);
        }
        setStep(SetupStep::pairing);
        break;
    case SetupStep::pairing:
        // Setup is marked complete on reaching the finish step, and again on leaving it, just
        // before `finished` is emitted.
        m_hub.completeSetup();
        setStep(SetupStep::finish);
        break;
    case SetupStep::finish:
        m_hub.completeSetup();
        Q_EMIT finished();
        break;
    }
}

void SetupWizardModel::setStep(SetupStep step)
{
    // Leaving the connect step ends its watch, so coming back later starts a new run.
    if (m_step == SetupStep::connect && step != SetupStep::connect)
        stopWatching();
    m_step = step;
    enterStep();
    Q_EMIT changed();
}

void SetupWizardModel::enterStep()
{
    // The zero check keeps a second round from starting while one is already watching. Each run
    // gets a fresh number, so the checks of older rounds fail.
    if (m_step == SetupStep::connect && m_watchRun == 0) {
        m_watchRun = ++m_watchRuns;
        watch(this, m_watchRun);
    }
    // Entered on every visit to pairing; loadKey returns at once when the key is held or already
    // loading.
    if (m_step == SetupStep::pairing)
        loadKey(this);
}

QCoro::Task<> SetupWizardModel::ensureProfile()
{
    const std::optional<QString> useFolder = m_folder->useFolder();
    // Without a usable folder nothing happens and busy is never set.
    if (!useFolder)
        co_return;
    // Guards every step after an await: the wizard may be destroyed while the store works.
    QPointer<SetupWizardModel> self(this);
    m_busy = true;
    Q_EMIT changed();

    bool create = true;
    if (m_profile) {
        const QString id = m_profile->id;
        // The same folder, compared after normalizing and ignoring case, keeps the profile; only
        // the trimmed name is applied when it differs.
        if (FolderPaths::normalize(m_profile->folder).compare(FolderPaths::normalize(*useFolder), Qt::CaseInsensitive)
            == 0) {
            const QString name = m_name.trimmed();
            if (name != m_profile->name) {
                if (const std::optional<StoreError> error = m_hub.renameProfile(id, name)) {
                    fail(error->folderText());
                    co_return;
                }
            }
            m_profile = m_hub.profile(id);
            create = false;
        } else {
            // A different folder removes the old profile first and then creates a new one below.
            // The old pair model and the kept-key flag go with it.
            const std::optional<StoreError> error = co_await m_hub.removeProfile(id);
            if (!self)
                co_return;
            if (error) {
                fail(error->folderText());
                co_return;
            }
            m_profile.reset();
            m_pairModel.reset();
            m_keptKey = false;
        }
    }

    if (create) {
        // The folder's phones and key file are read before adding, so they describe the folder as
        // it was.
        m_hadPhones = m_folder->hasExistingPhones();
        m_existingPhone = m_folder->existingPhoneName();
        const bool hadKey = hasKeyFile(*useFolder);
        QCoro::Task<Expected<Profile, StoreError>> adding = m_hub.addProfile(m_name, *useFolder);
        const Expected<Profile, StoreError> added = co_await adding;
        if (!self)
            co_return;
        if (!added.ok()) {
            const StoreError& error = added.error();
            fail(error.folderText());
            co_return;
        }
        const Profile profile = added.value();
        // The profile's folder stays its folder: a new name renames it.
        m_folder->setExceptId(profile.id);
        // Picks the folder as the store recorded it for the new profile.
        m_folder->pick(profile.folder);
        m_keptKey = hadKey;
        // The key is dropped so that pairing reads the new profile's key.
        m_key.reset();
        m_pairModel.reset();
        m_profile = m_hub.profile(profile.id);
    }

    // A running service was already told to serve an added or removed
    // library: only a service that is not up is started.
    const ServerState::Kind state = m_hub.serviceState().kind();
    if (state == ServerState::Kind::stopped || state == ServerState::Kind::failed)
        m_hub.startService();

    // Busy is cleared before setStep, so the `changed` it emits already shows the wizard as idle.
    m_busy = false;
    setStep(SetupStep::connect);
}

void SetupWizardModel::fail(const QString& message)
{
    // The step stays where it is; only the message and busy state change.
    m_error = message;
    m_busy = false;
    Q_EMIT changed();
}

bool SetupWizardModel::hasKeyFile(const QString& folder)
{
    // Asked before the profile is made: a file's times come from a coarser
    // clock than the wizard's, so they cannot tell a kept key from a new one.
    for (const QString& location : FolderKeys::locations()) {
        // Looks for server-secrets.json under each key location in the folder and stops at the
        // first one found.
        if (QFileInfo::exists(QDir(QDir(folder).filePath(location)).filePath(QStringLiteral("server-secrets.json"))))
            return true;
    }
    return false;
}

QString SetupWizardModel::address() const
{
    return m_hub.address();
}

QString SetupWizardModel::firewallText() const
{
    return Firewall::text(m_firewall, m_hub.port());
}

LocalNetworkState SetupWizardModel::shownLocalNetwork() const
{
    // Until a look has been taken while the app is in front, the state shows as still checking.
    return m_localNetworkLooked && m_appInFront ? m_localNetwork : LocalNetworkState::checking;
}

void SetupWizardModel::setAppActive(bool active)
{
    if (active == m_appInFront)
        return;
    m_appInFront = active;
    // The reading taken before counts no more: the system's own question may
    // have taken the focus.
    if (!active)
        m_localNetworkLooked = false;
    Q_EMIT changed();
}

bool SetupWizardModel::launchAtLogin() const
{
    return m_hub.launchAtLogin();
}

void SetupWizardModel::setLaunchAtLogin(bool enabled)
{
    // A refused entry changes nothing stored: the box springs back.
    if (!m_hub.setLaunchAtLogin(enabled))
        Q_EMIT changed();
}

bool SetupWizardModel::keepAwake() const
{
    return m_hub.keepAwake();
}

void SetupWizardModel::setKeepAwake(bool enabled)
{
    // Views hear of the change through the hub's keepAwakeChanged signal.
    m_hub.setKeepAwake(enabled);
}

QCoro::Task<> SetupWizardModel::watch(QPointer<SetupWizardModel> self, quint64 run)
{
    // Checked after every await: the wizard still exists, and this round's run is still the
    // active, non-zero one.
    const auto current = [&self, run] { return self && run != 0 && self->m_watchRun == run; };
    if (!current())
        co_return;
    const FirewallView firewall = co_await self->m_readings.firewall();
    if (!current())
        co_return;
    self->m_firewall = firewall;
    Q_EMIT self->changed();
    // The local network is read only while the service runs and the app is in front; otherwise a
    // round reads just the firewall.
    if (self->m_hub.serviceState() == ServerState::running() && self->m_appInFront) {
        const LocalNetworkState reading = co_await self->m_readings.localNetwork();
        if (!current())
            co_return;
        // A reading taken while the app lost the focus is thrown away and does not count as a
        // look.
        if (self->m_appInFront) {
            // A reading that is still checking keeps the last value but still counts as a look.
            if (reading != LocalNetworkState::checking)
                self->m_localNetwork = reading;
            self->m_localNetworkLooked = true;
            Q_EMIT self->changed();
        }
    }
    // Only a round that is still current reaches this line, so only that round schedules the next
    // one.
    self->m_watchTimer.start(self->m_readings.pause);
}

QCoro::Task<> SetupWizardModel::loadKey(QPointer<SetupWizardModel> self)
{
    if (self->m_key || !self->m_profile || self->m_keyLoading)
        co_return;
    self->m_keyLoading = true;
    const QString folder = self->m_profile->folder;
    // The key file is read on the thread pool, away from the main thread.
    const std::optional<QString> key = co_await QtConcurrent::run(&FolderKeys::readKey, folder);
    if (!self)
        co_return;
    // Loading ends either way; a key read for a folder no longer current is discarded.
    self->m_keyLoading = false;
    // The profile may have changed while the key was read.
    if (self->m_profile && self->m_profile->folder == folder) {
        self->m_key = key;
        Q_EMIT self->changed();
    }
}
