// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// One person's photo library, served by the backup service on its own port.
struct Profile {
    QString id;     // "p" and 8 lowercase hexadecimal digits; never changes
    QString name;   // as shown to the user
    QString folder; // absolute, normalised path of the library folder
    int port = 0;   // where the backup service answers for this folder
    std::optional<QDateTime> activityClearedAt; // when this profile's activity feed was last cleared

    friend bool operator==(const Profile&, const Profile&) = default;
};

Q_DECLARE_METATYPE(Profile)
