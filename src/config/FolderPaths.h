// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <optional>

// Library folder paths: how a typed or chosen path is normalised, how a
// folder name is made from a person's name, and how two paths compare.
// Paths are compared ignoring letter case, also on case-sensitive file
// systems: that can only refuse a folder, never lose one. Any thread.
namespace FolderPaths {

// White space and line breaks trimmed, a leading "~" or "~user" expanded,
// "." and ".." and doubled slashes resolved (QDir::cleanPath), and no
// trailing "/" (except for "/" itself).
QString normalize(const QString& path);

// A folder name for a person: the characters " < > | : * ? \ / and control
// characters become spaces, white space is trimmed, trailing dots are
// removed; "Pelorin" when nothing is left.
QString folderName(const QString& name);

// Both paths name the same folder once normalised, ignoring letter case.
bool same(const QString& a, const QString& b);

// `path` lies strictly inside `parent` (at a path-component boundary),
// ignoring letter case. Nothing is inside "/".
bool isInside(const QString& path, const QString& parent);

// `parent` and `name` joined by one "/".
QString join(const QString& parent, const QString& name);

// `path` without its last component: "/a/b" gives "/a", "/a" gives "/",
// a name without any "/" gives "".
QString parentOf(const QString& path);

// The last component of `path` ("" for "/").
QString lastComponent(const QString& path);

// Creates the folder `path` with all missing parents. Nothing when it is
// there now, else the system's reason, such as "/a: Permission denied".
std::optional<QString> make(const QString& path);

} // namespace FolderPaths
