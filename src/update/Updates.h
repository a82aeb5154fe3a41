#pragma once

#include <QObject>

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
    // Checks now, showing its progress and outcome; nothing while !canCheck.
    virtual void checkNow() {}

Q_SIGNALS:
    void canCheckChanged();
    void switchesChanged();
};

// The update control of this system, reading and storing its switches in
// `config`.
std::unique_ptr<Updates> makeSystemUpdates(ConfigStore& config);
