// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// User-perceived characters (grapheme clusters) of a text.
namespace Graphemes {

// The first `count` user-perceived characters of `text`, never splitting one.
QString first(const QString& text, int count);

} // namespace Graphemes
