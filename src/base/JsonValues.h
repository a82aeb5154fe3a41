// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Reads single values of the backup service's JSON answers, and of its
// tools' output.
namespace JsonValues {

// A JSON number with its fraction cut off toward zero (2.9 gives 2, -2.9
// gives -2), or a JSON string that is exactly a decimal integer with an
// optional sign ("+12", "-3"; no spaces, no fraction). Anything else, and any
// value outside the 64-bit range (number or string), gives nothing.
std::optional<qint64> integer(const QJsonValue& value);

// A JSON string that is not blank once spaces and tabs are trimmed from both
// ends, returned as received (untrimmed); anything else gives nothing.
std::optional<QString> string(const QJsonValue& value);

} // namespace JsonValues
