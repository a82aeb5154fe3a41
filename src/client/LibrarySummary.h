// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QtGlobal>

// The size of one profile's library. A default-constructed summary is the
// one of a failed read.
struct LibrarySummary {
    bool isKnown = false;   // false when the statistics were not read
    qint64 mediaCount = 0;  // photos and videos over all phones
    qint64 totalBytes = 0;  // bytes over all phones
    qint64 deviceCount = 0; // phone entries in the statistics
    // Phones in the phone list; -1 when the phone list is missing.
    qint64 pairedDeviceCount = -1;

    friend bool operator==(const LibrarySummary&, const LibrarySummary&) = default;
};
