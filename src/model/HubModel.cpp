// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubModel.h"

#include "ConfigStore.h"
#include "Firewall.h"
#include "LaunchAtLogin.h"
#include "LocalNetwork.h"
#include "Loc.h"
#include "LocNotifier.h"
#include "ObservedField.h"
#include "PairingPayload.h"
#include "ProfilesStore.h"
#include "ServiceControl.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

// Members are built in declaration order: selection, sheets, pass, reach, actions. Later parts
// take references to earlier ones (reach to the pass; actions to pass, sheets and selection), so
// reordering the header's members would hand them unbuilt objects. `platform` is moved only into
// the last part, after the pass and reachability have been given it.
HubModel::HubModel(ConfigStore& config, ProfilesStore& store, ServiceControl& service, HubModelPlatform platform,
                   HubModelTiming timing, QObject* parent)
    : QObject(parent), m_config(config), m_store(store), m_service(service), m_selection(config, this),
      m_sheets(timing.noticeLifetime, this), m_pass(config, store, service, platform, timing, this),
      m_reach(config, m_pass, platform, timing, this),
      m_actions(config, store, service, m_pass, m_sheets, m_selection, std::move(platform), timing, this)
{
    // The parts' signals are passed on first, before the model's own connections.
    passOnSignals();
    connect(&m_config, &ConfigStore::changed, this, &HubModel::changed);
    connect(&m_config, &ConfigStore::peopleChanged, this, &HubModel::peopleChanged);
    connect(&m_config, &ConfigStore::setupCompletedChanged, this, &HubModel::setupCompletedChanged);
    connect(&m_config, &ConfigStore::storagePathChanged, this, &HubModel::storagePathChanged);
    connect(&m_config, &ConfigStore::launchAtLoginChanged, this, &HubModel::launchAtLoginChanged);
    connect(&m_config, &ConfigStore::keepAwakeWhenPluggedInChanged, this, &HubModel::keepAwakeChanged);
    connect(&m_service, &ServiceControl::storageFullChanged, this, &HubModel::storageChanged);
    connect(&m_service, &ServiceControl::storageLowChanged, this, &HubModel::storageChanged);
    // A state change emits serviceStateChanged, recomputes the two words (which signal only if
    // they differ), then emits changed().
    connect(&m_service, &ServiceControl::stateChanged, this, [this] {
        Q_EMIT serviceStateChanged();
        updateServiceWords();
        Q_EMIT changed();
    });
    // A language change retranslates the service words and the configuration notice, and forces a
    // new pass.
    connect(Loc::notifier(), &LocNotifier::changed, this, [this] {
        updateServiceWords();
        updateConfigNotice();
        m_pass.forceRefresh();
    });
    // The words are cached without a signal, so the first updateServiceWords compares against the
    // state at construction.
    m_statusWord = statusWord();
    m_profilesHeadline = profilesHeadline();
    updateConfigNotice();
}

void HubModel::passOnSignals()
{
    connect(&m_selection, &SelectionState::selectedIdChanged, this, &HubModel::selectedIdChanged);
    connect(&m_selection, &SelectionState::selectedChanged, this, &HubModel::selectedChanged);
    connect(&m_selection, &SelectionState::tabChanged, this, &HubModel::tabChanged);

    connect(&m_sheets, &SheetState::addProfileShownChanged, this, &HubModel::addProfileShownChanged);
    connect(&m_sheets, &SheetState::addPhoneForChanged, this, &HubModel::addPhoneForChanged);
    connect(&m_sheets, &SheetState::whosePhoneShownChanged, this, &HubModel::whosePhoneShownChanged);
    connect(&m_sheets, &SheetState::firstProfileShownChanged, this, &HubModel::firstProfileShownChanged);
    connect(&m_sheets, &SheetState::oneFolderCodeShownChanged, this, &HubModel::oneFolderCodeShownChanged);
    connect(&m_sheets, &SheetState::confirmChanged, this, &HubModel::confirmChanged);
    connect(&m_sheets, &SheetState::promptChanged, this, &HubModel::promptChanged);
    connect(&m_sheets, &SheetState::noticeChanged, this, &HubModel::noticeChanged);

    connect(&m_pass, &RefreshPass::rowsChanged, this, &HubModel::rowsChanged);
    connect(&m_pass, &RefreshPass::allActivityChanged, this, &HubModel::allActivityChanged);
    connect(&m_pass, &RefreshPass::backupsReadChanged, this, &HubModel::backupsReadChanged);
    connect(&m_pass, &RefreshPass::totalsChanged, this, &HubModel::totalsChanged);
    connect(&m_pass, &RefreshPass::damagedNoticeChanged, this, &HubModel::damagedNoticeChanged);
    connect(&m_pass, &RefreshPass::previewDiskFullChanged, this, &HubModel::previewDiskFullChanged);
    connect(&m_pass, &RefreshPass::passFinished, this, &HubModel::passFinished);

    connect(&m_reach, &Reachability::localNetworkChanged, this, &HubModel::localNetworkChanged);
    connect(&m_reach, &Reachability::localNetworkNoteHiddenAtChanged, this,
            &HubModel::localNetworkNoteHiddenAtChanged);
    connect(&m_reach, &Reachability::firewallChanged, this, &HubModel::firewallChanged);
}

ServerState HubModel::serviceState() const
{
    return m_service.state();
}

void HubModel::startService()
{
    m_service.start();
}

