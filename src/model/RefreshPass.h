// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ActivityLine.h"
#include "BackupRun.h"
#include "HubModelPlatform.h"
#include "HubModelTiming.h"
#include "KeptRead.h"
#include "LibrarySummary.h"
#include "NameCarry.h"
#include "PersonState.h"
#include "PhonesByProfile.h"
#include "PreviewPreparation.h"
#include "Profile.h"
#include "ProfileProblem.h"
#include "ProfileRowState.h"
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
class ServiceControl;

// Reads the profiles' services now and again. Every few seconds it decides
// whether to read them again; a pass reads every profile at once and turns
// the answers into one row per profile, the totals, the notices the reads
// give, and an activity feed over all of them.
//
// Main thread only. Its jobs hold it weakly: a job that resumes after it is
// gone does nothing more.
class RefreshPass : public QObject {
    Q_OBJECT

public:
    using RowMap = QHash<QString, ProfileRowState>;

private:
    Q_PROPERTY(RowMap rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QList<ActivityLine> allActivity READ allActivity NOTIFY allActivityChanged)
    Q_PROPERTY(bool backupsRead READ backupsRead NOTIFY backupsReadChanged)
    Q_PROPERTY(LibrarySummary totals READ totals NOTIFY totalsChanged)
    Q_PROPERTY(QString damagedNotice READ damagedNotice NOTIFY damagedNoticeChanged)
    Q_PROPERTY(std::optional<PreviewPreparation> previewDiskFull READ previewDiskFull NOTIFY previewDiskFullChanged)

public:
    // Starts no timer.
    RefreshPass(ConfigStore& config, ProfilesStore& store, ServiceControl& service, HubModelPlatform platform,
                HubModelTiming timing, QObject* parent = nullptr);

    // Starts the tick timer, once, and ticks at once; from then on passes
    // end by asking for a look at the local network. The timer lives as
    // long as this object.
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
    // Clears the activity of one profile, or of all without an id, at once.
    void clearActivity(const std::optional<QString>& id);
    // Forgets a removed profile: its row, its problems' dates, its key.
    void forget(const QString& id);
    // The profile's access key, from the cache or read from its folder.
    QCoro::Task<std::optional<QString>> key(Profile profile);

    RowMap rows() const { return m_rows; }
    // rows()[id], or a row with the start values.
    ProfileRowState row(const QString& id) const;
    QList<ActivityLine> allActivity() const { return m_allActivity; }
    bool backupsRead() const { return m_backupsRead; }
    LibrarySummary totals() const { return m_totals; }
    QString damagedNotice() const { return m_damagedNotice; }
    std::optional<PreviewPreparation> previewDiskFull() const { return m_previewDiskFull; }

Q_SIGNALS:
    // Each fires only when its value really changed.
    void rowsChanged();
    void allActivityChanged();
    void backupsReadChanged();
    void totalsChanged();
    void damagedNoticeChanged();
    void previewDiskFullChanged();
    // A pass of a ticking refresh has applied its reads while one of the
    // application's windows has the focus: time to look at the local network.
    void localNetworkDue();
    // A pass has applied its reads (or ended because this object went away).
    void passFinished();

private:
    void setRows(const RowMap& rows);
    void setAllActivity(const QList<ActivityLine>& lines);
    void setBackupsRead(bool read);
    void setTotals(const LibrarySummary& totals);
    void setDamagedNotice(const QString& text);
    void setPreviewDiskFull(const std::optional<PreviewPreparation>& preview);
    // Rebuilds allActivity from the last pass's runs, leaving out cleared ones.
    void rebuildActivity();

    QCoro::Task<> runPass();
    QCoro::Task<> refresh();
    // `mark` is the profile's change mark of this pass; empty: read anyway.
    QCoro::Task<PersonState> read(Profile profile, QString mark);

    ConfigStore& m_config;
    ProfilesStore& m_store;
    ServiceControl& m_service;
    HubModelPlatform m_platform;
    HubModelTiming m_timing;

    RowMap m_rows;
    QList<ActivityLine> m_allActivity;
    bool m_backupsRead = false;
    LibrarySummary m_totals;
    QString m_damagedNotice;
    std::optional<PreviewPreparation> m_previewDiskFull;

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
    bool m_ticking = false;
    QTimer* m_timer = nullptr;
};
