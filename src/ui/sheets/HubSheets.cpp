// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubSheet.h"

#include "AddPhoneSheet.h"
#include "AddProfileSheet.h"
#include "ConfigStore.h"
#include "FirstProfileSheet.h"
#include "OneFolderCodeSheet.h"
#include "ProfilesStore.h"
#include "WhosePhoneSheet.h"

HubSheet* makeSheet(SheetKind kind, const SheetContext& context, const std::optional<QString>& profileId,
                    QWidget* parent)
{
    switch (kind) {
    case SheetKind::addProfile:
        return new AddProfileSheet(context.hub, context.store, context.config, parent);
    case SheetKind::addPhone: {
        const std::optional<Profile> profile = profileId ? context.store.find(*profileId) : std::nullopt;
        if (!profile)
            return nullptr;
        return new AddPhoneSheet(*profile, context.config.port(), parent);
    }
    case SheetKind::whosePhone:
        return new WhosePhoneSheet(context.config, parent);
    case SheetKind::firstProfile:
        return new FirstProfileSheet(context.hub, context.config, parent);
    case SheetKind::oneFolderCode:
        return new OneFolderCodeSheet(context.config, parent);
    }
    return nullptr;
}
