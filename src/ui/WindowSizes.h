// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// The sizes the Hub's windows open at, in logical pixels.
namespace WindowSizes {

inline constexpr QSize main{1000, 700};
inline constexpr QSize mainMinimum{900, 620};
inline constexpr QSize wizardMinimum{760, 560};

// The wizard on a screen whose available area is `available`: its width
// less 40 but at most 1000, its height less 60 but at most 680; 960 × 680
// without a screen.
QSize wizard(const std::optional<QRect>& available);

} // namespace WindowSizes
