// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QtGlobal>

// How far the service is with making previews for a profile's library.
struct PreviewPreparation {
    qint64 remaining = 0; // files still waiting for their preview, at least 0
    bool automatic = false;
    bool diskFull = false;

    friend bool operator==(const PreviewPreparation&, const PreviewPreparation&) = default;
};
