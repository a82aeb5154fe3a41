// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// A name to give one phone record on one profile's service.
struct PhoneRename {
    QString profile; // profile id
    QString phoneId;
    QString name;

    friend bool operator==(const PhoneRename&, const PhoneRename&) = default;
};
