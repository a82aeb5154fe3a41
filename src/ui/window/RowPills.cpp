// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "RowPills.h"

#include "Loc.h"

// No problems give an empty string, one gives that problem's title plus the arrow, and two or more
// give the count through Loc::tf, so three problems read "3 problems ▾".
QString RowPills::problemText(const QList<ProblemItem>& problems)
{
    if (problems.isEmpty())
        return {};
    if (problems.size() == 1)
        return problems.constFirst().problem.title + QStringLiteral(" ▾");
    return Loc::tf(QStringLiteral("{0} problems ▾"), int(problems.size()));
}

QString RowPills::stateKind(StateKind kind)
{
    switch (kind) {
    case StateKind::go:
        return QStringLiteral("go");
    case StateKind::ok:
        return QStringLiteral("ok");
    case StateKind::plain:
        // plain breaks out to the return below, and that return also catches any value outside the
        // three listed kinds.
        break;
    }
    return QStringLiteral("plain");
}
