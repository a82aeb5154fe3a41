// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PhonesByProfile.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// Failed renames: "<profile id>/<phone id>" -> when the last rename failed.
using NameCarryFailures = QHash<QString, QDateTime>;

// The outcome of carrying custom names to a phone's other records.
struct NameCarry {
    PhonesByProfile shown;     // with the carried names applied
    NameCarryFailures failedAt; // the back-off record for the next pass

    friend bool operator==(const NameCarry&, const NameCarry&) = default;
};
