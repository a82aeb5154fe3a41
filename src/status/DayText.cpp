// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DayText.h"

#include "Loc.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace DayText {

QDate dayOf(const QDateTime& moment, const QTimeZone& zone)
{
    // The date is taken after conversion, so 23:30 UTC falls on the next day in a zone two hours
    // ahead.
    return moment.toTimeZone(zone).date();
}

bool isDayBefore(QDate day, QDate today)
{
    const QDate before = today.addDays(-1);
    // Two invalid dates compare equal, so without the validity check an invalid `day` would match
    // when `today` has no day before it.
    return before.isValid() && day == before;
}

QString monthDay(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const QDate day = dayOf(date, zone);
    const QString pattern = day.year() == dayOf(now, zone).year() ? u"MMM d"_s : u"MMM d, yyyy"_s;
    return Loc::locale().toString(day, Loc::t(pattern));
}

QString time(const QDateTime& moment, const QTimeZone& zone)
{
    return Loc::locale().toString(moment.toTimeZone(zone).time(), QLocale::ShortFormat);
}

} // namespace DayText
