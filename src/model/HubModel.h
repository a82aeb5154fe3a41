// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderChoiceModel.h"
#include "HubModelPlatform.h"
#include "HubModelTiming.h"
#include "ProfileActions.h"
#include "Reachability.h"
#include "RefreshPass.h"
#include "SelectionState.h"
#include "ServerState.h"
#include "SheetState.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ConfigStore;
class ProfilesStore;
class ServiceControl;

// The one observable model behind the hub window, the setup wizard, the tray
// and the command line. It holds the model's parts, each with its own state:
// the refresh pass (rows, feed, totals), reachability (firewall, local
// network), the sheets and dialogs, the selection, and the actions on
// profiles and phones; and it carries the service's two words and the
// configuration notice itself. Its members are those of the parts, under one
// name, with the same signals. The views read the configuration and act on
// the stores and the service only through it.
//
// Main thread only.
class HubModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString profilesHeadline READ profilesHeadline NOTIFY serviceWordsChanged)
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY serviceWordsChanged)
    Q_PROPERTY(QString configNotice READ configNotice NOTIFY configNoticeChanged)
    Q_PROPERTY(bool trayMissing READ trayMissing NOTIFY trayMissingChanged)

public:
    using RowMap = RefreshPass::RowMap;

    static constexpr const char* noteHiddenKey = Reachability::noteHiddenKey;

    // Reads the note's hidden date from the preferences; starts no timer.
    HubModel(ConfigStore& config, ProfilesStore& store, ServiceControl& service,
             HubModelPlatform platform = HubModelPlatform::system(), HubModelTiming timing = {},
             QObject* parent = nullptr);

    // ---- refresh: see RefreshPass ----

    void startTicking() { m_pass.startTicking(); }
    void tick() { m_pass.tick(); }
    void forceRefresh() { m_pass.forceRefresh(); }
    bool isRefreshing() const { return m_pass.isRefreshing(); }
    void apply(const QList<PersonState>& states, const PhonesByProfile& shown, const QDateTime& now)
    {
        m_pass.apply(states, shown, now);
    }
    void clearActivity(const std::optional<QString>& id) { m_pass.clearActivity(id); }
    RowMap rows() const { return m_pass.rows(); }
    ProfileRowState row(const QString& id) const { return m_pass.row(id); }
    QList<ActivityLine> allActivity() const { return m_pass.allActivity(); }
    bool backupsRead() const { return m_pass.backupsRead(); }
    LibrarySummary totals() const { return m_pass.totals(); }
    QString damagedNotice() const { return m_pass.damagedNotice(); }
    std::optional<PreviewPreparation> previewDiskFull() const { return m_pass.previewDiskFull(); }

    // ---- reachability: see Reachability ----

    void startFirewallWatch() { m_reach.startFirewallWatch(); }
    void stopFirewallWatch() { m_reach.stopFirewallWatch(); }
    void noteLocalNetwork(LocalNetworkState state) { m_reach.noteLocalNetwork(state); }
    bool showsLocalNetworkNote() const { return m_reach.showsLocalNetworkNote(); }
    void hideLocalNetworkNote() { m_reach.hideLocalNetworkNote(); }
    LocalNetworkState localNetwork() const { return m_reach.localNetwork(); }
    std::optional<QDateTime> localNetworkNoteHiddenAt() const { return m_reach.localNetworkNoteHiddenAt(); }
    FirewallView firewall() const { return m_reach.firewall(); }

    // ---- actions: see ProfileActions ----

    void copyActivity() { m_actions.copyActivity(); }
    void moveBy(const QString& id, int offset) { m_actions.moveBy(id, offset); }
    void moveTo(const QString& id, int index) { m_actions.moveTo(id, index); }
    void promptRename(const QString& id) { m_actions.promptRename(id); }
    void confirmRemove(const QString& id) { m_actions.confirmRemove(id); }
    void promptRenamePhone(const PairedPhone& phone, const QString& profileId)
    {
        m_actions.promptRenamePhone(phone, profileId);
    }
    void confirmRemovePhone(const PairedPhone& phone, const QString& profileId)
    {
        m_actions.confirmRemovePhone(phone, profileId);
    }
    void openPhotos(const QString& id) { m_actions.openPhotos(id); }
    void openMainLibrary() { m_actions.openMainLibrary(); }
    void openFolder(const QString& path) { m_actions.openFolder(path); }
    void perform(const std::optional<ProblemAction>& action, const QString& id) { m_actions.perform(action, id); }
    void showPairingCode() { m_actions.showPairingCode(); }
    void showPairingCodeFor(const QString& id) { m_actions.showPairingCodeFor(id); }
    QCoro::Task<QString> firstProfilePhoneLine() { return m_actions.firstProfilePhoneLine(); }
    QCoro::Task<Expected<Profile, StoreError>> addProfile(QString name, QString folder,
                                                          std::optional<QString> keyIfNone = std::nullopt)
    {
        return m_actions.addProfile(std::move(name), std::move(folder), std::move(keyIfNone));
    }
    QCoro::Task<std::optional<QString>> confirmFirstProfile(QString name)
    {
        return m_actions.confirmFirstProfile(std::move(name));
    }

    // ---- selection: see SelectionState ----

    std::optional<QString> selectedId() const { return m_selection.selectedId(); }
    void setSelectedId(const std::optional<QString>& id) { m_selection.setSelectedId(id); }
    std::optional<Profile> selected() const { return m_selection.selected(); }
    HubTab tab() const { return m_selection.tab(); }
    void setTab(HubTab tab) { m_selection.setTab(tab); }

    // ---- sheets and dialogs: see SheetState ----

    bool addProfileShown() const { return m_sheets.addProfileShown(); }
    void setAddProfileShown(bool shown) { m_sheets.setAddProfileShown(shown); }
    std::optional<QString> addPhoneFor() const { return m_sheets.addPhoneFor(); }
    void setAddPhoneFor(const std::optional<QString>& id) { m_sheets.setAddPhoneFor(id); }
    bool whosePhoneShown() const { return m_sheets.whosePhoneShown(); }
    void setWhosePhoneShown(bool shown) { m_sheets.setWhosePhoneShown(shown); }
    bool firstProfileShown() const { return m_sheets.firstProfileShown(); }
    void setFirstProfileShown(bool shown) { m_sheets.setFirstProfileShown(shown); }
    bool oneFolderCodeShown() const { return m_sheets.oneFolderCodeShown(); }
    void setOneFolderCodeShown(bool shown) { m_sheets.setOneFolderCodeShown(shown); }
    std::optional<ConfirmRequest> confirm() const { return m_sheets.confirm(); }
    void setConfirm(const std::optional<ConfirmRequest>& request) { m_sheets.setConfirm(request); }
    std::optional<PromptRequest> prompt() const { return m_sheets.prompt(); }
    void setPrompt(const std::optional<PromptRequest>& request) { m_sheets.setPrompt(request); }
    std::optional<Notice> notice() const { return m_sheets.notice(); }
    void setNotice(const std::optional<Notice>& notice) { m_sheets.setNotice(notice); }

    // ---- the backup service ----

    ServerState serviceState() const;
    void startService();
    void stopService();
    void restartService();
    // The firewall's verdict in words, for the service's port.
    QString firewallText() const;
    // The desktop's firewall settings, where they can be opened.
    void openFirewallSettings();

    // The desktop's local network settings, where they can be opened.
    void openLocalNetworkSettings();
    // The library's drive is full, or nearly: backups stop, or soon will.
    bool storageFull() const;
    bool storageLow() const;

    // ---- the configuration ----

    QList<Profile> people() const;
    std::optional<Profile> profile(const QString& id) const;
    bool setupCompleted() const;
    // Marks setup done, turns on launching at login the first time, saves.
    void completeSetup();
    // The main library's folder.
    QString storagePath() const;
    // Makes the main library's folder when it is missing, then opens it.
    void openMainFolder();
    // The backup service's port and its address for phones on this network.
    int port() const;
    QString serverURL() const;
    // "<first LAN address>:<port>".
    QString address() const;
    // This computer's addresses on its networks, for pairing codes.
    static QStringList lanAddresses();
    // The pairing code's text for the main library of a configuration from
    // before profiles existed.
    QString mainLibraryPayload() const;
    // A folder choice for a new profile (no `exceptId`) or for one of them.
    std::unique_ptr<FolderChoiceModel> folderChoice(const QString& name, const std::optional<QString>& folder,
                                                    std::optional<QString> exceptId,
                                                    FolderChoiceModel::Services services) const;
    std::optional<StoreError> renameProfile(const QString& id, const QString& name);
    QCoro::Task<std::optional<StoreError>> removeProfile(QString id);

    // ---- the startup switches ----

    bool launchAtLogin() const;
    // Stored only when the desktop took the autostart entry; returns whether
    // it did.
    bool setLaunchAtLogin(bool enabled);
    bool keepAwake() const;
    // Stored and saved at once.
    void setKeepAwake(bool enabled);

    // ---- the model's own ----

    // The profiles page's line about the service: empty while it runs.
    QString profilesHeadline() const;
    // "Online", "Starting" or "Offline".
    QString statusWord() const;
    // While the configuration file could not be read: the sentence that
    // names it and says that nothing is saved. Empty otherwise.
    QString configNotice() const { return m_configNotice; }
    // No tray host shows the Hub's icon now: the main window says how to
    // come back and how to quit. Set by the tray as hosts come and go.
    bool trayMissing() const { return m_trayMissing; }
    void setTrayMissing(bool missing);

