// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubSheet.h"

#include "AddPhoneSheet.h"
#include "AddProfileSheet.h"
#include "FirstProfileSheet.h"
#include "OneFolderCodeSheet.h"
#include "HubModel.h"
#include "WhosePhoneSheet.h"

// Only the add-phone sheet needs profileId; the other kinds take the hub and read what they need
// themselves.
HubSheet* makeSheet(SheetKind kind, const SheetContext& context, const std::optional<QString>& profileId,
                    QWidget* parent)
{
    switch (kind) {
    case SheetKind::addProfile:
        return new AddProfileSheet(context.hub, parent);
    case SheetKind::addPhone: {
        // Example: with no id, or with an id the hub does not return a profile for, the result is
        // null and no sheet is made.
        const std::optional<Profile> profile = profileId ? context.hub.profile(*profileId) : std::nullopt;
        if (!profile)
            return nullptr;
        return new AddPhoneSheet(*profile, context.hub.port(), parent);
    }
    case SheetKind::whosePhone:
        return new WhosePhoneSheet(context.hub, parent);
    case SheetKind::firstProfile:
        return new FirstProfileSheet(context.hub, parent);
    case SheetKind::oneFolderCode:
        return new OneFolderCodeSheet(context.hub, parent);
    }
    // Reached only for a value outside the enum's five kinds.
    return nullptr;
}
