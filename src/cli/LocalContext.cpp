// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LocalContext.h"

#include "ConfigStore.h"
#include "LibrariesReload.h"
#include "ServerController.h"
#include "ServiceSession.h"

#include <QCoro/QCoroSignal>

LocalContext::LocalContext()
    : m_store(ConfigStore::shared())
    , m_hub(ConfigStore::shared(), m_store, ServerController::shared())
    , m_context{ConfigStore::shared(), m_store, ServerController::shared(), m_hub, true}
{
    serveLibrariesOf(m_store, ServerController::shared(), ConfigStore::shared());
}

void LocalContext::settle()
{
    if (m_hub.isRefreshing())
        QCoro::waitFor(qCoro(&m_hub, &HubModel::passFinished, ServiceSession::passWait));
}

LocalContext::~LocalContext()
{
    ServerController::shared().shutdownAndWait();
}
