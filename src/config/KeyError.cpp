// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "KeyError.h"

#include "Loc.h"

QString KeyError::description() const
{
    // The detail is used by kind: the key file or the library folder goes into a translated
    // sentence, and a file error passes the system's reason through untranslated.
    switch (kind) {
    case Kind::unreadable:
        return Loc::tf(
            QStringLiteral("Couldn't read the pairing key in {0}. If the drive is waking up, try again in a moment."),
            detail);
    case Kind::notSaved:
        return Loc::tf(QStringLiteral("Couldn't save the pairing key in {0}."), detail);
    case Kind::databaseWithoutKey:
        return Loc::t(QStringLiteral("This folder has a Pelorin database but no pairing key, so it can't be added as "
                                     "it is. Choose another folder."));
    case Kind::file:
        return detail;
    }
    // This is reached only for a Kind value outside the listed ones, and falls back to the detail.
    return detail;
}
