// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "CommandOutput.h"
#include "InstanceLock.h"

#include <QStringList>

#include <memory>

class LocalContext;

// Runs the command line's commands where the one writer is. Takes the
// instance lock when it can: then the commands run here, on a LocalContext,
// as long as this object lives; otherwise a Hub holds the lock and the
// commands go to it over its socket.
class CommandRoute {
public:
    CommandRoute();
    ~CommandRoute();
    CommandRoute(const CommandRoute&) = delete;
    CommandRoute& operator=(const CommandRoute&) = delete;

    // One command; its exit status.
    int run(const QStringList& words);
    // `setup` without arguments: the questions on the terminal, then
    // `setup NAME FOLDER` and `pair NAME`.
    int setup();

private:
    InstanceLock m_lock;
    CommandOutput m_output;
    std::unique_ptr<LocalContext> m_local;
};
