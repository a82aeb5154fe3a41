// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TerminalQR.h"

#include "QRCodeImage.h"

#include <QImage>

using namespace Qt::Literals::StringLiterals;

namespace {

// Full, upper-half and lower-half blocks: each character cell draws two stacked modules.
const QString full = u"\u2588"_s;
const QString upper = u"\u2580"_s;
const QString lower = u"\u2584"_s;
// ANSI bright white text on a black background; reset restores the terminal's own colours at the
// end of each line.
const QString whiteOnBlack = u"\x1b[97;40m"_s;
const QString reset = u"\x1b[0m"_s;

} // namespace

namespace TerminalQR {

QStringList lines(const QString& payload, bool colour)
{
    const QImage image = QRCodeImage::make(payload);
    if (image.isNull())
        return {};
    // The image's width in modules still holds the generator's border on each side, which is
    // subtracted to leave the code's own module count.
    const int modules = image.width() / QRCodeImage::scale - 2 * QRCodeImage::border;
    const int side = modules + 2 * quietZone;
    // Light modules, the quiet zone included; below the last row, dark.
    const auto light = [&](int x, int y) {
        if (y >= side)
            return false;
        const int codeX = x - quietZone;
        const int codeY = y - quietZone;
        if (codeX < 0 || codeY < 0 || codeX >= modules || codeY >= modules)
            return true;
        // Reads the centre pixel of each scale-sized module, away from its edges, and counts grey
        // above 127 as light.
        const int centre = QRCodeImage::scale / 2;
        return qGray(image.pixel((codeX + QRCodeImage::border) * QRCodeImage::scale + centre,
                                 (codeY + QRCodeImage::border) * QRCodeImage::scale + centre))
            > 127;
    };
    QStringList result;
    // Two pixel rows make one text line. With an odd side the last line's bottom row is y == side,
    // which light() treats as dark, so that line shows only upper halves and spaces.
    for (int y = 0; y < side; y += 2) {
        QString line;
        for (int x = 0; x < side; ++x) {
            const bool top = light(x, y);
            const bool bottom = light(x, y + 1);
            line += top && bottom ? full : top ? upper : bottom ? lower : u" "_s;
        }
        // Colour wraps and resets each line separately, so the attributes never spill into
        // whatever is printed next.
        result << (colour ? whiteOnBlack + line + reset : line);
    }
    return result;
}

} // namespace TerminalQR
