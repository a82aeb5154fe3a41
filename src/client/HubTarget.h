// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <optional>

// Where to reach one profile's backup service.
struct HubTarget {
    QString host; // the hub model always uses "127.0.0.1"
    int port = 0;
    // The folder's access key, sent as a bearer token; absent or empty sends
    // no Authorization header.
    std::optional<QString> key;

    friend bool operator==(const HubTarget&, const HubTarget&) = default;
};
