// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QObject>

// Sets one of `owner`'s observed fields and emits its change signal, only
// when the value really changed.
template <typename Owner, typename T, typename Signal>
void setObserved(Owner* owner, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(owner->*signal)();
}
