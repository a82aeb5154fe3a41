// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ConfigStore.h"
#include "Profile.h"
#include "ProfilesStore.h"
#include "ServerController.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The Hub's home in a test's temporary folder with the real backup service:
// the configuration (setup done, a free port), the profiles each with its
// library folder and key, and the service supervised as the Hub does it. A
// profile added or removed has a running service serve the changed
// libraries, as the window manager wires it. The test builds its model on
// these pieces.
class ServiceHome {
public:
    explicit ServiceHome(const QString& root);
    ~ServiceHome(); // shuts the service down

    ServiceHome(const ServiceHome&) = delete;
    ServiceHome& operator=(const ServiceHome&) = delete;

    // Adds a profile whose library is `folder`, by default
    // <root>/libraries/<name>; an empty profile when the store refused.
    Profile add(const QString& name, const QString& folder = {});

    // Starts the service and waits until it and every profile's port answer.
    bool run();
    // The service's last lines, for a failure message.
    QString outputTail() const;

    // The profile's library key, as its folder holds it.
    static QString keyOf(const Profile& profile);
    // Plays a phone of `profile` with the phone simulator's `arguments`;
    // its result, or nothing.
    static std::optional<QJsonObject> phone(const Profile& profile, const QStringList& arguments);

    const QString root;
    ConfigStore config;
    ProfilesStore store;
    ServerController server;
};
