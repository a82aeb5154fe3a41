// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DamagedWording.h"

#include "HubFormat.h"
#include "Loc.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace DamagedWording {

// Each count is worded on its own: exactly 1 takes the singular sentence, 2 or more the plural one
// with the number in the user's grouping, and 0 or less adds nothing.
QString text(qint64 waiting, qint64 gone)
{
    QStringList sentences;
    if (waiting == 1)
        sentences << Loc::t(u"1 backed-up file is damaged on the drive. The phone will send it again at its next backup."_s);
    else if (waiting >= 2)
        sentences << Loc::tf(u"{0} backed-up files are damaged on the drive. The phone will send them again at its next backup."_s,
                             HubFormat::number(waiting));
    if (gone == 1)
        sentences << Loc::t(u"1 damaged file can't be repaired: it's no longer on the phone."_s);
    else if (gone >= 2)
        sentences << Loc::tf(u"{0} damaged files can't be repaired: they're no longer on the phone."_s,
                             HubFormat::number(gone));
    // Two sentences are joined by one space; an empty list joins to an empty string.
    return sentences.join(u' ');
}

} // namespace DamagedWording
