// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

#include <functional>

// Why a read of a profile's backup service gave nothing.
struct ReadFailure {
    enum class Kind {
        noKey,       // the folder's access key could not be read: nothing was asked
        unreachable, // no answer: refused connection, time-out, broken transfer
        refused,     // the service refused the key (401 or 403)
        status,      // any other status outside 200..299
        unreadable,  // a 2xx answer whose body the reader cannot use
    };

    Kind kind = Kind::unreachable;
    QString path;   // what was asked, e.g. "/gallery/devices"; empty for noKey
    QString detail; // the transport's error text, or the status code

    friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
};

// Told about each failed read, on the thread of the read.
using ReadFailureSink = std::function<void(const ReadFailure&)>;
