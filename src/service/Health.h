// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>

#include <optional>

// A healthy answer of the service's GET /health.
struct Health {
    bool storageFull = false;
    bool storageLow = false;

    // Reads an answer: status 200 with a JSON object whose "ok" is the
    // boolean true. "storage", when it is an object, gives "full" and "low"
    // where they are booleans; everything else is false. Any other answer
    // gives nothing.
    static std::optional<Health> decode(const QByteArray& data, int statusCode);

    friend bool operator==(const Health&, const Health&) = default;
};
