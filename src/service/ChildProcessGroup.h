// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QtGlobal>

class QProcess;

// Keeps a child and everything it starts in one process group that ends with
// the Hub: the child leads its own session and process group, and the kernel
// sends it SIGTERM when the Hub dies without stopping it (a crash, SIGKILL),
// so a later Hub does not find the service's ports taken. When the child
// itself ends, however it ends, the rest of its group goes with it.
namespace ChildProcessGroup {

// Sets the child-process modifier of `process`; call before starting it.
void prepare(QProcess& process);

// Sends `signal` to the process group that the child `leader` leads. Does
// nothing, and returns false, for an id that no started child can have.
bool send(qint64 leader, int signal);

// Kills what is left of the group of `leader` once the leader itself has
// ended: children that it started and that got no signal from its end.
void killRest(qint64 leader);

} // namespace ChildProcessGroup
