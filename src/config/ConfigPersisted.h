// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ConfigStore.h"

#include <QByteArray>

// config.json as a record: each setting as the file has it, or none.
struct ConfigStore::Persisted {
    std::optional<int> port;
    std::optional<QString> storagePath;
    std::optional<QString> apiToken;
    std::optional<bool> launchAtLogin;
    std::optional<bool> setupCompleted;
    std::optional<bool> keepAwakeWhenPluggedIn;
    std::optional<bool> autoCheckUpdates;
    std::optional<bool> autoInstallUpdates;
    std::optional<QList<Profile>> people;
    std::optional<QDateTime> activityClearedAt;
    std::optional<QString> lastProfileParent;

    // The record in `bytes`, or nothing when they do not decode as a whole:
    // not a JSON object, a known key with a value of another type, a date in
    // another form than "2024-05-01T18:30:00Z", a profile without "id",
    // "name", "folder" or "port". A null value counts as absent where a key
    // may be absent; unknown keys are ignored.
    static std::optional<Persisted> decode(const QByteArray& bytes);

    // The file's bytes, with the settings that are set.
    QByteArray encode() const;
};
