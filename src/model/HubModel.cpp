#include "HubModel.h"

#include "ConfigStore.h"
#include "HubClient.h"
#include "HubPaths.h"
#include "Loc.h"
#include "NameCarrying.h"
#include "LocNotifier.h"
#include "ProfilePhones.h"
#include "ProfilesStore.h"
#include "ServerController.h"

#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The note's hidden date as the preferences hold it, when it is a date.
std::optional<QDateTime> storedHiddenDate()
{
    const QVariant value = HubPaths::settings()->value(QLatin1String(HubModel::noteHiddenKey));
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// Reads one profile and keeps its state in `finished`, in finishing order.
QCoro::Task<> collect(QCoro::Task<PersonState> reading, std::shared_ptr<QList<PersonState>> finished)
{
    PersonState state = co_await reading;
    finished->append(std::move(state));
}

// Renames a phone on a profile's service; false without a target.
QCoro::Task<bool> renameOn(std::optional<HubTarget> target, QString phoneId, QString name)
{
    if (!target)
        co_return false;
    co_return co_await HubClient::renamePhone(std::move(phoneId), std::move(name), *target);
}

} // namespace

HubModel::HubModel(ConfigStore& config, ProfilesStore& store, ServerController& server, HubModelPlatform platform,
                   HubModelTiming timing, QObject* parent)
    : QObject(parent), m_config(config), m_store(store), m_server(server), m_platform(std::move(platform)),
      m_timing(timing), m_localNetworkNoteHiddenAt(storedHiddenDate())
{
    m_firewallTimer.setSingleShot(true);
    connect(&m_firewallTimer, &QTimer::timeout, this, [this] { checkFirewall(m_firewallGeneration); });

    connect(&m_config, &ConfigStore::changed, this, &HubModel::changed);
    connect(&m_config, &ConfigStore::peopleChanged, this, &HubModel::updateSelected);
    connect(&m_server, &ServerController::stateChanged, this, [this] {
        updateServiceWords();
        Q_EMIT changed();
    });
    connect(Loc::notifier(), &LocNotifier::changed, this, [this] {
        updateServiceWords();
        updateConfigNotice();
        forceRefresh();
    });
    m_statusWord = statusWord();
    m_profilesHeadline = profilesHeadline();
    updateConfigNotice();
}

template <typename T, typename Signal>
void HubModel::update(T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
}

// ---- refresh ----

void HubModel::startTicking()
{
    m_readsLocalNetwork = true;
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.tick);
    connect(m_timer, &QTimer::timeout, this, &HubModel::tick);
    m_timer->start();
    tick();
}

void HubModel::tick()
{
    const bool running = m_server.state().kind() == ServerState::Kind::running;
    if (running && !m_refreshing && !m_config.people().isEmpty()) {
        const QDateTime now = m_platform.now();
        if (m_lastRefresh && now < *m_lastRefresh)
            m_forced = true; // the clock went back
        if (!m_forced && m_lastRefresh && m_lastRefresh->msecsTo(now) < m_timing.spacing.count())
            return;
        m_passForced = m_forced;
        m_forced = false;
        m_lastRefresh = now;
        m_refreshing = true;
        // From the event loop, so that a pass never ends inside the tick
        // that started it.
        QMetaObject::invokeMethod(this, &HubModel::runPass, Qt::QueuedConnection);
        return;
    }
    if (!running)
        setPreviewDiskFull(std::nullopt);
}

void HubModel::forceRefresh()
{
    m_forced = true;
    tick();
}

QCoro::Task<> HubModel::runPass()
{
    QPointer<HubModel> self(this);
    co_await refresh();
    if (!self)
        co_return;
    m_refreshing = false;
    Q_EMIT passFinished();
}

QCoro::Task<> HubModel::refresh()
{
    QPointer<HubModel> self(this);
    const QList<Profile> people = m_config.people();

    // Which libraries may have changed since the last pass; a forced pass,
    // or one the service does not tell, reads every profile.
    std::optional<QHash<int, QString>> marks;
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
    for (QCoro::Task<>& reading : reads)
        co_await reading;
    if (!self)
        co_return;

    // In the order of the list as it is now; a profile no longer in it first.
    QHash<QString, qsizetype> position;
    const QList<Profile> current = m_config.people();
    for (qsizetype i = 0; i < current.size(); ++i)
        position.insert(current[i].id, i);
    QList<PersonState> states = std::move(*finished);
    std::stable_sort(states.begin(), states.end(), [&position](const PersonState& a, const PersonState& b) {
        return position.value(a.person.id, 0) < position.value(b.person.id, 0);
    });

    PhonesByProfile read;
    QHash<QString, HubTarget> targets;
    QSet<QString> ids;
    for (const PersonState& state : states) {
        ids.insert(state.person.id);
        if (state.phones)
            read.insert(state.person.id, *state.phones);
        if (state.target)
            targets.insert(state.person.id, *state.target);
    }
    // What is kept per profile goes with the profile.
    const auto gone = [&ids](const auto& entry) { return !ids.contains(entry.key()); };
    m_phonesLastRead.removeIf(gone);
    m_firstSeen.removeIf(gone);
    m_keys.removeIf(gone);
    m_kept.removeIf(gone);
    m_readFailures.keepOnly(ids);
    for (const PersonState& state : states)
        m_readFailures.note(state.person, state.failures);
    for (auto list = read.cbegin(); list != read.cend(); ++list)
        m_phonesLastRead.insert(list.key(), list.value());

    const PhonesByProfile shown = ProfilePhones::shown(read, m_phonesLastRead);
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

    apply(states, carry.shown, m_platform.now());

    if (m_readsLocalNetwork && m_platform.isActive())
        lookAtLocalNetwork();

    // A key the service did not take is read from the folder again next time.
    for (const PersonState& state : states) {
        if (state.target && !state.summary.isKnown)
            m_keys.remove(state.person.id);
    }
}

