// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "KeyError.h"
#include "Loc.h"

#include <QString>

// Why a change of the profiles did not happen, or (for the libraries file)
// did not reach the service, as a sentence ready to show.
struct StoreError {
    enum class Kind {
        message, // the store's own sentence, already translated: a name or
                 // folder problem, an unknown profile, no free port
        key,     // the folder's key could not be read or made (KeyError)
        file,    // the system's reason: a folder or file could not be written
    };

    Kind kind = Kind::message;
    QString description;

    static StoreError message(QString text) { return {Kind::message, std::move(text)}; }
    static StoreError file(QString reason) { return {Kind::file, std::move(reason)}; }
    static StoreError key(const KeyError& error)
    {
        return {error.kind == KeyError::Kind::file ? Kind::file : Kind::key, error.description()};
    }

    // What a user who chose a folder for a new profile is shown: the store's
    // own sentence, or the system's reason after "Couldn't set up that folder".
    QString folderText() const
    {
        if (kind == Kind::message)
            return description;
        return Loc::tf(QStringLiteral("Couldn't set up that folder: {0}"), description);
    }

    friend bool operator==(const StoreError&, const StoreError&) = default;
};
