// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "SettingsText.h"

#include "Loc.h"

namespace SettingsText {

QString version(const QString& shortVersion)
{
    const QString trimmed = shortVersion.trimmed();
    if (trimmed.isEmpty())
        return Loc::t(QStringLiteral("Pelorin Hub"));
    return Loc::tf(QStringLiteral("Pelorin Hub {0}"), trimmed);
}

} // namespace SettingsText
