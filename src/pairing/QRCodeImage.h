// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QImage>
#include <QString>

// The pairing code as a picture: the payload's UTF-8 bytes in a QR code
// (8-bit mode, error correction level Q), each module 12 x 12 pixels, black
// on white, with the four-module white border scanners need to find the code
// (its quiet zone) on any background. No state; any thread.
namespace QRCodeImage {

// Pixels per module.
inline constexpr int scale = 12;
// White modules around the code on each side.
inline constexpr int border = 4;

// The code of `payload`, or a null image when the encoder refuses it (too
// long for any QR code size, or out of memory).
QImage make(const QString& payload);

} // namespace QRCodeImage
