// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ChildProcessGroup.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ChildProcessGroup {

void prepare(QProcess& process)
{
    const pid_t hub = ::getpid();
    // Runs in the forked child before exec: async-signal-safe calls only.
    process.setChildProcessModifier([hub] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The Hub died between fork and prctl: the death signal was missed.
        if (::getppid() != hub)
            ::_exit(127);
    });
}

bool send(qint64 leader, int signal)
{
    if (leader <= 1)
        return false;
    return ::kill(-pid_t(leader), signal) == 0;
}

void killRest(qint64 leader)
{
    // A group outlives its leader as long as it has members, and its id is
    // not given to a new process meanwhile; an empty group is no more.
    send(leader, SIGKILL);
}

} // namespace ChildProcessGroup
