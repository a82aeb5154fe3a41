// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// Helpers shared by the hub model's tests: a model with the desktop's
// functions replaced by recorders, and waiting for its passes.

#include "HubModel.h"
#include "HubModelPlatform.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>

namespace ModelTestSupport {

// What the model asked of the desktop.
struct Desktop {
    QStringList copied;
    QList<QUrl> opened;
    QStringList folders;
};

// The real platform with the desktop replaced by `desktop`, never active,
// no titled window: passes do not look at the local network.
inline HubModelPlatform platform(const std::shared_ptr<Desktop>& desktop)
{
    HubModelPlatform platform = HubModelPlatform::system();
    platform.copyText = [desktop](const QString& text) { desktop->copied << text; };
    platform.openUrl = [desktop](const QUrl& url) { desktop->opened << url; };
    platform.showFolder = [desktop](const QString& folder) { desktop->folders << folder; };
    platform.isActive = [] { return false; };
    platform.titledWindowShown = [] { return false; };
    return platform;
}

// Runs `start` (which forces a pass) and waits until that pass has applied.
template <typename Start>
bool passAfter(HubModel& model, Start start, int timeoutMs = 60000)
{
    if (!QTest::qWaitFor([&model] { return !model.isRefreshing(); }, timeoutMs))
        return false;
    QSignalSpy finished(&model, &HubModel::passFinished);
    start();
    return finished.wait(timeoutMs);
}

// Forces a pass and waits until it has applied.
inline bool pass(HubModel& model)
{
    return passAfter(model, [&model] { model.forceRefresh(); });
}

} // namespace ModelTestSupport
