#pragma once

#include "ActivityLine.h"
#include "BackupRun.h"
#include "ConfirmRequest.h"
#include "FirewallView.h"
#include "HubModelPlatform.h"
#include "HubModelTiming.h"
#include "HubTab.h"
#include "HubTarget.h"
#include "KeptRead.h"
#include "LibrarySummary.h"
#include "LocalNetworkState.h"
#include "NameCarry.h"
#include "Notice.h"
#include "PairedPhone.h"
#include "PersonState.h"
#include "PhonesByProfile.h"
#include "PreviewPreparation.h"
#include "Profile.h"
#include "ProfileRowState.h"
#include "ProfileProblem.h"
#include "PromptRequest.h"
#include "ReadFailureLog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class ConfigStore;
class ProfilesStore;
class ServerController;

// The one observable model behind the hub window, the setup wizard and the
// sheets. Every few seconds it decides whether to read the profiles'
// services again; a pass reads every profile at once and turns the answers
// into one row per profile and an activity feed over all of them. It also
// carries out the user's actions on profiles and phones, reporting their
// outcome in `notice`, and watches the firewall while a window asks it to.
//
// Main thread only. Its jobs and the actions it hands out hold it weakly: a
// job that resumes after the model is gone does nothing more.
class HubModel : public QObject {
    Q_OBJECT

public:
    using RowMap = QHash<QString, ProfileRowState>;

private:
    Q_PROPERTY(std::optional<QString> selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(std::optional<Profile> selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(HubTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(RowMap rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QList<ActivityLine> allActivity READ allActivity NOTIFY allActivityChanged)
    Q_PROPERTY(bool backupsRead READ backupsRead NOTIFY backupsReadChanged)
    Q_PROPERTY(LibrarySummary totals READ totals NOTIFY totalsChanged)
    Q_PROPERTY(QString damagedNotice READ damagedNotice NOTIFY damagedNoticeChanged)
    Q_PROPERTY(std::optional<PreviewPreparation> previewDiskFull READ previewDiskFull NOTIFY previewDiskFullChanged)
    Q_PROPERTY(bool addProfileShown READ addProfileShown WRITE setAddProfileShown NOTIFY addProfileShownChanged)
    Q_PROPERTY(std::optional<QString> addPhoneFor READ addPhoneFor WRITE setAddPhoneFor NOTIFY addPhoneForChanged)
    Q_PROPERTY(bool whosePhoneShown READ whosePhoneShown WRITE setWhosePhoneShown NOTIFY whosePhoneShownChanged)
    Q_PROPERTY(bool firstProfileShown READ firstProfileShown WRITE setFirstProfileShown NOTIFY firstProfileShownChanged)
    Q_PROPERTY(bool oneFolderCodeShown READ oneFolderCodeShown WRITE setOneFolderCodeShown
                   NOTIFY oneFolderCodeShownChanged)
    Q_PROPERTY(std::optional<ConfirmRequest> confirm READ confirm WRITE setConfirm NOTIFY confirmChanged)
    Q_PROPERTY(std::optional<PromptRequest> prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(LocalNetworkState localNetwork READ localNetwork NOTIFY localNetworkChanged)
    Q_PROPERTY(std::optional<QDateTime> localNetworkNoteHiddenAt READ localNetworkNoteHiddenAt
                   NOTIFY localNetworkNoteHiddenAtChanged)
    Q_PROPERTY(FirewallView firewall READ firewall NOTIFY firewallChanged)
    Q_PROPERTY(std::optional<Notice> notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(QString profilesHeadline READ profilesHeadline NOTIFY serviceWordsChanged)
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY serviceWordsChanged)
    Q_PROPERTY(QString configNotice READ configNotice NOTIFY configNoticeChanged)

public:
    // The user-preferences key of the date the Local Network note was hidden.
    static constexpr const char* noteHiddenKey = "localNetworkNoteDismissedAt";

    // Reads the note's hidden date from the preferences; starts no timer.
    HubModel(ConfigStore& config, ProfilesStore& store, ServerController& server,
             HubModelPlatform platform = HubModelPlatform::system(), HubModelTiming timing = {},
             QObject* parent = nullptr);

    // ---- refresh ----

    // Starts the tick timer, once, and ticks at once; from then on passes
    // also look at the local network. The timer lives as long as the model.
    void startTicking();
    // Starts a pass when the service runs, none is under way, there are
    // profiles, and it is forced or the last one began at least the spacing
    // ago. While the service is not running it clears previewDiskFull.
    void tick();
    // The next tick reads at once; and tick now. A request the tick cannot
    // serve yet (service down, pass under way) waits for a later tick.
    void forceRefresh();
    bool isRefreshing() const { return m_refreshing; }
    // What a pass does with its reads: rebuilds the rows, the totals, the
    // notices, the runs and the feed. `states` in profile order, `shown` the
    // phones each profile shows. Passes call it; benchmarks time it alone.
    void apply(const QList<PersonState>& states, const PhonesByProfile& shown, const QDateTime& now);
    // Rebuilds allActivity from the last pass's runs, leaving out cleared ones.
    void rebuildActivity();

    // ---- reachability ----

    // Checks the firewall now and again while a titled window is shown:
    // every 20 s, every 3 s while it blocks. Idempotent; the hub window
    // starts it when shown and stops it when it goes.
    void startFirewallWatch();
    void stopFirewallWatch();
    // Records a Local Network state; `checking` is ignored. `allowed`
    // forgets that the note was hidden.
    void noteLocalNetwork(LocalNetworkState state);
    // Local Network access is off and the note was not hidden, or a phone
    // has not been seen for 48 hours since the later of its last contact and
    // the hiding. Depends on the time: ask when drawing.
    bool showsLocalNetworkNote() const;
    void hideLocalNetworkNote();

    // ---- profile and phone actions ----

    // Clears the activity of one profile, or of all without an id, at once.
    void clearActivity(const std::optional<QString>& id);
    // Puts the feed on the clipboard as text; an empty feed changes nothing.
    void copyActivity();
    // Moves a profile by `offset` places, or to `index`; the store keeps it
    // in the list. Failures reach only the log.
    void moveBy(const QString& id, int offset);
    void moveTo(const QString& id, int index);
    // Sets `prompt` or `confirm` to the dialog of the action; nothing for a
    // profile that is not in the list.
    void promptRename(const QString& id);
    void confirmRemove(const QString& id);
    // Nothing when the profile's service was not reached at the last pass.
    void promptRenamePhone(const PairedPhone& phone, const QString& profileId);
    void confirmRemovePhone(const PairedPhone& phone, const QString& profileId);
    // Opens the profile's web gallery once its service answers (waiting up
    // to 12 s, e.g. while it restarts); a warning if it never does.
    void openPhotos(const QString& id);
    // The same for the main library, the one served before any profile.
    void openMainLibrary();
    // Shows the folder in the file manager, or warns that it is missing.
    void openFolder(const QString& path);
    // A problem's button; none does nothing.
    void perform(const std::optional<ProblemAction>& action, const QString& id);
    // Opens the pairing code that fits the profiles and the selection.
    void showPairingCode();
    void showPairingCodeFor(const QString& id);
    // The phone that backs up into the main library, for the first-profile
    // sheet: "Ana's phone · last backup today", "No phone has backed up here
    // yet", or empty when the list cannot be read.
    QCoro::Task<QString> firstProfilePhoneLine();
    // Makes the main library the first profile called `name` and has the
    // service serve it. Nothing on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> confirmFirstProfile(QString name);

    // ---- observable state ----

    std::optional<QString> selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QString>& id);
    // The profile whose id is selectedId, if any.
    std::optional<Profile> selected() const;
    HubTab tab() const { return m_tab; }
    void setTab(HubTab tab);
    RowMap rows() const { return m_rows; }
    // rows()[id], or a row with the start values.
    ProfileRowState row(const QString& id) const;
    QList<ActivityLine> allActivity() const { return m_allActivity; }
    bool backupsRead() const { return m_backupsRead; }
    LibrarySummary totals() const { return m_totals; }
    QString damagedNotice() const { return m_damagedNotice; }
    std::optional<PreviewPreparation> previewDiskFull() const { return m_previewDiskFull; }
    bool addProfileShown() const { return m_addProfileShown; }
    void setAddProfileShown(bool shown);
    std::optional<QString> addPhoneFor() const { return m_addPhoneFor; }
    void setAddPhoneFor(const std::optional<QString>& id);
    bool whosePhoneShown() const { return m_whosePhoneShown; }
    void setWhosePhoneShown(bool shown);
    bool firstProfileShown() const { return m_firstProfileShown; }
    void setFirstProfileShown(bool shown);
    bool oneFolderCodeShown() const { return m_oneFolderCodeShown; }
    void setOneFolderCodeShown(bool shown);
    std::optional<ConfirmRequest> confirm() const { return m_confirm; }
    void setConfirm(const std::optional<ConfirmRequest>& request);
    std::optional<PromptRequest> prompt() const { return m_prompt; }
    void setPrompt(const std::optional<PromptRequest>& request);
    LocalNetworkState localNetwork() const { return m_localNetwork; }
    std::optional<QDateTime> localNetworkNoteHiddenAt() const { return m_localNetworkNoteHiddenAt; }
    FirewallView firewall() const { return m_firewall; }
    std::optional<Notice> notice() const { return m_notice; }
    void setNotice(const std::optional<Notice>& notice);
    // The profiles page's line about the service: empty while it runs.
    QString profilesHeadline() const;
    // "Online", "Starting" or "Offline".
    QString statusWord() const;
    // While the configuration file could not be read: the sentence that
    // names it and says that nothing is saved. Empty otherwise.
    QString configNotice() const { return m_configNotice; }

Q_SIGNALS:
    // Each fires only when its value really changed.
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
    // The service state or the language changed the two service words.
    void serviceWordsChanged();
    void configNoticeChanged();
    // The configuration or the service state changed: views that read
    // either through the model redraw.
    void changed();
    // A pass has applied its reads (or ended because the model went away).
    void passFinished();

private:
    template <typename T, typename Signal>
    void update(T& field, const T& value, Signal signal);

    void setRows(const RowMap& rows);
    void setAllActivity(const QList<ActivityLine>& lines);
    void setBackupsRead(bool read);
    void setTotals(const LibrarySummary& totals);
    void setDamagedNotice(const QString& text);
    void setPreviewDiskFull(const std::optional<PreviewPreparation>& preview);
    void setLocalNetwork(LocalNetworkState state);
    void setLocalNetworkNoteHiddenAt(const std::optional<QDateTime>& date);
    void setFirewall(FirewallView view);
    void updateSelected();
    void updateServiceWords();
    void updateConfigNotice();
    // Sets the notice; an ordinary one goes after noticeLifetime unless a
    // newer one replaced it.
    void show(const Notice& notice);

    QCoro::Task<> runPass();
    QCoro::Task<> refresh();
    // `mark` is the profile's change mark of this pass; empty: read anyway.
    QCoro::Task<PersonState> read(Profile person, QString mark);
    QCoro::Task<std::optional<QString>> key(Profile person);
    QCoro::Task<> lookAtLocalNetwork();
    QCoro::Task<> checkFirewall(quint64 generation);
    QCoro::Task<> removeProfile(QString id, QString possessive);
    QCoro::Task<> renamePhone(QString phoneId, QString phoneName, QString text, HubTarget target);
    QCoro::Task<> removePhone(QString phoneId, QString phoneName, HubTarget target);
    QCoro::Task<> openLibrary(Profile profile);
    QCoro::Task<> openGallery(int port, std::optional<QString> key);

    ConfigStore& m_config;
    ProfilesStore& m_store;
    ServerController& m_server;
    HubModelPlatform m_platform;
    HubModelTiming m_timing;

    std::optional<QString> m_selectedId;
    std::optional<Profile> m_selected;
    HubTab m_tab = HubTab::home;
    RowMap m_rows;
    QList<ActivityLine> m_allActivity;
    bool m_backupsRead = false;
    LibrarySummary m_totals;
    QString m_damagedNotice;
    std::optional<PreviewPreparation> m_previewDiskFull;
    bool m_addProfileShown = false;
    std::optional<QString> m_addPhoneFor;
    bool m_whosePhoneShown = false;
    bool m_firstProfileShown = false;
    bool m_oneFolderCodeShown = false;
    std::optional<ConfirmRequest> m_confirm;
    std::optional<PromptRequest> m_prompt;
    LocalNetworkState m_localNetwork = LocalNetworkState::checking;
    std::optional<QDateTime> m_localNetworkNoteHiddenAt;
    bool m_readsLocalNetwork = false;
    bool m_readingLocalNetwork = false;
    FirewallView m_firewall = FirewallView::checking;
    std::optional<Notice> m_notice;
    QString m_statusWord;
    QString m_profilesHeadline;
    QString m_configNotice;

    // Every profile's runs from the last pass that read any.
    QList<BackupRun> m_backups;
    // Profile id -> its access key, until a pass finds the key refused.
    QHash<QString, QString> m_keys;
    // Profile id -> problem key -> when the problem was first seen.
    QHash<QString, QHash<ProblemKey, QDateTime>> m_firstSeen;
    // Each profile's phones from its last successful read.
    PhonesByProfile m_phonesLastRead;
    // Each profile's last complete reads, while its service's mark stays.
    QHash<QString, KeptRead> m_kept;
    NameCarryFailures m_nameCarryFailedAt;
    ReadFailureLog m_readFailures;
    // Start of the last pass; none: the distant past.
    std::optional<QDateTime> m_lastRefresh;
    bool m_refreshing = false;
    bool m_forced = true;
    // The pass under way was forced: it reads every profile afresh.
    bool m_passForced = true;
    QTimer* m_timer = nullptr;

    bool m_watchingFirewall = false;
    // Renewed by every start and stop of the watch; a check of an older
    // watch keeps its verdict to itself.
    quint64 m_firewallGeneration = 0;
    QTimer m_firewallTimer;
};
