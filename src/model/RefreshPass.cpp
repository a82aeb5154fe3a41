// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "RefreshPass.h"

#include "ConfigStore.h"
#include "HubClient.h"
#include "NameCarrying.h"
#include "ObservedField.h"
#include "ProfilePhones.h"
#include "ProfilesStore.h"
#include "ServiceControl.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads one profile and keeps its state in `finished`, in finishing order.
QCoro::Task<> collect(QCoro::Task<PersonState> reading, std::shared_ptr<QList<PersonState>> finished)
{
    // Each read appends when it finishes. The shared list outlives the collect tasks that fill it.
    PersonState state = co_await reading;
    finished->append(std::move(state));
}

// Renames a phone on a profile's service; false without a target.
QCoro::Task<bool> renameOn(std::optional<HubTarget> target, QString phoneId, QString name)
{
    // Without a target there is no service to ask, so the rename counts as failed.
    if (!target)
        co_return false;
    co_return co_await HubClient::renamePhone(std::move(phoneId), std::move(name), *target);
}

} // namespace

RefreshPass::RefreshPass(ConfigStore& config, ProfilesStore& store, ServiceControl& service,
                         HubModelPlatform platform, HubModelTiming timing, QObject* parent)
    : QObject(parent), m_config(config), m_store(store), m_service(service), m_platform(std::move(platform)),
      m_timing(timing)
{
}

void RefreshPass::startTicking()
{
    // This is set on every call, but a second call makes no second timer and runs no extra tick.
    m_ticking = true;
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.tick);
    connect(m_timer, &QTimer::timeout, this, &RefreshPass::tick);
    m_timer->start();
    // The first tick runs now, not one interval later.
    tick();
}

void RefreshPass::tick()
{
    // A pass starts only while the service runs, no pass is under way and at least one profile
    // exists.
    const bool running = m_service.state().kind() == ServerState::Kind::running;
    if (running && !m_refreshing && !m_config.people().isEmpty()) {
        const QDateTime now = m_platform.now();
        // Otherwise the spacing check would hold passes back until the clock caught up again.
        if (m_lastRefresh && now < *m_lastRefresh)
            m_forced = true; // the clock went back
        // With a spacing of 30 s and a last pass at 12:00:00, a tick at 12:00:20 returns, and a
        // tick at 12:00:30 starts a pass.
        if (!m_forced && m_lastRefresh && m_lastRefresh->msecsTo(now) < m_timing.spacing.count())
            return;
        // This pass takes over the force and clears it, so a forceRefresh made during the pass
        // forces the next pass.
        m_passForced = m_forced;
        m_forced = false;
        // The spacing counts from the start of a pass, not its end.
        m_lastRefresh = now;
        m_refreshing = true;
        // From the event loop, so that a pass never ends inside the tick
        // that started it.
        QMetaObject::invokeMethod(this, &RefreshPass::runPass, Qt::QueuedConnection);
        return;
    }
    if (!running)
        setPreviewDiskFull(std::nullopt);
}

void RefreshPass::forceRefresh()
{
    m_forced = true;
    // If a pass is already running, tick starts nothing and m_forced stays set, so the first tick
    // after that pass ignores the spacing.
    tick();
}

QCoro::Task<> RefreshPass::runPass()
{
    QPointer<RefreshPass> self(this);
    // m_refreshing stays true until the whole pass ends, so ticks during it start nothing.
    co_await refresh();
    if (!self)
        co_return;
    // Cleared only if the object survived the pass; passFinished comes after apply has set the
    // rows.
    m_refreshing = false;
    Q_EMIT passFinished();
}

