// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QCoro/QCoroTask>

class ConfigStore;
class ProfilesStore;
class ServerController;

// After the libraries file changed: a service that runs is asked to serve
// the file as it is now, keeping every other library's uploads going; one
// that does not answer that (or is still starting) is restarted. A stopped
// service reads the file when it next starts.
QCoro::Task<> serveChangedLibraries(ServerController& server, ConfigStore& config);

// From now on, every change of `store` (add, rename, remove, move) is served
// by `server` as above.
void serveLibrariesOf(ProfilesStore& store, ServerController& server, ConfigStore& config);
