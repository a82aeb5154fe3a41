// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CommandUsage.h"

#include "CommandOutput.h"

using namespace Qt::Literals::StringLiterals;

namespace CommandUsage {

QStringList lines()
{
    return {u"pelorin-hub [--login]"_s,
            u"pelorin-hub status [--json]"_s,
            u"pelorin-hub setup"_s,
            u"pelorin-hub pair [PROFILE]"_s,
            u"pelorin-hub profile list"_s,
            u"pelorin-hub profile add NAME FOLDER"_s,
            u"pelorin-hub profile rename PROFILE NEW-NAME"_s,
            u"pelorin-hub profile remove PROFILE"_s,
            u"pelorin-hub phone rename PROFILE PHONE NEW-NAME"_s,
            u"pelorin-hub phone remove PROFILE PHONE"_s};
}

int refuse(CommandOutput& output, const QString& syntax)
{
    output.err(u"usage: pelorin-hub "_s + syntax);
    return 2;
}

} // namespace CommandUsage
