// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <optional>

// Reads the dates of the backup service's answers.
namespace HubDates {

// The date of a JSON string in one of the service's forms, or nothing.
// Spaces and tabs around the text are ignored. Accepted, in this order:
//   2024-05-01T10:20:30.123Z, 2024-05-01T10:20:30+02:00 (ISO 8601, the
//     fraction optional, the offset with or without its colon);
//   2024-05-01T10:20:30 and 2024-05-01T10:20:30.123, read as UTC;
//   2024-05-01 10:20:30 and 2024-05-01 10:20:30.250, read as UTC (every
//     "T" counts as a space and every "Z" is ignored in this form).
// Fractions finer than a millisecond are cut off. Anything else, including
// a JSON number, gives nothing. The result is in UTC.
std::optional<QDateTime> parse(const QJsonValue& value);

} // namespace HubDates
