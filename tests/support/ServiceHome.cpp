// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServiceHome.h"

#include "BackupService.h"
#include "FolderKeys.h"
#include "HubClient.h"
#include "LibrariesReload.h"
#include "ServiceRuns.h"
#include "config/AwaitTask.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Members are built in declaration order: root, then config, then store and server, both of which
// take config. The address function always returns loopback.
ServiceHome::ServiceHome(const QString& root)
    : root(root)
    , config(root + u"/hub/config.json"_s, root + u"/main"_s, [] { return u"127.0.0.1"_s; })
    , store(config)
    , server(config, {}, Timing{}, false)
{
    // The port is free only at this moment; another process could take it before the service
    // binds.
    config.setPort(freePort());
    config.setSetupCompleted(true);
    // Saved before serving libraries, so the file on disk already holds the port and the finished
    // setup.
    config.save();
    serveLibrariesOf(store, server, config);
}

ServiceHome::~ServiceHome()
{
    server.shutdown();
}

Profile ServiceHome::add(const QString& name, const QString& folder)
{
    // awaitTask blocks until the store's task ends; an empty folder means <root>/libraries/<name>.
    const auto added = awaitTask(store.add(name, folder.isEmpty() ? root + u"/libraries/"_s + name : folder));
    return added.ok() ? added.value() : Profile{};
}

bool ServiceHome::run()
{
    server.start();
    // Up to 30 seconds for the service, then up to 30 more per profile, each poll running the
    // health check to completion.
    if (!QTest::qWaitFor([this] { return server.state() == ServerState::running(); }, 30000))
        return false;
    for (const Profile& profile : config.people()) {
        if (!QTest::qWaitFor([&] { return QCoro::waitFor(HubClient::healthy(profile.port)); }, 30000))
            return false;
    }
    return true;
}

QString ServiceHome::outputTail() const
{
    return server.outputTail().join(u'\n');
}

QString ServiceHome::keyOf(const Profile& profile)
{
    // An empty string when the folder holds no readable key.
    return FolderKeys::readKey(profile.folder).value_or(QString());
}

std::optional<QJsonObject> ServiceHome::phone(const Profile& profile, const QStringList& arguments)
{
    return BackupService::runPhone(quint16(profile.port), keyOf(profile), arguments);
}
