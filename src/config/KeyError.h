// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// Why a library folder's access key could not be read or made.
struct KeyError {
    enum class Kind {
        unreadable,         // a key file is there but gives no key
        notSaved,           // no key file could be written
        databaseWithoutKey, // a library database without a key file, and no key given
        file,               // the key folder could not be made
    };

    Kind kind = Kind::notSaved;
    // unreadable: the key file; notSaved: the library folder; file: the
    // system's reason; databaseWithoutKey: empty.
    QString detail;

    // The sentence to show, translated now.
    QString description() const;

    friend bool operator==(const KeyError&, const KeyError&) = default;
};
