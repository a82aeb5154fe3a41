// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "JsonValues.h"

#include "HubText.h"

#include <QCborValue>
#include <QtNumeric>

#include <cmath>
#include <limits>

namespace {

// A decimal integer with an optional sign and ASCII digits only.
std::optional<qint64> readDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate downwards so that the most negative value fits too.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (qMulOverflow(value, qint64(10), &value) || qSubOverflow(value, qint64(c.unicode() - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace

namespace JsonValues {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (value.isString())
        return readDecimal(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    // Below 2^53 a double holds every whole number exactly, whichever way
    // the JSON reader stored it.
    if (const double number = value.toDouble(); std::abs(number) < 0x1p53)
        return static_cast<qint64>(std::trunc(number));
    // Above, whole numbers within 64 bits are kept exactly by the JSON
    // reader; anything else arrives as a double.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger())
        return number.toInteger();
    const double whole = std::trunc(number.toDouble());
    // 2^63 is exact as a double; the range is [-2^63, 2^63).
    if (!(whole >= -0x1p63 && whole < 0x1p63))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    if (HubText::trimSpacesAndTabs(text).isEmpty())
        return std::nullopt;
    return text;
}

} // namespace JsonValues
