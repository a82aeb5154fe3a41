// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LibrariesReload.h"

#include "ConfigStore.h"
#include "HubClient.h"
#include "HubLog.h"
#include "ProfilesStore.h"
#include "ServerController.h"

#include <QPointer>

using namespace Qt::StringLiterals;

QCoro::Task<> serveChangedLibraries(ServerController& server, ConfigStore& config)
{
    const ServerState state = server.state();
    if (!state.isStartingOrRunning())
        co_return;
    // The server may be destroyed while the reload request is awaited; the guard keeps restart()
    // off a dead object.
    QPointer<ServerController> supervisor(&server);
    // Only a running service is asked to reload. One that is still starting skips the request and
    // is restarted, so it reads the new file.
    if (state == ServerState::running()) {
        const HubTarget main{u"127.0.0.1"_s, config.port(), config.apiToken()};
        QCoro::Task<bool> asking = HubClient::reloadLibraries(main);
        if (co_await asking)
            co_return;
        qCWarning(hubLog).noquote() << "[Hub] the backup service did not take the changed libraries: restarting it";
    }
    if (supervisor)
        supervisor->restart();
}

void serveLibrariesOf(ProfilesStore& store, ServerController& server, ConfigStore& config)
{
    // The server is the connection's context, so the connection ends when the server is destroyed.
    // `config` is held by reference and must outlive the server.
    QObject::connect(&store, &ProfilesStore::changed, &server, [&server, &config] { serveChangedLibraries(server, config); });
}
