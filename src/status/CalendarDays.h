// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

// The calendar days of many moments in one zone. Finding a moment's day in a
// zone with daylight-saving rules takes a look-up in the zone's transitions;
// this remembers the span of the last day found, so that moments close
// together (a list of runs) mostly skip it.
class CalendarDays
{
public:
    explicit CalendarDays(QTimeZone zone);

    QDate dayOf(const QDateTime& moment);

private:
    QTimeZone m_zone;
    QDate m_day;
    qint64 m_start = 0; // the span of m_day, in milliseconds since the epoch
    qint64 m_end = 0;
};
