// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProfileProblem.h"

#include <QString>

// A problem as a profile's row shows it.
struct ProblemItem {
    ProfileProblem problem;
    QString sinceText; // empty, or "since " and the day of problem.since

    friend bool operator==(const ProblemItem&, const ProblemItem&) = default;
};
