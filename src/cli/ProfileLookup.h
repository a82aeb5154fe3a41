// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"

#include <QList>
#include <QString>

#include <optional>

struct CommandContext;
struct CommandOutput;

// The profile a command names: by id, else by name (trimmed, ignoring case).
std::optional<Profile> findProfile(const QList<Profile>& people, const QString& nameOrId);

// The same among the configured profiles; when none matches, writes "That
// profile isn't set up." on standard error and returns nothing.
std::optional<Profile> knownProfile(CommandContext& context, CommandOutput& output, const QString& nameOrId);
