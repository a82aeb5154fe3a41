// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubFormat.h"

#include "DayText.h"
#include "HubText.h"
#include "Loc.h"
#include "LocaleWording.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// n / divisor rounded to the nearest whole number, halves up; n >= 0.
qint64 roundedQuotient(qint64 n, qint64 divisor)
{
    // Rounds up when the remainder is at least half the divisor: 1500 / 1000 gives 1 + 1 = 2,
    // while 1499 / 1000 gives 1.
    return n / divisor + (n % divisor >= divisor / 2 ? 1 : 0);
}

// n / unit with one decimal, a full stop for the point and no trailing ".0".
QString oneDecimal(qint64 n, qint64 unit)
{
    // Rounds to tenths of a unit first, then splits them: 2,549,999,999 bytes in GB is 25 tenths,
    // shown "2.5"; 2,950,000,000 is 30 tenths, shown "3".
    const qint64 tenths = roundedQuotient(n, unit / 10);
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += u'.' + QString::number(tenths % 10);
    return text;
}

// "1 day" for 1, else the plural template filled with n.
QString units(qint64 n, const QString& one, const QString& many)
{
    return n == 1 ? Loc::t(one) : Loc::tf(many, n);
}

bool blank(const QString& text)
{
    return HubText::trimSpacesAndTabs(text).isEmpty();
}

} // namespace

namespace LocaleWording {

QString number(const QLocale& locale, qint64 n)
{
    return locale.toString(n);
}

QString count(const QLocale& locale, qint64 n, const QString& noun)
{
    // One takes the singular noun; every other count, 0 included, takes the translated noun plus
    // "s", so 0 gives "0 photos".
    if (n == 1)
        return u"1 "_s + Loc::t(noun);
    return number(locale, n) + u' ' + Loc::t(noun + u's');
}

} // namespace LocaleWording

namespace HubFormat {

QString number(qint64 n)
{
    return LocaleWording::number(Loc::locale(), n);
}

QString count(qint64 n, const QString& noun)
{
    return LocaleWording::count(Loc::locale(), n, noun);
}

QString bytes(qint64 n)
{
    // Negative sizes are clamped, so they read "0 B".
    n = std::max<qint64>(n, 0);
    if (n < 1000)
        return QString::number(n) + u" B"_s;
    if (n < 1000 * 1000)
        return QString::number(roundedQuotient(n, 1000)) + u" KB"_s;
    if (n < 1000 * 1000 * 1000)
        return QString::number(roundedQuotient(n, 1000 * 1000)) + u" MB"_s;
    // Written with 1000LL so that 10^12 is computed in 64 bits; it overflows a 32-bit int.
    if (n < 1000LL * 1000 * 1000 * 1000)
        return oneDecimal(n, 1000LL * 1000 * 1000) + u" GB"_s;
    return oneDecimal(n, 1000LL * 1000 * 1000 * 1000) + u" TB"_s;
}

QString span(double seconds)
{
    // The largest unit reached wins, and the count is truncated, not rounded: 172,799 seconds is
    // just under 2 days, shown "1 day".
    if (seconds >= 86400)
        return units(qint64(seconds / 86400), u"1 day"_s, u"{0} days"_s);
    if (seconds >= 3600)
        return units(qint64(seconds / 3600), u"1 hour"_s, u"{0} hours"_s);
    if (seconds >= 60)
        return units(qint64(seconds / 60), u"1 minute"_s, u"{0} minutes"_s);
    // Anything below a minute reads "a few seconds", including a negative span from a future date.
    return Loc::t(u"a few seconds"_s);
}

QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const QDate day = DayText::dayOf(date, zone);
    const QDate today = DayText::dayOf(now, zone);
    if (day == today)
        return Loc::t(u"today"_s);
    if (DayText::isDayBefore(day, today))
        return Loc::t(u"yesterday"_s);
    return DayText::monthDay(date, now, zone);
}

QString when(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const QDate day = DayText::dayOf(date, zone);
    const QDate today = DayText::dayOf(now, zone);
    const QString time = DayText::time(date, zone);
    if (day == today)
        return Loc::t(u"Today, "_s) + time;
    if (DayText::isDayBefore(day, today))
        return Loc::t(u"Yesterday, "_s) + time;
    return DayText::monthDay(date, now, zone) + u", "_s + time;
}

QString who(const QStringList& names)
{
    // Names are used as given, with no de-duplication; three or more name only the first: ["Ana",
    // "Ben", "Cy"] gives "Ana and 2 more".
    switch (names.size()) {
    case 0:
        return {};
    case 1:
        return names.first();
    case 2:
        return Loc::tf(u"{0} and {1}"_s, names[0], names[1]);
    default:
        return Loc::tf(u"{0} and {1} more"_s, names.first(), names.size() - 1);
    }
}

QString phoneBackup(const PairedPhone& phone)
{
    // A phone without a media count is treated as having none.
    const qint64 count = phone.mediaCount.value_or(0);
    if (count == 0)
        return Loc::t(u"Nothing backed up yet"_s);
    if (count == 1)
        return Loc::t(u"1 item backed up"_s);
    return Loc::tf(u"{0} items backed up"_s, number(count));
}

QString phoneDetail(const PairedPhone& phone, const std::optional<QString>& profile,
                    const QDateTime& now)
{
    QStringList parts;
    // The reported name is shown only for a phone with a custom name, and only when it has more
    // than spaces and tabs.
    if (phone.hasCustomName && !blank(phone.reportedName))
        parts << phone.reportedName;
    if (profile && !blank(*profile))
        parts << *profile;

    const auto secondsSince = [&](const QDateTime& date) { return date.msecsTo(now) / 1000.0; };
    // One location part is added, in this priority: moved, overdue with a known last backup, never
    // seen, then the time since last seen; an overdue phone without a backup date falls through to
    // the later branches.
    if (phone.movedAt) {
        parts << Loc::t(u"Moved to another computer"_s);
    } else if (phone.backupOverdue && phone.lastBackupAt) {
        parts << Loc::tf(u"No backup in {0}"_s, span(secondsSince(*phone.lastBackupAt)));
    } else if (!phone.lastSeenAt) {
        parts << Loc::t(u"Never connected"_s);
    } else {
        const double seconds = secondsSince(*phone.lastSeenAt);
        // Less than a minute, or a last-seen date in the future, reads "just now"; 300 seconds
        // reads "5 minutes ago".
        const QString ago = seconds < 60 ? Loc::t(u"just now"_s) : Loc::tf(u"{0} ago"_s, span(seconds));
        parts << Loc::tf(u"Last connected {0}"_s, ago);
    }
    return parts.join(u" · "_s);
}

} // namespace HubFormat
