// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Calendar days and the date and time texts the wording shares.
namespace DayText {

// The calendar day of `moment` in `zone`.
QDate dayOf(const QDateTime& moment, const QTimeZone& zone);

// `day` is the day before `today`; false when `today` has no day before it.
bool isDayBefore(QDate day, QDate today);

// The translated "MMM d" pattern in Loc::locale(), or "MMM d, yyyy" when
// the date's year is not now's year.
QString monthDay(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

// The locale's short time of `moment` in `zone`.
QString time(const QDateTime& moment, const QTimeZone& zone);

} // namespace DayText
