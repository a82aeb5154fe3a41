#pragma once

#include "Profile.h"

#include <QList>
#include <QString>

#include <optional>

// The profile a command names: by id, else by name (trimmed, ignoring case).
std::optional<Profile> findProfile(const QList<Profile>& people, const QString& nameOrId);
