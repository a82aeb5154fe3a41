// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QtGlobal>

// Damaged files in a profile's library.
struct DamagedCopies {
    qint64 waiting = 0; // the phones will send these again
    qint64 gone = 0;    // these can no longer be repaired

    friend bool operator==(const DamagedCopies&, const DamagedCopies&) = default;
};
