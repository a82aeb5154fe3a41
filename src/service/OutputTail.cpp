// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "OutputTail.h"

#include <QStringDecoder>

void OutputTail::append(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    // Stateless: each chunk is decoded on its own, with nothing carried over from the previous
    // one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(chunk);
    if (decoder.hasError())
        return;
    m_lines += text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Trimmed from the front. Example: with 38 lines held and 5 new ones, the 3 oldest go, leaving
    // 40.
    if (m_lines.size() > limit)
        m_lines.remove(0, m_lines.size() - limit);
}

QStringList OutputTail::last(qsizetype count) const
{
    // A count above the size clamps the start at 0, so every held line is returned.
    return m_lines.mid(qMax<qsizetype>(0, m_lines.size() - count));
}
