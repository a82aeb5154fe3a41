// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ProblemItem.h"
#include "StateKind.h"

#include <QList>
#include <QString>

// The two pills beside a profile's name.
namespace RowPills {
// The problem pill: "Drive full ▾" for one problem, "3 problems ▾" for
// more, empty for none.
QString problemText(const QList<ProblemItem>& problems);
// The pill kind of a state: "plain", "go" or "ok".
QString stateKind(StateKind kind);
} // namespace RowPills
