// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace HubJson {

QByteArray encode(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted and Qt never escapes "/".
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A parse error gives nothing, and so does valid JSON whose top level is an array or a plain
// value.
std::optional<QJsonObject> decodeObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString formatDate(const QDateTime& date)
{
    // toUTC comes first, so a local time prints its UTC clock. The format has no fraction:
    // 18:30:00.999 prints "18:30:00Z".
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // yyyy-MM-ddTHH:mm:ssZ, nothing more and nothing less.
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    // Checking the length first (20 characters) keeps the loop below from indexing past `shape`.
    if (text.size() != qsizetype(sizeof shape - 1))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A 'd' position needs an ASCII digit and every other position its exact character, so
        // "T", "Z", "-" and ":" must match literally.
        const bool fits = shape[i] == 'd' ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                          : c == QLatin1Char(shape[i]);
        if (!fits)
            return std::nullopt;
    }
    const auto number = [&text](qsizetype from, qsizetype length) {
        return text.mid(from, length).toInt();
    };
    // The offsets 0, 5, 8, 11, 14 and 17 follow the shape; toInt cannot fail here because every
    // character taken is a digit.
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // Well-formed digits can still name no real time: "2023-02-30" or hour 24 ends here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

} // namespace HubJson
