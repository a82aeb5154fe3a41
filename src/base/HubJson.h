// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// How the Hub writes and reads its own JSON files.
namespace HubJson {

// UTF-8, indented one key per line, keys sorted at every level, forward
// slashes not escaped.
QByteArray encode(const QJsonObject& object);

// The object in `bytes`, or nothing when they are not JSON or not an object.
std::optional<QJsonObject> decodeObject(const QByteArray& bytes);

// A date as ISO 8601 in UTC with whole seconds: "2024-05-01T18:30:00Z".
// Milliseconds are dropped.
QString formatDate(const QDateTime& date);

// The date of a text in exactly the form formatDate writes; anything else
// (fractional seconds, an offset, a lowercase "t" or "z", an impossible day)
// gives nothing.
std::optional<QDateTime> parseDate(const QString& text);

} // namespace HubJson
