// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

QString first(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        // A negative result means the end of the text was passed, so a text shorter than `count`
        // comes back whole.
        if (next < 0)
            return text;
        end = next;
    }
    // `end` counts UTF-16 units, so a cluster of several units, such as a letter plus a combining
    // mark, stays whole.
    return text.left(end);
}

} // namespace Graphemes
