// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServiceLocation.h"

#include "HubPaths.h"

#include <QFileInfo>

namespace {

bool isExecutableFile(const QString& path)
{
    // A directory or a path that does not exist is not a file, so either gives false.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

std::optional<ServiceLocation> ServiceLocation::locateNodeAndServer()
{
    return locateNodeAndServer(HubPaths::resourcesFolder(), systemRuntimes());
}

std::optional<ServiceLocation> ServiceLocation::locateNodeAndServer(const QString& resources,
                                                                    const QStringList& runtimes)
{
    // The script must exist before any runtime is tried; without it no runtime is returned at all.
    const QString script = resources + QStringLiteral("/Server/server.js");
    if (!QFileInfo::exists(script))
        return std::nullopt;
    const QString bundled = resources + QStringLiteral("/node/bin/pelorin-hub-node");
    // The bundled runtime wins over every entry of `runtimes`, even when a system runtime is
    // installed.
    if (isExecutableFile(bundled))
        return ServiceLocation{bundled, script};
    // Tried in list order; with an empty list only the bundled runtime can be found.
    for (const QString& runtime : runtimes) {
        if (isExecutableFile(runtime))
            return ServiceLocation{runtime, script};
    }
    return std::nullopt;
}

QStringList ServiceLocation::systemRuntimes()
{
    // /usr/bin comes first, so the distribution's node is taken over one under /usr/local when
    // both are executable.
    return {QStringLiteral("/usr/bin/node"), QStringLiteral("/usr/local/bin/node")};
}
