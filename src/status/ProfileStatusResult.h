// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProfileProblem.h"
#include "StateKind.h"

#include <QList>
#include <QString>

// A profile's problems and the state shown beside it.
struct ProfileStatusResult {
    QList<ProfileProblem> problems;
    QString stateText;
    StateKind stateKind = StateKind::plain;
    // The state text already names the last backup, so the phone list adds
    // no last-backup note.
    bool mentionsLastBackup = false;

    friend bool operator==(const ProfileStatusResult&, const ProfileStatusResult&) = default;
};
