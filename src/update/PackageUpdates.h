// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Updates.h"

#include <QDBusConnection>
#include <QTimer>

#include <chrono>

class BusyGate;
class ConfigStore;

// Updates through the system's package manager, which owns the Hub's files
// when it is installed as a package: checks for a newer version of that
// package, once a day on its own and whenever asked, announces one with a
// desktop notification and installs it only when no phone is backing up.
// Without the package manager, or when the running program belongs to no
// installed package (a build tree), it can neither check nor install.
class PackageUpdates : public Updates {
    Q_OBJECT
public:
    struct Setup {
        // The package manager's bus and the notifications' bus.
        QDBusConnection system;
        QDBusConnection session;
        // The running program's file.
        QString program;
        // How long an install waits between two questions to a busy service.
        std::chrono::milliseconds gatePause = std::chrono::seconds(30);
        // When the automatic check first runs after start, and then how often.
        std::chrono::milliseconds firstCheck = std::chrono::minutes(2);
        std::chrono::milliseconds checkEvery = std::chrono::hours(24);
    };

    PackageUpdates(ConfigStore& config, Setup setup, QObject* parent = nullptr);
    ~PackageUpdates() override;

    void start() override;
    bool canCheck() const override { return m_canCheck; }
    bool autoCheck() const override { return m_autoCheck; }
    bool autoInstall() const override { return m_autoInstall; }
    void setAutoCheck(bool on) override;
    void setAutoInstall(bool on) override;
    void readSwitches() override;
    void checkNow() override;
    Progress progress() const override { return m_progress; }
    void install() override;

    // Whether start() ran.
    bool started() const { return m_started; }

private:
    // A check started by the user, or the daily one.
    enum class Asker { user, schedule };

    void findOwnPackage();
    void check(Asker asker);
    void installWhenQuiet();
    void installNow();
    void setProgress(Progress progress);
    void announce(const QString& version);
    bool busy() const;

    ConfigStore& m_config;
    Setup m_setup;
    BusyGate* m_gate;
    QTimer m_schedule;
    bool m_started = false;
    bool m_canCheck = false;
    bool m_autoCheck = true;
    bool m_autoInstall = false;
    // The installed package holding the running program.
    QString m_installed;
    // The newer package found by the last check.
    QString m_newer;
    Progress m_progress;
};
