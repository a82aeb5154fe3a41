// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ConfigStore;

// The Hub's update control: whether an update check can run now, the two
// automatic switches, and the check itself. An update is installed only at a
// moment when no phone is backing up.
//
// Main thread only.
class Updates : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool autoCheck READ autoCheck WRITE setAutoCheck NOTIFY switchesChanged)
    Q_PROPERTY(bool autoInstall READ autoInstall WRITE setAutoInstall NOTIFY switchesChanged)

public:
    // Where the last check, and the install that may follow it, stand.
    enum class Phase {
        idle,
        checking,
        upToDate,
        // A newer version is there; install() installs it.
        available,
        // install() waits until no phone is backing up.
        waiting,
        installing,
        checkFailed,
        installFailed,
    };
    struct Progress {
        Phase phase = Phase::idle;
        // The newer version, from `available` on.
        QString version;
        // The system's own words, for the two failures.
        QString error;
        friend bool operator==(const Progress&, const Progress&) = default;
    };

    using QObject::QObject;

    // Starts watching for updates; a second call does nothing.
    virtual void start() {}
    virtual bool canCheck() const { return false; }
    virtual bool autoCheck() const { return true; }
    virtual bool autoInstall() const { return false; }
    virtual void setAutoCheck(bool) {}
    virtual void setAutoInstall(bool) {}
    // Copies the stored automatic switches into autoCheck and autoInstall.
    virtual void readSwitches() {}
    // Checks now; progress() follows it. Nothing while !canCheck or while a
    // check or an install is under way.
    virtual void checkNow() {}
    virtual Progress progress() const { return {}; }
    // Installs the newer version found, once no phone is backing up; only
    // while progress() is `available`.
    virtual void install() {}

Q_SIGNALS:
    void canCheckChanged();
    void switchesChanged();
    void progressChanged();
};

// The update control of this system, reading and storing its switches in
// `config`.
std::unique_ptr<Updates> makeSystemUpdates(ConfigStore& config);
