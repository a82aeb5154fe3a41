// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reads a pairing code printed in the terminal back: the block characters
// become the light modules of an image, which zbarimg decodes.
namespace TerminalCode {

// The lines of the code in `text`: the run of lines made of block
// characters and spaces only (colour escapes removed).
QStringList codeLines(const QString& text);

// The decoded payload; nothing when zbarimg is missing (see available()) or
// cannot read the code.
std::optional<QString> decode(const QStringList& lines);

bool available();

} // namespace TerminalCode
