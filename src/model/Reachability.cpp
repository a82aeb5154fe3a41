// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Reachability.h"

#include "ConfigStore.h"
#include "HubPaths.h"
#include "ObservedField.h"
#include "RefreshPass.h"

#include <QPointer>
#include <QSettings>

namespace {

// The note's hidden date as the preferences hold it, when it is a date.
std::optional<QDateTime> storedHiddenDate()
{
    // A missing value, or one that does not convert to a valid date, counts as a note that was
    // never hidden.
    const QVariant value = HubPaths::settings()->value(QLatin1String(Reachability::noteHiddenKey));
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    // Normalised to UTC, the same form that hideLocalNetworkNote stores.
    return date.toUTC();
}

} // namespace

Reachability::Reachability(ConfigStore& config, const RefreshPass& pass, HubModelPlatform platform,
                           HubModelTiming timing, QObject* parent)
    : QObject(parent), m_config(config), m_pass(pass), m_platform(std::move(platform)), m_timing(timing),
      m_localNetworkNoteHiddenAt(storedHiddenDate())
{
    m_firewallTimer.setSingleShot(true);
    // Each timeout checks with the generation current at that moment, so a re-check always belongs
    // to the watch that is running.
    connect(&m_firewallTimer, &QTimer::timeout, this, [this] { checkFirewall(m_firewallGeneration); });
    connect(&pass, &RefreshPass::localNetworkDue, this, [this] { lookAtLocalNetwork(); });
}

QCoro::Task<> Reachability::lookAtLocalNetwork()
{
    // One reading at a time: a request that comes while one is under way is dropped, not queued.
    if (m_readingLocalNetwork)
        co_return;
    m_readingLocalNetwork = true;
    QPointer<Reachability> self(this);
    QCoro::Task<LocalNetworkState> reading = m_platform.readLocalNetwork(m_timing.localNetworkLimit);
    const LocalNetworkState state = co_await reading;
    // The object may have been destroyed during the reading; if so, none of its members are
    // touched.
    if (!self)
        co_return;
    m_readingLocalNetwork = false;
    // A reading that ends while the platform is not active is dropped, and the last recorded state
    // stays.
    if (m_platform.isActive())
        noteLocalNetwork(state);
}

void Reachability::startFirewallWatch()
{
    if (m_watchingFirewall)
        return;
    m_watchingFirewall = true;
    // The pre-increment gives this check a generation that differs from any check begun before a
    // stop, so such an older check drops its verdict.
    checkFirewall(++m_firewallGeneration);
}

void Reachability::stopFirewallWatch()
{
    m_watchingFirewall = false;
    // Bumping the generation makes a reading still in flight drop its result, and it does not arm
    // the timer again.
    ++m_firewallGeneration;
    m_firewallTimer.stop();
}

QCoro::Task<> Reachability::checkFirewall(quint64 generation)
{
    QPointer<Reachability> self(this);
    // With no titled window the firewall is not read, but the timer is still armed on the last
    // known view, so polling goes on until the watch stops.
    if (m_platform.titledWindowShown()) {
        QCoro::Task<FirewallView> reading = m_platform.readFirewall(m_config.port());
        const FirewallView view = co_await reading;
        if (!self || generation != m_firewallGeneration)
            co_return;
        setFirewall(view);
    }
    // The view decides the next delay: blockedApp or blockedAll waits firewallBlocked, while
    // checking or any other view waits firewallOther.
    const bool blocked = m_firewall == FirewallView::blockedApp || m_firewall == FirewallView::blockedAll;
    m_firewallTimer.start(blocked ? m_timing.firewallBlocked : m_timing.firewallOther);
}

void Reachability::noteLocalNetwork(LocalNetworkState state)
{
    // `checking` carries no verdict, so the last recorded state is kept.
    if (state == LocalNetworkState::checking)
        return;
    setLocalNetwork(state);
    // Once access is allowed, the hidden date is cleared both in memory and in the preferences, so
    // it does not come back at the next start.
    if (state == LocalNetworkState::allowed && m_localNetworkNoteHiddenAt) {
        setLocalNetworkNoteHiddenAt(std::nullopt);
        HubPaths::settings()->remove(QLatin1String(noteHiddenKey));
    }
}

bool Reachability::showsLocalNetworkNote() const
{
    if (m_localNetwork != LocalNetworkState::off)
        return false;
    if (!m_localNetworkNoteHiddenAt)
        return true;
    // 48 hours in milliseconds: 48 × 3600 × 1000.
    constexpr qint64 twoDays = 172'800'000;
    const QDateTime now = m_platform.now();
    const RefreshPass::RowMap rows = m_pass.rows();
    for (const ProfileRowState& row : rows) {
        for (const PairedPhone& phone : row.phones) {
            // Phones with a movedAt time are skipped, so they never bring the note back.
            if (phone.movedAt)
                continue;
            // The wait runs from the later of the hiding and the phone's last contact. Hidden at
            // noon Monday and seen at noon Tuesday, a silent phone brings the note back at noon
            // Thursday.
            QDateTime since = *m_localNetworkNoteHiddenAt;
            if (phone.lastSeenAt && *phone.lastSeenAt > since)
                since = *phone.lastSeenAt;
            if (since.msecsTo(now) >= twoDays)
                return true;
        }
    }
    // The note is hidden, and every phone counted was heard from within two days, or there is no
    // phone to count.
    return false;
}

void Reachability::hideLocalNetworkNote()
{
    const QDateTime now = m_platform.now().toUTC();
    setLocalNetworkNoteHiddenAt(now);
    // Written as ISO text with milliseconds, which storedHiddenDate reads back through
    // QVariant::toDateTime.
    HubPaths::settings()->setValue(QLatin1String(noteHiddenKey), now.toString(Qt::ISODateWithMs));
}

void Reachability::setLocalNetwork(LocalNetworkState state)
{
    setObserved(this, m_localNetwork, state, &Reachability::localNetworkChanged);
}

void Reachability::setLocalNetworkNoteHiddenAt(const std::optional<QDateTime>& date)
{
    setObserved(this, m_localNetworkNoteHiddenAt, date, &Reachability::localNetworkNoteHiddenAtChanged);
}

void Reachability::setFirewall(FirewallView view)
{
    setObserved(this, m_firewall, view, &Reachability::firewallChanged);
}
