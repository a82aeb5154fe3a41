// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileRowState.h"

#include "Loc.h"

using namespace Qt::Literals::StringLiterals;

ProfileRowState ProfileRowState::fresh()
{
    // Only the placeholders are set here; every other field keeps its default, so a fresh row has
    // no phones, problems, activity or target.
    ProfileRowState row;
    row.listNote = Loc::t(u"Checking…"_s);
    row.phonesHeading = Loc::t(u"PHONES"_s);
    row.countText = u"—"_s;
    row.bytesText = u"—"_s;
    return row;
}
