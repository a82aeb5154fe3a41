// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Aurora.h"

#include "Graphemes.h"

#include <QApplication>
#include <QFontDatabase>

#include <array>

namespace Aurora {

QLinearGradient irisBloom(const QRectF& rect)
{
    // Under a right-to-left layout the gradient runs right to left, keeping iris at the leading
    // edge.
    const bool rightToLeft = QApplication::layoutDirection() == Qt::RightToLeft;
    QLinearGradient gradient(rightToLeft ? rect.topRight() : rect.topLeft(),
                             rightToLeft ? rect.topLeft() : rect.topRight());
    gradient.setColorAt(0, iris);
    gradient.setColorAt(1, bloom);
    return gradient;
}

QColor avatarColor(const QString& id)
{
    static const std::array<QColor, 5> palette{QColor(0x3F, 0xD5, 0xE9), QColor(0x7D, 0xEF, 0xC4),
                                               QColor(0xFF, 0xB4, 0x6B), QColor(0x9D, 0xB8, 0xFF),
                                               QColor(0xF4, 0x9A, 0xC1)};
    // Each UTF-16 unit is folded in by xor and multiply, masked to 31 bits; the hash uses no seed,
    // so an id maps to the same colour on every run.
    quint32 hash = 0;
    for (const QChar unit : id)
        hash = ((hash ^ unit.unicode()) * 16777619u) & 0x7FFFFFFFu;
    // The hash modulo the palette's five entries picks the colour.
    return palette[hash % palette.size()];
}

QString initial(const QString& name)
{
    // One user-perceived character keeps a combined character whole; a blank name gives "?".
    const QString first = Graphemes::first(name.trimmed(), 1);
    return first.isEmpty() ? QStringLiteral("?") : first.toUpper();
}

namespace {

// Sizes below one pixel, zero and negatives included, are raised to one.
QFont sized(QFont font, qreal pixels, QFont::Weight weight)
{
    // Pixel sizes are whole numbers; a half pixel rounds down.
    font.setPixelSize(qMax(1, int(pixels)));
    font.setWeight(weight);
    return font;
}

} // namespace

QFont font(qreal pixels, QFont::Weight weight)
{
    // Starting from the application font keeps the desktop's family; only size and weight change.
    return sized(QApplication::font(), pixels, weight);
}

QFont monospaceFont(qreal pixels)
{
    // The system fixed-width font, always at normal weight.
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, QFont::Normal);
}

} // namespace Aurora
