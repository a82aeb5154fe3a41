// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

// The measures the sheets share: a sheet that shows a pairing code is wide
// enough for the code and its instructions side by side.
namespace SheetSizes {

inline constexpr int codeSheetWidth = 680;
inline constexpr int narrowSheetWidth = 540;
inline constexpr int sideMargin = 32;
inline constexpr int topMargin = 28;
inline constexpr int bottomMargin = 22;

} // namespace SheetSizes
