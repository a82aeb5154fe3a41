#pragma once

#include "BusyGate.h"
#include "ProgramWatch.h"

#include <QObject>
#include <QString>

#include <chrono>

class ConfigStore;

// Restarts the Hub on a program file that replaced it on disk (a package
// upgrade, whoever ran it), at a moment when no phone is backing up: it then
// asks the application to quit, and once the quit has stopped the service
// and released the instance lock, startNewCopy() starts the new program
// with --login, so that it comes up without a window and starts the service
// on the new version. Main thread.
class HubRelaunch : public QObject {
    Q_OBJECT
public:
    HubRelaunch(ConfigStore& config, const QString& programPath, std::chrono::milliseconds pause,
                QObject* parent = nullptr);

    // The application quit to relaunch.
    bool requested() const { return m_requested; }

    // Starts the program at the watched path, detached, with --login; run
    // after the instance lock is released. False when it cannot start.
    bool startNewCopy() const;

private:
    ProgramWatch m_watch;
    BusyGate m_gate;
    bool m_requested = false;
};
