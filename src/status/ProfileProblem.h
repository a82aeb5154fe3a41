// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

// What a problem is about: what the row building remembers first sightings by.
enum class ProblemKey { paused, unavailable, pair, photos, disk, drive, damaged };

inline size_t qHash(ProblemKey key, size_t seed = 0) noexcept
{
    return qHash(int(key), seed);
}

// What a problem's button does.
enum class ProblemAction {
    showCode,   // shows the profile's pairing code
    openFolder, // shows the profile's folder in the file manager
};

// One problem of a profile, worded and ready to show.
struct ProfileProblem {
    ProblemKey key = ProblemKey::paused;
    QString title;
    QString description;
    std::optional<QDateTime> since; // when it started, where the runs tell it
    std::optional<QString> actionText;
    std::optional<ProblemAction> action;

    friend bool operator==(const ProfileProblem&, const ProfileProblem&) = default;
};
