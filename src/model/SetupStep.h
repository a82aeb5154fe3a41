// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// The setup wizard's steps, in order.
enum class SetupStep { welcome, person, connect, pairing, finish };

inline constexpr int setupStepCount = 5;

// The step's label on the rail, in English.
inline QString setupStepLabel(SetupStep step)
{
    switch (step) {
    case SetupStep::welcome:
        return QStringLiteral("Welcome");
    case SetupStep::person:
        return QStringLiteral("Profile");
    case SetupStep::connect:
        return QStringLiteral("Connect");
    case SetupStep::pairing:
        return QStringLiteral("Pair");
    case SetupStep::finish:
        return QStringLiteral("Done");
    }
    return {};
}
