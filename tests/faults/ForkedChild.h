// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// A forked copy of the test process that runs one function and ends with its
// exit code, for faults that must not reach the test itself: a kill, a file
// size limit, another user. The test process is single-threaded when it
// forks, so the child may use everything the parent set up.

#include <functional>

#include <cerrno>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ForkedChild {

// Starts `body` in a child and returns the child's pid (or -1). The child
// ends with body's return value, without running the parent's exit handlers.
inline pid_t start(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// Waits for `pid` to end; its wait status, or -1.
inline int wait(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Runs `body` in a child and waits for it: its wait status.
inline int run(const std::function<int()>& body)
{
    const pid_t pid = start(body);
    return pid < 0 ? -1 : wait(pid);
}

} // namespace ForkedChild