Q_SIGNALS:
    // The parts' signals, passed on as they fire.
    void selectedIdChanged();
    void selectedChanged();
    void tabChanged();
    void rowsChanged();
    void allActivityChanged();
    void backupsReadChanged();
    void totalsChanged();
    void damagedNoticeChanged();
    void previewDiskFullChanged();
    void addProfileShownChanged();
    void addPhoneForChanged();
    void whosePhoneShownChanged();
    void firstProfileShownChanged();
    void oneFolderCodeShownChanged();
    void confirmChanged();
    void promptChanged();
    void localNetworkChanged();
    void localNetworkNoteHiddenAtChanged();
    void firewallChanged();
    void noticeChanged();
    // A pass has applied its reads (or ended because the model went away).
    void passFinished();

    // The service state or the language changed the two service words.
    void serviceWordsChanged();
    void serviceStateChanged();
    void configNoticeChanged();
    void trayMissingChanged();
    void peopleChanged();
    void setupCompletedChanged();
    void storagePathChanged();
    void launchAtLoginChanged();
    void keepAwakeChanged();
    // The drive's full or low flag changed.
    void storageChanged();
    // The configuration or the service state changed: views that read
    // either through the model redraw.
    void changed();

private:
    void passOnSignals();
    void updateServiceWords();
    void updateConfigNotice();

    ConfigStore& m_config;
    ProfilesStore& m_store;
    ServiceControl& m_service;
    // The parts, in the order they depend on each other.
    SelectionState m_selection;
    SheetState m_sheets;
    RefreshPass m_pass;
    Reachability m_reach;
    ProfileActions m_actions;

    QString m_statusWord;
    QString m_profilesHeadline;
    QString m_configNotice;
    bool m_trayMissing = false;
};
