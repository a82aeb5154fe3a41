// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "WindowSizes.h"

namespace WindowSizes {

QSize wizard(const std::optional<QRect>& available)
{
    if (!available)
        return {960, 680};
    return {qMin(available->width() - 40, 1000), qMin(available->height() - 60, 680)};
}

} // namespace WindowSizes
