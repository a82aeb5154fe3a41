// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QImage>

#include <algorithm>

// The white margin around a QR code picture, in modules: the distance from
// the picture's edge to the top-left finder pattern, whose dark top row is
// seven modules wide. Zero when no dark pixel is found.
inline double quietZoneModules(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] >= 128)
                continue;
            int run = 0;
            while (x + run < image.width() && line[x + run] < 128)
                ++run;
            return std::min(x, y) * 7.0 / run;
        }
    }
    return 0;
}
