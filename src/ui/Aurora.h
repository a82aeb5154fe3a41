// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

// The colours of the Hub's dark theme, the avatar rule and the fonts the
// painted controls use. Sizes are logical pixels.
namespace Aurora {

// `void` is a C++ keyword: the window background is void1.
inline const QColor void1{0x06, 0x0D, 0x1A};
inline const QColor void2{0x0C, 0x16, 0x26};
inline const QColor paper{0xEF, 0xF6, 0xFD};
inline const QColor paperSoft{0x9F, 0xB3, 0xCC};
inline const QColor paperFaint{0x8F, 0xA3, 0xBC};
inline const QColor paperGhost{0x6E, 0x82, 0x9B};
inline const QColor iris{0x5B, 0x8D, 0xFF};
inline const QColor bloom{0x3F, 0xD5, 0xE9};
inline const QColor mint{0x7D, 0xEF, 0xC4};
inline const QColor ember{0xFF, 0xB4, 0x6B};
inline const QColor hairline{0xEF, 0xF6, 0xFD, 31};
inline const QColor panel{0xEF, 0xF6, 0xFD, 13};
inline const QColor quietBorder{0xEF, 0xF6, 0xFD, 51};

// The size of the small upper-case captions over a card's contents and of
// the column headers.
inline constexpr qreal captionPixels = 11;

// `iris` at the leading edge of `rect`, `bloom` at the trailing one.
QLinearGradient irisBloom(const QRectF& rect);

// The colour of a profile's avatar: from its id alone, so a rename keeps it.
QColor avatarColor(const QString& id);

// The first user-perceived character of the trimmed name in upper case, or
// "?" when nothing is left.
QString initial(const QString& name);

// The desktop's UI font at `pixels` logical pixels.
QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);
// The desktop's fixed-width font at `pixels` logical pixels.
QFont monospaceFont(qreal pixels);

} // namespace Aurora
