// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

// The wording of one profile's phone list.
struct PhoneListText {
    QStringList names;  // first paired first, each name once
    QString lineSuffix; // empty, or " · last backup …" to follow a one-line list
    QString pageLine;   // empty, or "Last backup …" for the profile page
    QString heading;    // "PHONES" or "PHONES · 3"

    friend bool operator==(const PhoneListText&, const PhoneListText&) = default;
};
