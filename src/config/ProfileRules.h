// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Whether a name and a folder can make (or rename) a profile. Each answer is
// the translated sentence to show, or nothing when the value is fine. The
// profile `exceptId` (the one being edited) is left out. Any thread.
namespace ProfileRules {

// The most user-perceived characters (grapheme clusters) a name may have.
inline constexpr int maxNameLength = 40;

// Empty, longer than maxNameLength once trimmed, or another profile's name
// ignoring case.
std::optional<QString> nameProblem(const QString& name, const QList<Profile>& profiles,
                                   const std::optional<QString>& exceptId);

// Empty, not a whole path, another profile's folder, inside one or holding
// one, or inside one of `programFolders` (the Hub's own program and resources).
std::optional<QString> folderProblem(const QString& folder, const QList<Profile>& profiles,
                                     const std::optional<QString>& exceptId,
                                     const QStringList& programFolders);

// The Hub's own folders, where no library may live: the executable's folder
// and, when installed, the resources folder.
QStringList programFolders();

// `path` is one of `programFolders` or inside one (empty entries are skipped).
bool isInProgram(const QString& path, const QStringList& programFolders);

// The number of user-perceived characters of `text`: an emoji counts once.
int perceivedLength(const QString& text);

} // namespace ProfileRules
