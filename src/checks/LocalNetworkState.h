// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>

// Whether this computer can browse the local network for phones.
enum class LocalNetworkState {
    checking, // no verdict (also shown before the first check)
    allowed,  // the browse got going
    off,      // the system refused the browse by policy; never the case on Linux
};

Q_DECLARE_METATYPE(LocalNetworkState)
