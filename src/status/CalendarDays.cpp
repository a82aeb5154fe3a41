// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "CalendarDays.h"

#include "DayText.h"

CalendarDays::CalendarDays(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

QDate CalendarDays::dayOf(const QDateTime& moment)
{
    const qint64 at = moment.toMSecsSinceEpoch();
    if (m_day.isValid() && moment.isValid() && at >= m_start && at < m_end)
        return m_day;

    const QDate day = DayText::dayOf(moment, m_zone);
    const QDateTime start(day, QTime(0, 0), m_zone);
    const QDateTime end(day.addDays(1), QTime(0, 0), m_zone);
    // A day with a clock change is not remembered: its local times do not
    // follow its UTC times one for one.
    const QDateTime change = m_zone.hasTransitions() ? m_zone.nextTransition(start).atUtc : QDateTime();
    if (start.isValid() && end.isValid() && (!change.isValid() || change >= end)
        && DayText::dayOf(start, m_zone) == day && DayText::dayOf(end.addMSecs(-1), m_zone) == day) {
        m_day = day;
        m_start = start.toMSecsSinceEpoch();
        m_end = end.toMSecsSinceEpoch();
    } else {
        m_day = QDate();
    }
    return day;
}
