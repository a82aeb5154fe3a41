// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ServerState.h"

#include <QObject>

// What the Hub's model needs from the backup service's supervisor: its
// state, each change of it, the user's start, stop and restart, and whether
// the library's drive is full or nearly.
// ServerController is the real one; tests of the views' rules pass their own.
class ServiceControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(ServerState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool storageFull READ storageFull NOTIFY storageFullChanged)
    Q_PROPERTY(bool storageLow READ storageLow NOTIFY storageLowChanged)

public:
    using QObject::QObject;

    virtual ServerState state() const = 0;
    // Starts the service unless it is there already.
    virtual void start() = 0;
    // Stops it on the user's request; no restart follows.
    virtual void stop() = 0;
    // Stops it and starts it again with its count of automatic restarts
    // back at zero.
    virtual void restart() = 0;
    // Starts the service with its count of automatic restarts back at zero.
    virtual void startAfresh() = 0;
    // From the service's last healthy answer.
    virtual bool storageFull() const = 0;
    virtual bool storageLow() const = 0;

Q_SIGNALS:
    // Emitted only when the state really changed.
    void stateChanged(const ServerState& state);
    // Each emitted only when the value really changed, as stateChanged is.
    void storageFullChanged(bool full);
    void storageLowChanged(bool low);
};
