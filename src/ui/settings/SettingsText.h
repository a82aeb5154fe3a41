// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

namespace SettingsText {

// The version line: "Pelorin Hub 2.4.1" for the application's short version
// string, trimmed; the bare name when it is missing or blank.
QString version(const QString& shortVersion);

} // namespace SettingsText
