// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the backup service's runtime and script lie.
struct ServiceLocation {
    // The Node runtime to run.
    QString node;
    // The full path of Server/server.js.
    QString script;

    // The shipped service: locateNodeAndServer(HubPaths::resourcesFolder(),
    // systemRuntimes()). The library inspection and the firewall check call
    // it too, to learn where the runtime lies.
    static std::optional<ServiceLocation> locateNodeAndServer();

    // First match wins: the bundled runtime <resources>/node/bin/pelorin-hub-node
    // when it is an executable file and <resources>/Server/server.js exists;
    // else that script with the first of `runtimes` that is an executable
    // file; else nothing.
    static std::optional<ServiceLocation> locateNodeAndServer(const QString& resources,
                                                              const QStringList& runtimes);

    // The system's Node runtimes, in order of preference.
    static QStringList systemRuntimes();

    friend bool operator==(const ServiceLocation&, const ServiceLocation&) = default;
};
