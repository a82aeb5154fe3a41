// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairingCodeChoice.h"

PairingCodeChoice PairingCodeChoice::choose(const QStringList& profileIds, const std::optional<QString>& selected,
                                            bool setupCompleted)
{
    // With no profiles the selection plays no part.
    if (profileIds.isEmpty())
        return {setupCompleted ? Kind::oneFolderCode : Kind::nothing, QString()};
    // A selection missing from the list falls through: ids {a, b} with c selected give whosePhone,
    // and ids {a} with c selected give profile a.
    if (selected && profileIds.contains(*selected))
        return {Kind::profile, *selected};
    if (profileIds.size() != 1)
        return {Kind::whosePhone, QString()};
    return {Kind::profile, profileIds.first()};
}
