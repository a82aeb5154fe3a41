// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FirewallView.h"
#include "FolderChoiceModel.h"
#include "LocalNetworkState.h"
#include "Profile.h"
#include "ServerState.h"
#include "SetupStep.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HubModel;
class PairWaitModel;

// The readings of the setup wizard's connect step; the defaults ask the system.
struct SetupReadings {
    std::function<QCoro::Task<FirewallView>()> firewall;
    std::function<QCoro::Task<LocalNetworkState>()> localNetwork;
    // The pause between two rounds of readings.
    std::chrono::milliseconds pause{3000};
};

// What the setup wizard knows and does: the step, the profile it made or
// resumed, the backup service on the way to the connect step, the firewall
// and local network readings while the connect step is shown, the pairing
// step's key, and marking setup complete. Main thread; the slow work runs in
// background jobs whose results come back here.
class SetupWizardModel : public QObject {
    Q_OBJECT
public:
    // Resumes the first profile in the configuration when there is one.
    // `appActive`: whether the application is the active one now.
    SetupWizardModel(HubModel& hub, FolderChoiceModel::Services folderServices, bool isLaptop, bool appActive,
                     SetupReadings readings = {}, QObject* parent = nullptr);
    ~SetupWizardModel() override;

    // The Hub's model, for what the steps show of the service and the
    // settings and do with them.
    HubModel& hub() const { return m_hub; }
    FolderChoiceModel& folder() { return *m_folder; }

    SetupStep step() const { return m_step; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    void setName(const QString& name);

    // "Setting up…", "Finish" or "Next", translated.
    QString nextText() const;
    bool canGoBack() const;
    bool canAdvance() const;
    void goBack();
    // Moves on; on the profile step this makes the profile first, and on
    // the last step it runs finished().
    void goNext();

    std::optional<Profile> profile() const { return m_profile; }
    // The folder's key was there before this run made the profile.
    bool keptKey() const { return m_keptKey; }
    bool hadPhones() const { return m_hadPhones; }
    std::optional<QString> existingPhone() const { return m_existingPhone; }
    // The profile folder's access key for manual entry, once read.
    std::optional<QString> key() const { return m_key; }
    PairWaitModel* pairModel() const { return m_pairModel.get(); }
    // "<first LAN address>:<port>".
    QString address() const;

    FirewallView firewall() const { return m_firewall; }
    // The firewall's verdict in words, for the service's port.
    QString firewallText() const;
    // The local network reading, or checking until one finished while the
    // application was the active one.
    LocalNetworkState shownLocalNetwork() const;
    void setAppActive(bool active);
    bool appActive() const { return m_appInFront; }

    bool isLaptop() const { return m_isLaptop; }
    // The finish step's switches, the Hub's own: launching at login is stored
    // only when the autostart entry followed; keeping awake is stored at
    // once. A change from elsewhere (the tray, Settings) shows here too.
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool enabled);
    bool keepAwake() const;
    void setKeepAwake(bool enabled);

Q_SIGNALS:
    // After any change of what the wizard shows.
    void changed();
    // The user finished the wizard.
    void finished();

private:
    void setStep(SetupStep step);
    void enterStep();
    QCoro::Task<> ensureProfile();
    void fail(const QString& message);
    static bool hasKeyFile(const QString& folder);
    // One reading of the firewall (and of the local network); the next one is
    // m_watchTimer's, so nothing waits between readings once the step is left.
    static QCoro::Task<> watch(QPointer<SetupWizardModel> self, quint64 run);
    static QCoro::Task<> loadKey(QPointer<SetupWizardModel> self);
    void stopWatching();

    HubModel& m_hub;
    SetupReadings m_readings;
    bool m_isLaptop;
    SetupStep m_step = SetupStep::welcome;
    QString m_name;
    QString m_error;
    bool m_busy = false;
    std::optional<Profile> m_profile;
    std::unique_ptr<FolderChoiceModel> m_folder;
    std::unique_ptr<PairWaitModel> m_pairModel;
    bool m_hadPhones = false;
    std::optional<QString> m_existingPhone;
    bool m_keptKey = false;
    FirewallView m_firewall = FirewallView::checking;
    LocalNetworkState m_localNetwork = LocalNetworkState::checking;
    bool m_localNetworkLooked = false;
    bool m_appInFront;
    std::optional<QString> m_key;
    bool m_keyLoading = false;
    // The watch loop under way (0: none) and the last number given out.
    quint64 m_watchRun = 0;
    quint64 m_watchRuns = 0;
    QTimer m_watchTimer;
};