void HubModel::stopService()
{
    m_service.stop();
}

void HubModel::restartService()
{
    m_service.restart();
}

QString HubModel::firewallText() const
{
    return Firewall::text(firewall(), m_config.port());
}

void HubModel::openFirewallSettings()
{
    Firewall::openSettings();
}

void HubModel::openLocalNetworkSettings()
{
    LocalNetwork::openSettings();
}

bool HubModel::storageFull() const
{
    return m_service.storageFull();
}

bool HubModel::storageLow() const
{
    return m_service.storageLow();
}

QList<Profile> HubModel::people() const
{
    return m_config.people();
}

std::optional<Profile> HubModel::profile(const QString& id) const
{
    return m_store.find(id);
}

bool HubModel::setupCompleted() const
{
    return m_config.setupCompleted();
}

void HubModel::completeSetup()
{
    // Runs once: later calls return here, so launching at login is switched on only when setup
    // first completes and a user who turns it off later is not overridden.
    if (m_config.setupCompleted())
        return;
    m_config.setSetupCompleted(true);
    // Turned on only when off; setLaunchAtLogin stores it only if the desktop took the entry, and
    // the configuration is saved either way.
    if (!launchAtLogin())
        setLaunchAtLogin(true);
    m_config.save();
}

QString HubModel::storagePath() const
{
    return m_config.storagePath();
}

void HubModel::openMainFolder()
{
    // The folder is made before opening it; mkpath's result is not checked.
    QDir().mkpath(m_config.storagePath());
    openFolder(m_config.storagePath());
}

int HubModel::port() const
{
    return m_config.port();
}

QString HubModel::serverURL() const
{
    return m_config.serverURLString();
}

QString HubModel::address() const
{
    return u"%1:%2"_s.arg(ConfigStore::lanIPv4()).arg(m_config.port());
}

QStringList HubModel::lanAddresses()
{
    return ConfigStore::lanIPv4s();
}

QString HubModel::mainLibraryPayload() const
{
    // Carries the port, the API token and every LAN address, not just the first.
    return pairingPayload(m_config.port(), m_config.apiToken(), ConfigStore::lanIPv4s());
}

std::unique_ptr<FolderChoiceModel> HubModel::folderChoice(const QString& name, const std::optional<QString>& folder,
                                                          std::optional<QString> exceptId,
                                                          FolderChoiceModel::Services services) const
{
    // The folder choice has no parent; the caller owns it, and its first check is already running
    // when it is returned.
    return std::make_unique<FolderChoiceModel>(m_store, name, folder, std::move(exceptId), std::move(services));
}

std::optional<StoreError> HubModel::renameProfile(const QString& id, const QString& name)
{
    return m_store.rename(id, name);
}

QCoro::Task<std::optional<StoreError>> HubModel::removeProfile(QString id)
{
    return m_store.remove(std::move(id));
}

bool HubModel::launchAtLogin() const
{
    return m_config.launchAtLogin();
}

bool HubModel::setLaunchAtLogin(bool enabled)
{
    return LaunchAtLogin::apply(m_config, enabled);
}

bool HubModel::keepAwake() const
{
    return m_config.keepAwakeWhenPluggedIn();
}

void HubModel::setKeepAwake(bool enabled)
{
    m_config.setKeepAwakeWhenPluggedIn(enabled);
    m_config.save();
}

QString HubModel::profilesHeadline() const
{
    // Empty while running, "Starting up…" while starting; stopped and failed fall through to
    // "Backups are paused".
    switch (m_service.state().kind()) {
    case ServerState::Kind::running:
        return {};
    case ServerState::Kind::starting:
        return Loc::t(u"Starting up…"_s);
    case ServerState::Kind::stopped:
    case ServerState::Kind::failed:
        break;
    }
    return Loc::t(u"Backups are paused"_s);
}

QString HubModel::statusWord() const
{
    // Stopped and failed share "Offline" through the break.
    switch (m_service.state().kind()) {
    case ServerState::Kind::running:
        return Loc::t(u"Online"_s);
    case ServerState::Kind::starting:
        return Loc::t(u"Starting"_s);
    case ServerState::Kind::stopped:
    case ServerState::Kind::failed:
        break;
    }
    return Loc::t(u"Offline"_s);
}

void HubModel::updateServiceWords()
{
    const QString word = statusWord();
    const QString headline = profilesHeadline();
    // Emits only when one of the two words changed, so a state change that keeps the same words
    // redraws nothing.
    if (word == m_statusWord && headline == m_profilesHeadline)
        return;
    m_statusWord = word;
    m_profilesHeadline = headline;
    Q_EMIT serviceWordsChanged();
}

void HubModel::updateConfigNotice()
{
    // The notice exists only while the configuration holds its saves back, and names the file it
    // could not read.
    const QString text = m_config.savesHeldBack()
                             ? Loc::tf(u"Pelorin Hub couldn't read {0}, so nothing you change is saved until it can be "
                                       u"read. Check the file's permissions, then quit Pelorin Hub and open it again."_s,
                                       m_config.fileURL())
                             : QString();
    setObserved(this, m_configNotice, text, &HubModel::configNoticeChanged);
}

void HubModel::setTrayMissing(bool missing)
{
    // Set by the tray as hosts appear and disappear; the view reads it through trayMissing.
    setObserved(this, m_trayMissing, missing, &HubModel::trayMissingChanged);
}
