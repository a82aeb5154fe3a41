// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// One message of the hub window's message bar.
struct Notice {
    QUuid id = QUuid::createUuid();
    QString text; // ready to show, already translated where it is translated
    // false: a confirmation that goes away by itself; true: a failure that
    // stays until it is closed or replaced.
    bool warning = false;

    friend bool operator==(const Notice&, const Notice&) = default;
};

Q_DECLARE_METATYPE(Notice)
