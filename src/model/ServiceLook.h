// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "ServerState.h"

#include <QColor>
#include <QString>

// How the backup service's state shows at the top of the tray menu: the
// dot's colour and the headline, translated.
struct ServiceLook {
    QColor dot;
    QString headline;

    static ServiceLook of(ServerState::Kind state);
};