QCoro::Task<> RefreshPass::refresh()
{
    QPointer<RefreshPass> self(this);
    const QList<Profile> people = m_config.people();

    // Which libraries may have changed since the last pass; a forced pass,
    // or one the service does not tell, reads every profile.
    std::optional<QHash<int, QString>> marks;
    // A forced pass skips the changes query and leaves marks empty, so every profile is read in
    // full and no kept read is reused.
    if (!m_passForced) {
        QCoro::Task<std::optional<QHash<int, QString>>> asking =
            HubClient::changes(HubTarget{u"127.0.0.1"_s, m_config.port(), m_config.apiToken()});
        marks = co_await asking;
        if (!self)
            co_return;
    }

    // Every profile at once; the states arrive in finishing order.
    auto finished = std::make_shared<QList<PersonState>>();
    std::vector<QCoro::Task<>> reads;
    reads.reserve(size_t(people.size()));
    for (const Profile& person : people)
        reads.push_back(collect(read(person, marks ? marks->value(person.port) : QString()), finished));
    // All reads were started when their tasks were made, so awaiting them in list order only waits
    // for the slowest.
    for (QCoro::Task<>& reading : reads)
        co_await reading;
    if (!self)
        co_return;

    // In the order of the list as it is now; a profile no longer in it first.
    QHash<QString, qsizetype> position;
    // The list is read again because profiles may have been moved, added or removed while the
    // reads ran.
    const QList<Profile> current = m_config.people();
    for (qsizetype i = 0; i < current.size(); ++i)
        position.insert(current[i].id, i);
    QList<PersonState> states = std::move(*finished);
    std::stable_sort(states.begin(), states.end(), [&position](const PersonState& a, const PersonState& b) {
        // A profile removed meanwhile falls back to position 0 and sorts with the first one;
        // stable_sort keeps finishing order among ties.
        return position.value(a.person.id, 0) < position.value(b.person.id, 0);
    });

    PhonesByProfile read;
    QHash<QString, HubTarget> targets;
    QSet<QString> ids;
    for (const PersonState& state : states) {
        ids.insert(state.person.id);
        // Only profiles whose phone list was read in this pass go into `read`.
        if (state.phones)
            read.insert(state.person.id, *state.phones);
        if (state.target)
            targets.insert(state.person.id, *state.target);
    }
    // What is kept per profile goes with the profile.
    const auto gone = [&ids](const auto& entry) { return !ids.contains(entry.key()); };
    // Per-profile caches are pruned to the profiles of this pass, so a removed profile's key,
    // phones or kept read do not linger.
    m_phonesLastRead.removeIf(gone);
    m_firstSeen.removeIf(gone);
    m_keys.removeIf(gone);
    m_kept.removeIf(gone);
    // Pruning comes before noting, so each profile of this pass keeps its told mask across the
    // call.
    m_readFailures.keepOnly(ids);
    for (const PersonState& state : states)
        m_readFailures.note(state.person, state.failures);
    for (auto list = read.cbegin(); list != read.cend(); ++list)
        m_phonesLastRead.insert(list.key(), list.value());

    const PhonesByProfile shown = ProfilePhones::shown(read, m_phonesLastRead);
    // The lambda holds its own copy of targets, so it stays usable while carrying runs. A profile
    // with no target gets a failed rename.
    const NameCarrying::RenamePhone rename = [targets](QString profile, QString phoneId, QString name) {
        const auto target = targets.constFind(profile);
        return renameOn(target == targets.cend() ? std::nullopt : std::optional(*target), std::move(phoneId),
                        std::move(name));
    };
    QCoro::Task<NameCarry> carrying
        = NameCarrying::carry(read, shown, m_nameCarryFailedAt, m_platform.now(), rename);
    const NameCarry carry = co_await carrying;
    if (!self)
        co_return;
    m_nameCarryFailedAt = carry.failedAt;

    // The time is taken again after the awaits, so apply sees the time the pass ends.
    apply(states, carry.shown, m_platform.now());

    // The local network is asked for only after ticking has started and while the platform is
    // active.
    if (m_ticking && m_platform.isActive())
        Q_EMIT localNetworkDue();

    // A key the service did not take is read from the folder again next time.
    for (const PersonState& state : states) {
        // A profile reached with a key but left with an unknown summary drops its cached key, so
        // key() reads the folder again next pass.
        if (state.target && !state.summary.isKnown)
            m_keys.remove(state.person.id);
    }
}

