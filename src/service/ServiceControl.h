// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ServerState.h"

#include <QObject>

// What the Hub's model needs from the backup service's supervisor: its
// state, each change of it, and the user's start, stop and restart.
// ServerController is the real one; tests of the views' rules pass their own.
class ServiceControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(ServerState state READ state NOTIFY stateChanged)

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

Q_SIGNALS:
    // Emitted only when the state really changed.
    void stateChanged(const ServerState& state);
};
