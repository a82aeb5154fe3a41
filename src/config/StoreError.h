#pragma once

#include "KeyError.h"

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

    friend bool operator==(const StoreError&, const StoreError&) = default;
};