QCoro::Task<PersonState> RefreshPass::read(Profile person, QString mark)
{
    QPointer<RefreshPass> self(this);
    // The drive function and the folder are copied into the worker's lambda, so the other thread
    // touches no member.
    const auto drive = m_platform.drive;
    const QString folder = person.folder;
    QFuture<DriveSpace> measuring = QtConcurrent::run([drive, folder] { return drive(folder); });
    const DriveSpace space = co_await measuring;

    PersonState state{.person = person, .target = std::nullopt, .summary = LibrarySummary{},
                      .phones = std::nullopt, .backups = std::nullopt, .damaged = std::nullopt,
                      .preview = std::nullopt, .free = space.free, .total = space.total, .failures = {}};
    // If the object is gone, the state is returned with only the drive space filled in.
    if (!self)
        co_return state;
    QCoro::Task<std::optional<QString>> finding = key(person);
    const std::optional<QString> found = co_await finding;
    if (!self)
        co_return state;
    if (!found) {
        // Without a key there is no target, so the row gets no service data in this pass.
        state.failures.append(ReadFailure{.kind = ReadFailure::Kind::noKey, .path = {}, .detail = {}});
        co_return state; // unreachable for this pass
    }

    const HubTarget target{u"127.0.0.1"_s, person.port, *found};
    state.target = target;
    if (const auto kept = m_kept.constFind(person.id);
        !mark.isEmpty() && kept != m_kept.cend() && kept->port == person.port && kept->mark == mark) {
        state.summary = kept->summary;
        state.phones = kept->phones;
        state.backups = kept->backups;
        state.damaged = kept->damaged;
        state.preview = kept->preview;
        co_return state;
    }
    // The five reads run side by side; each failure stays its own.
    auto failures = std::make_shared<QList<ReadFailure>>();
    const ReadFailureSink failed = [failures](const ReadFailure& failure) { failures->append(failure); };
    // All five requests start here, before the first await.
    QCoro::Task<LibrarySummary> summary = HubClient::summary(target, failed);
    QCoro::Task<std::optional<QList<PairedPhone>>> phones = HubClient::phones(target, failed);
    QCoro::Task<std::optional<QList<BackupRun>>> activity = HubClient::activity(target, failed);
    QCoro::Task<std::optional<DamagedCopies>> damaged = HubClient::damaged(target, failed);
    QCoro::Task<std::optional<PreviewPreparation>> preview = HubClient::preview(target, failed);
    state.summary = co_await summary;
    state.phones = co_await phones;
    // The one phone list of the pass also gives the summary's phone count.
    if (state.summary.isKnown && state.phones)
        state.summary.pairedDeviceCount = state.phones->size();
    state.backups = co_await activity;
    state.damaged = co_await damaged;
    state.preview = co_await preview;
    state.failures = std::move(*failures);
    if (!self)
        co_return state;
    // A read is kept only when it had a mark and all five reads succeeded; any gap drops the kept
    // read, so the next pass reads again.
    if (!mark.isEmpty() && state.failures.isEmpty() && state.summary.isKnown && state.phones && state.backups
        && state.damaged && state.preview)
        m_kept.insert(person.id, KeptRead{.port = person.port, .mark = mark, .summary = state.summary,
                                          .phones = *state.phones, .backups = *state.backups,
                                          .damaged = *state.damaged, .preview = *state.preview});
    else
        m_kept.remove(person.id);
    co_return state;
}

QCoro::Task<std::optional<QString>> RefreshPass::key(Profile profile)
{
    // A cached key is returned without touching the folder; refresh drops it when the summary
    // stays unknown.
    if (const auto cached = m_keys.constFind(profile.id); cached != m_keys.cend())
        co_return *cached;
    QPointer<RefreshPass> self(this);
    const auto readKey = m_platform.readKey;
    const QString folder = profile.folder;
    QFuture<std::optional<QString>> reading = QtConcurrent::run([readKey, folder] { return readKey(folder); });
    const std::optional<QString> found = co_await reading;
    // Only a found key is cached, so a missing key is looked for again at every pass.
    if (self && found)
        m_keys.insert(profile.id, *found);
    co_return found;
}

void RefreshPass::clearActivity(const std::optional<QString>& id)
{
    // The store is told first, then the rows are cleared here, so the feed empties without waiting
    // for the next pass.
    m_store.clearActivity(id, m_platform.now());
    RowMap rows = m_rows;
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        // With no id, every row is cleared.
        if (!id || row.key() == *id)
            row->activity.clear();
    }
    setRows(rows);
    rebuildActivity();
}

void RefreshPass::forget(const QString& id)
{
    RowMap rows = m_rows;
    // Kept reads and read-failure masks stay for now; the next refresh prunes those of profiles no
    // longer listed.
    rows.remove(id);
    setRows(rows);
    m_firstSeen.remove(id);
    m_keys.remove(id);
}

ProfileRowState RefreshPass::row(const QString& id) const
{
    const auto found = m_rows.constFind(id);
    // An unknown id gives a fresh placeholder row.
    return found == m_rows.cend() ? ProfileRowState::fresh() : *found;
}

void RefreshPass::setRows(const RowMap& rows)
{
    setObserved(this, m_rows, rows, &RefreshPass::rowsChanged);
}

void RefreshPass::setAllActivity(const QList<ActivityLine>& lines)
{
    setObserved(this, m_allActivity, lines, &RefreshPass::allActivityChanged);
}

void RefreshPass::setBackupsRead(bool read)
{
    setObserved(this, m_backupsRead, read, &RefreshPass::backupsReadChanged);
}

void RefreshPass::setTotals(const LibrarySummary& totals)
{
    setObserved(this, m_totals, totals, &RefreshPass::totalsChanged);
}

void RefreshPass::setDamagedNotice(const QString& text)
{
    setObserved(this, m_damagedNotice, text, &RefreshPass::damagedNoticeChanged);
}

void RefreshPass::setPreviewDiskFull(const std::optional<PreviewPreparation>& preview)
{
    setObserved(this, m_previewDiskFull, preview, &RefreshPass::previewDiskFullChanged);
}
