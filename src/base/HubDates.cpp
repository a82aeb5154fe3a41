// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubDates.h"

#include "HubText.h"

#include <QDate>
#include <QVarLengthArray>

namespace {

constexpr qint64 msPerMinute = 60 * 1000;
constexpr qint64 msPerDay = 24 * 60 * msPerMinute;
constexpr qint64 unixEpochJulianDay = 2440588;

// Walks a text from the left; every read moves past what it consumed only
// when it succeeds.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }

    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // Exactly `count` ASCII digits.
    bool digits(int count, int& value)
    {
        if (m_text.size() - m_at < count)
            return false;
        int result = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + (c - u'0');
        }
        m_at += count;
        value = result;
        return true;
    }

    // An optional "." with at least one digit, as milliseconds; finer
    // digits are read and dropped.
    bool fraction(int& milliseconds)
    {
        milliseconds = 0;
        if (!take(u'.'))
            return true;
        int count = 0;
        while (!atEnd() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            if (count < 3)
                milliseconds = milliseconds * 10 + (m_text[m_at].unicode() - u'0');
            ++count;
            ++m_at;
        }
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
        return count > 0;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// "yyyy-MM-dd" + separator + "HH:mm:ss" + optional fraction, as milliseconds
// since the epoch of that wall-clock time in UTC.
std::optional<qint64> readWallClock(Cursor& cursor, char16_t separator)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    const bool shaped = cursor.digits(4, year) && cursor.take(u'-') && cursor.digits(2, month)
        && cursor.take(u'-') && cursor.digits(2, day) && cursor.take(separator)
        && cursor.digits(2, hour) && cursor.take(u':') && cursor.digits(2, minute)
        && cursor.take(u':') && cursor.digits(2, second) && cursor.fraction(ms);
    if (!shaped || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return (date.toJulianDay() - unixEpochJulianDay) * msPerDay
        + ((hour * 60 + minute) * 60 + second) * 1000 + ms;
}

QDateTime utc(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC);
}

// ISO 8601 internet date and time, the fraction optional. With
// `impliedUtc` the text has no zone and is read as UTC.
std::optional<QDateTime> readIso(QStringView text, bool impliedUtc)
{
    Cursor cursor(text);
    const std::optional<qint64> wall = readWallClock(cursor, u'T');
    if (!wall)
        return std::nullopt;
    if (impliedUtc)
        return cursor.atEnd() ? std::optional(utc(*wall)) : std::nullopt;
    if (cursor.take(u'Z'))
        return cursor.atEnd() ? std::optional(utc(*wall)) : std::nullopt;

    const int sign = cursor.take(u'+') ? 1 : cursor.take(u'-') ? -1 : 0;
    int hours = 0, minutes = 0;
    if (sign == 0 || !cursor.digits(2, hours))
        return std::nullopt;
    cursor.take(u':');
    if (!cursor.digits(2, minutes) || !cursor.atEnd() || hours > 23 || minutes > 59)
        return std::nullopt;
    return utc(*wall - sign * (hours * 60 + minutes) * msPerMinute);
}

// Ends in "Z" or in an offset: sign, two digits, an optional colon, two digits.
bool endsInZone(QStringView text)
{
    if (text.endsWith(u'Z'))
        return true;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };
    const qsizetype n = text.size();
    if (n < 5 || !isDigit(text[n - 1]) || !isDigit(text[n - 2]))
        return false;
    if (isDigit(text[n - 3]) && isDigit(text[n - 4]) && isSign(text[n - 5]))
        return true;
    return n >= 6 && text[n - 3] == u':' && isDigit(text[n - 4]) && isDigit(text[n - 5])
        && isSign(text[n - 6]);
}

// The database form, "yyyy-MM-dd HH:mm:ss" with an optional fraction, read
// as UTC after every "T" became a space and every "Z" was dropped.
std::optional<QDateTime> readPlain(QStringView text)
{
    QVarLengthArray<QChar, 40> plain;
    for (const QChar c : text) {
        if (c == u'Z')
            continue;
        plain.append(c == u'T' ? QChar(u' ') : c);
    }
    Cursor cursor(QStringView(plain.constData(), plain.size()));
    const std::optional<qint64> wall = readWallClock(cursor, u' ');
    if (!wall || !cursor.atEnd())
        return std::nullopt;
    return utc(*wall);
}

} // namespace

namespace HubDates {

std::optional<QDateTime> parse(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString string = value.toString();
    const QStringView text = HubText::trimSpacesAndTabs(string);
    if (text.isEmpty())
        return std::nullopt;
    if (auto date = readIso(text, false))
        return date;
    if (!endsInZone(text) && text.contains(u'T')) {
        if (auto date = readIso(text, true))
            return date;
    }
    return readPlain(text);
}

} // namespace HubDates
