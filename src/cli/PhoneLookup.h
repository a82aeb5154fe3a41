// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PairedPhone.h"
#include "Profile.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

struct CommandContext;
struct CommandOutput;

// A profile and one of its phones, as the model read them in its last pass.
struct ProfilePhone {
    Profile profile;
    PairedPhone phone;
};

// The phone a command names in a profile: by id, else by its shown or
// reported name (trimmed, ignoring case). Reads the profile's service first.
// When either is not found, writes the refusal and returns nothing: for a
// phone, the window's failure text `refusal` ("Couldn't remove {0}") with
// the name asked for.
QCoro::Task<std::optional<ProfilePhone>> findPhone(CommandContext& context, CommandOutput& output,
                                                   QString profileName, QString phoneName, QString refusal);
