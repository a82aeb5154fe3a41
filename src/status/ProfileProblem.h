#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One problem of a profile, worded and ready to show.
struct ProfileProblem {
    // "paused", "unavailable", "pair", "photos", "disk", "drive" or
    // "damaged": what the row building remembers first sightings by.
    QString key;
    QString title;
    QString description;
    std::optional<QDateTime> since; // when it started, where the runs tell it
    std::optional<QString> actionText;
    std::optional<QString> action; // "show-code" or "open-folder"

    friend bool operator==(const ProfileProblem&, const ProfileProblem&) = default;
};
