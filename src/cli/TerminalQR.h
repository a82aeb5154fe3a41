// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

// The pairing code as terminal text. Each character stands for two modules
// one above the other; the light modules (and a four-module quiet zone) are
// drawn with block characters ("█", "▀", "▄") and the dark ones are left as
// spaces, so the code reads right where the text is light on a dark ground.
// With `colour`, every line is drawn white on black by escape codes, so the
// code reads the same on a light terminal.
namespace TerminalQR {

inline constexpr int quietZone = 4;

// Empty when the payload cannot be encoded.
QStringList lines(const QString& payload, bool colour);

} // namespace TerminalQR
