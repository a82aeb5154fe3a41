// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which pairing code to show when the user asks to pair a phone.
struct PairingCodeChoice {
    enum class Kind {
        nothing,       // show no code
        oneFolderCode, // the code of the service's main library
        whosePhone,    // ask whose phone it is first
        profile,       // that profile's add-phone code
    };

    Kind kind = Kind::nothing;
    // The profile's id for `profile`; empty otherwise.
    QString profileId;

    // No profiles: oneFolderCode once setup is complete, else nothing. A
    // selection among `profileIds` (in list order) wins; otherwise the only
    // profile, or whosePhone when there are several.
    static PairingCodeChoice choose(const QStringList& profileIds, const std::optional<QString>& selected,
                                    bool setupCompleted);

    friend bool operator==(const PairingCodeChoice&, const PairingCodeChoice&) = default;
};
