// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <memory>

class QSettings;

// Where the Hub keeps its files and finds the files it ships with.
namespace HubPaths {

// $XDG_CONFIG_HOME/TessalyHub (default ~/.config/TessalyHub): config.json,
// libraries.json, hub.lock and settings.ini live here.
QString hubFolder();

// The folder of the running executable.
QString programFolder();

// The installed data folder (<prefix>/share/pelorin-hub) when it exists beside
// the executable, else the source tree, so a build tree runs uninstalled.
QString resourcesFolder();

// The small user-preferences file ("language", dismissed notes).
std::unique_ptr<QSettings> settings();

} // namespace HubPaths
