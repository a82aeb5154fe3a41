// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>

// The page group the hub window shows.
enum class HubTab {
    home,
    settings,
};

Q_DECLARE_METATYPE(HubTab)
