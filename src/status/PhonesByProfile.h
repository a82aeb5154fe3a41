// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "PairedPhone.h"

#include <QList>
#include <QMap>
#include <QString>

// Profile id -> that profile's phones; iterates in ascending id order.
using PhonesByProfile = QMap<QString, QList<PairedPhone>>;
