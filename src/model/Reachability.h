// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FirewallView.h"
#include "HubModelPlatform.h"
#include "HubModelTiming.h"
#include "LocalNetworkState.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class ConfigStore;
class RefreshPass;

// Whether phones can reach this computer: the firewall, watched while a
// titled window is shown, and the local network, looked at when the refresh
// pass asks, with the note about it that the user can hide for a while.
//
// Main thread only. Its jobs hold it weakly.
class Reachability : public QObject {
    Q_OBJECT
    Q_PROPERTY(LocalNetworkState localNetwork READ localNetwork NOTIFY localNetworkChanged)
    Q_PROPERTY(std::optional<QDateTime> localNetworkNoteHiddenAt READ localNetworkNoteHiddenAt
                   NOTIFY localNetworkNoteHiddenAtChanged)
    Q_PROPERTY(FirewallView firewall READ firewall NOTIFY firewallChanged)

public:
    // The user-preferences key of the date the Local Network note was hidden.
    static constexpr const char* noteHiddenKey = "localNetworkNoteDismissedAt";

    // Reads the note's hidden date from the preferences; starts no timer.
    // Looks at the local network whenever `pass` says it is due, and reads
    // the phones the note depends on from its rows.
    Reachability(ConfigStore& config, const RefreshPass& pass, HubModelPlatform platform, HubModelTiming timing,
                 QObject* parent = nullptr);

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

    LocalNetworkState localNetwork() const { return m_localNetwork; }
    std::optional<QDateTime> localNetworkNoteHiddenAt() const { return m_localNetworkNoteHiddenAt; }
    FirewallView firewall() const { return m_firewall; }

Q_SIGNALS:
    // Each fires only when its value really changed.
    void localNetworkChanged();
    void localNetworkNoteHiddenAtChanged();
    void firewallChanged();

private:
    void setLocalNetwork(LocalNetworkState state);
    void setLocalNetworkNoteHiddenAt(const std::optional<QDateTime>& date);
    void setFirewall(FirewallView view);
    QCoro::Task<> lookAtLocalNetwork();
    QCoro::Task<> checkFirewall(quint64 generation);

    ConfigStore& m_config;
    const RefreshPass& m_pass;
    HubModelPlatform m_platform;
    HubModelTiming m_timing;

    LocalNetworkState m_localNetwork = LocalNetworkState::checking;
    std::optional<QDateTime> m_localNetworkNoteHiddenAt;
    bool m_readingLocalNetwork = false;
    FirewallView m_firewall = FirewallView::checking;

    bool m_watchingFirewall = false;
    // Renewed by every start and stop of the watch; a check of an older
    // watch keeps its verdict to itself.
    quint64 m_firewallGeneration = 0;
    QTimer m_firewallTimer;
};