QCoro::Task<PersonState> HubModel::read(Profile person, QString mark)
{
    QPointer<HubModel> self(this);
    const auto drive = m_platform.drive;
    const QString folder = person.folder;
    QFuture<DriveSpace> measuring = QtConcurrent::run([drive, folder] { return drive(folder); });
    const DriveSpace space = co_await measuring;

    PersonState state{.person = person, .target = std::nullopt, .summary = LibrarySummary{},
                      .phones = std::nullopt, .backups = std::nullopt, .damaged = std::nullopt,
                      .preview = std::nullopt, .free = space.free, .total = space.total, .failures = {}};
    if (!self)
        co_return state;
    QCoro::Task<std::optional<QString>> finding = key(person);
    const std::optional<QString> found = co_await finding;
    if (!self)
        co_return state;
    if (!found) {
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
    if (!mark.isEmpty() && state.failures.isEmpty() && state.summary.isKnown && state.phones && state.backups
        && state.damaged && state.preview)
        m_kept.insert(person.id, KeptRead{.port = person.port, .mark = mark, .summary = state.summary,
                                          .phones = *state.phones, .backups = *state.backups,
                                          .damaged = *state.damaged, .preview = *state.preview});
    else
        m_kept.remove(person.id);
    co_return state;
}

QCoro::Task<std::optional<QString>> HubModel::key(Profile person)
{
    if (const auto cached = m_keys.constFind(person.id); cached != m_keys.cend())
        co_return *cached;
    QPointer<HubModel> self(this);
    const auto readKey = m_platform.readKey;
    const QString folder = person.folder;
    QFuture<std::optional<QString>> reading = QtConcurrent::run([readKey, folder] { return readKey(folder); });
    const std::optional<QString> found = co_await reading;
    if (self && found)
        m_keys.insert(person.id, *found);
    co_return found;
}

// ---- reachability ----

QCoro::Task<> HubModel::lookAtLocalNetwork()
{
    if (m_readingLocalNetwork)
        co_return;
    m_readingLocalNetwork = true;
    QPointer<HubModel> self(this);
    QCoro::Task<LocalNetworkState> reading = m_platform.readLocalNetwork(m_timing.localNetworkLimit);
    const LocalNetworkState state = co_await reading;
    if (!self)
        co_return;
    m_readingLocalNetwork = false;
    if (m_platform.isActive())
        noteLocalNetwork(state);
}

void HubModel::startFirewallWatch()
{
    if (m_watchingFirewall)
        return;
    m_watchingFirewall = true;
    checkFirewall(++m_firewallGeneration);
}

void HubModel::stopFirewallWatch()
{
    m_watchingFirewall = false;
    ++m_firewallGeneration;
    m_firewallTimer.stop();
}

QCoro::Task<> HubModel::checkFirewall(quint64 generation)
{
    QPointer<HubModel> self(this);
    if (m_platform.titledWindowShown()) {
        QCoro::Task<FirewallView> reading = m_platform.readFirewall(m_config.port());
        const FirewallView view = co_await reading;
        if (!self || generation != m_firewallGeneration)
            co_return;
        setFirewall(view);
    }
    const bool blocked = m_firewall == FirewallView::blockedApp || m_firewall == FirewallView::blockedAll;
    m_firewallTimer.start(blocked ? m_timing.firewallBlocked : m_timing.firewallOther);
}

void HubModel::noteLocalNetwork(LocalNetworkState state)
{
    if (state == LocalNetworkState::checking)
        return;
    setLocalNetwork(state);
    if (state == LocalNetworkState::allowed && m_localNetworkNoteHiddenAt) {
        setLocalNetworkNoteHiddenAt(std::nullopt);
        HubPaths::settings()->remove(QLatin1String(noteHiddenKey));
    }
}

bool HubModel::showsLocalNetworkNote() const
{
    if (m_localNetwork != LocalNetworkState::off)
        return false;
    if (!m_localNetworkNoteHiddenAt)
        return true;
    constexpr qint64 twoDays = 172'800'000;
    const QDateTime now = m_platform.now();
    for (const ProfileRowState& row : m_rows) {
        for (const PairedPhone& phone : row.phones) {
            if (phone.movedAt)
                continue;
            QDateTime since = *m_localNetworkNoteHiddenAt;
            if (phone.lastSeenAt && *phone.lastSeenAt > since)
                since = *phone.lastSeenAt;
            if (since.msecsTo(now) >= twoDays)
                return true;
        }
    }
    return false;
}

void HubModel::hideLocalNetworkNote()
{
    const QDateTime now = m_platform.now().toUTC();
    setLocalNetworkNoteHiddenAt(now);
    HubPaths::settings()->setValue(QLatin1String(noteHiddenKey), now.toString(Qt::ISODateWithMs));
}

// ---- observable state ----

void HubModel::setSelectedId(const std::optional<QString>& id)
{
    update(m_selectedId, id, &HubModel::selectedIdChanged);
    updateSelected();
}

std::optional<Profile> HubModel::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const Profile& profile : m_config.people()) {
        if (profile.id == *m_selectedId)
            return profile;
    }
    return std::nullopt;
}

