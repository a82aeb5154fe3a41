// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QStringList>

// The service's most recent output lines, at most `limit` of them.
class OutputTail {
public:
    static constexpr qsizetype limit = 40;

    // Adds one chunk as read from the pipe. An empty chunk and a chunk that
    // is not valid UTF-8 are dropped whole. Otherwise each piece between line
    // feeds that is not empty becomes a line, oldest lines going first when
    // more than `limit` are held. Each chunk is split by itself: a line that
    // arrives in two chunks becomes two lines.
    void append(const QByteArray& chunk);

    QStringList lines() const { return m_lines; }
    // The last `count` lines, fewer when fewer are held.
    QStringList last(qsizetype count) const;

private:
    QStringList m_lines;
};
