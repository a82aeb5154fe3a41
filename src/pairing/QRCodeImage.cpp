// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "QRCodeImage.h"

#include <qrencode.h>

#include <cstring>
#include <memory>

namespace QRCodeImage {

QImage make(const QString& payload)
{
    // The payload goes in as UTF-8 bytes, so letters kept unencoded by the payload's rules still
    // fit.
    const QByteArray bytes = payload.toUtf8();
    // version 0: the smallest size the data fits in.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_Q),
        &QRcode_free);
    // libqrencode returns null on failure, for example when the data does not fit at level Q in
    // any size; the caller then gets a null image.
    if (!code)
        return {};

    const int modules = code->width;
    // The border is counted in modules on each side. For example, 25 modules with border 4 and
    // scale 8 give (25 + 8) × 8 = 264 pixels.
    const int edge = (modules + 2 * border) * scale;
    QImage image(edge, edge, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // Filling white first covers the border and the light modules, so only the dark ones are
    // painted below.
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int row = 0; row < scale; ++row) {
            // Each module row is written to `scale` pixel rows; with one byte per pixel, the
            // pointer starts `border * scale` bytes in and each memset paints one module black.
            uchar* line = image.scanLine((y + border) * scale + row) + border * scale;
            for (int x = 0; x < modules; ++x) {
                // Bit 0 of each module byte: dark.
                if (code->data[y * modules + x] & 1)
                    std::memset(line + x * scale, 0, scale);
            }
        }
    }
    return image;
}

} // namespace QRCodeImage
