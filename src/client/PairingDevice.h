// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One phone that has used a pairing code.
struct PairingDevice {
    QString id;
    QString name;
    QString keyTag;
    std::optional<QDateTime> createdAt;

    friend bool operator==(const PairingDevice&, const PairingDevice&) = default;
};