void HubModel::updateSelected()
{
    update(m_selected, selected(), &HubModel::selectedChanged);
}

void HubModel::setTab(HubTab tab)
{
    update(m_tab, tab, &HubModel::tabChanged);
}

ProfileRowState HubModel::row(const QString& id) const
{
    const auto found = m_rows.constFind(id);
    return found == m_rows.cend() ? ProfileRowState::fresh() : *found;
}

void HubModel::setRows(const RowMap& rows)
{
    update(m_rows, rows, &HubModel::rowsChanged);
}

void HubModel::setAllActivity(const QList<ActivityLine>& lines)
{
    update(m_allActivity, lines, &HubModel::allActivityChanged);
}

void HubModel::setBackupsRead(bool read)
{
    update(m_backupsRead, read, &HubModel::backupsReadChanged);
}

void HubModel::setTotals(const LibrarySummary& totals)
{
    update(m_totals, totals, &HubModel::totalsChanged);
}

void HubModel::setDamagedNotice(const QString& text)
{
    update(m_damagedNotice, text, &HubModel::damagedNoticeChanged);
}

void HubModel::setPreviewDiskFull(const std::optional<PreviewPreparation>& preview)
{
    update(m_previewDiskFull, preview, &HubModel::previewDiskFullChanged);
}

void HubModel::setAddProfileShown(bool shown)
{
    update(m_addProfileShown, shown, &HubModel::addProfileShownChanged);
}

void HubModel::setAddPhoneFor(const std::optional<QString>& id)
{
    update(m_addPhoneFor, id, &HubModel::addPhoneForChanged);
}

void HubModel::setWhosePhoneShown(bool shown)
{
    update(m_whosePhoneShown, shown, &HubModel::whosePhoneShownChanged);
}

void HubModel::setFirstProfileShown(bool shown)
{
    update(m_firstProfileShown, shown, &HubModel::firstProfileShownChanged);
}

void HubModel::setOneFolderCodeShown(bool shown)
{
    update(m_oneFolderCodeShown, shown, &HubModel::oneFolderCodeShownChanged);
}

void HubModel::setConfirm(const std::optional<ConfirmRequest>& request)
{
    update(m_confirm, request, &HubModel::confirmChanged);
}

void HubModel::setPrompt(const std::optional<PromptRequest>& request)
{
    update(m_prompt, request, &HubModel::promptChanged);
}

void HubModel::setLocalNetwork(LocalNetworkState state)
{
    update(m_localNetwork, state, &HubModel::localNetworkChanged);
}

void HubModel::setLocalNetworkNoteHiddenAt(const std::optional<QDateTime>& date)
{
    update(m_localNetworkNoteHiddenAt, date, &HubModel::localNetworkNoteHiddenAtChanged);
}

void HubModel::setFirewall(FirewallView view)
{
    update(m_firewall, view, &HubModel::firewallChanged);
}

void HubModel::updateConfigNotice()
{
    const QString text = m_config.savesHeldBack()
                             ? Loc::tf(u"Pelorin Hub couldn't read {0}, so nothing you change is saved until it can be "
                                       u"read. Check the file's permissions, then quit Pelorin Hub and open it again."_s,
                                       m_config.fileURL())
                             : QString();
    update(m_configNotice, text, &HubModel::configNoticeChanged);
}

void HubModel::setNotice(const std::optional<Notice>& notice)
{
    update(m_notice, notice, &HubModel::noticeChanged);
}
