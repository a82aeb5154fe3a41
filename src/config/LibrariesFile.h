// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// libraries.json: which folder the backup service serves on which port, one
// entry per profile. Access keys stay in the folders; the Hub never reads
// this file back.
namespace LibrariesFile {

// The file's bytes: {"note", "people": [{"folder", "id", "name", "port"}],
// "version": 1}, keys sorted, pretty-printed.
QByteArray encode(const QList<Profile>& profiles);

// Where the file lives: beside the configuration file at `configURL`. The
// Hub writes it there and the backup service is told to read it there.
QString pathBeside(const QString& configURL);

// Writes the file at `path` atomically, making its folder. Nothing on
// success, else the reason.
std::optional<QString> write(const QList<Profile>& profiles, const QString& path);

} // namespace LibrariesFile
