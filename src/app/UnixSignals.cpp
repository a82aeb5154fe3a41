// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "UnixSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe is global because a signal handler cannot reach the object; write end at index 1, read
// end at index 0.
int pipeFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // The handler only calls write(), which may run inside a signal handler. The non-blocking
    // write end means a full pipe drops the byte instead of blocking, and bytes already in the
    // pipe still wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

UnixSignals::UnixSignals(QObject* parent)
    : QObject(parent)
{
    // If the pipe cannot be made, no handlers are installed, so the three signals keep their
    // default action.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drains every pending byte, so several signals that arrive together give one
        // quitRequested.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        Q_EMIT quitRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by one of these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
