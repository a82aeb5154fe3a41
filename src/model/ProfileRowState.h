// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ActivityLine.h"
#include "HubTarget.h"
#include "PairedPhone.h"
#include "ProblemItem.h"
#include "StateKind.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// What the hub shows for one profile, rebuilt at every refresh pass. Parts
// that only the profile's service can tell keep their last value when a
// read fails.
struct ProfileRowState {
    QString line;       // the page's last-backup line
    QString lineSuffix; // follows the one-line phone list
    QString listNote;   // shown instead of the phone list before the first pass
    QString phonesHeading;
    QString countText; // photos and videos in the library
    QString bytesText; // size of the library
    QString freeText;  // free space on the folder's drive, or empty
    QStringList phoneNames; // each name once, first paired first
    bool hasPhones = false;
    bool noPhonesYet = false; // the phone list was read and is empty
    QList<ProblemItem> problems; // oldest first
    QString stateText;
    StateKind stateKind = StateKind::plain;
    bool unavailable = false; // the profile's folder could not be reached
    QList<ActivityLine> activity; // newest first, at most 60 lines
    bool activityRead = false;    // the runs were read at least once
    QList<PairedPhone> phones;    // first paired first
    // Where the service was reached in the last pass.
    std::optional<HubTarget> target;

    // A row before any pass: "Checking…", "PHONES" and dashes, translated now.
    static ProfileRowState fresh();

    friend bool operator==(const ProfileRowState&, const ProfileRowState&) = default;
};

Q_DECLARE_METATYPE(ProfileRowState)
