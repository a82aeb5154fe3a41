// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "Health.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Only a JSON boolean true counts. A missing key, the string "true" or the number 1 all give
// false, so an odd answer reads as not flagged.
bool flag(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

} // namespace

std::optional<Health> Health::decode(const QByteArray& data, int statusCode)
{
    // Any answer without "ok": true, such as {"ok": false} or {"ok": "yes"}, gives nothing.
    // applyHealth() then shows the service as starting.
    if (statusCode != 200 || data.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    if (!flag(answer, QLatin1StringView("ok")))
        return std::nullopt;
    Health health;
    const QJsonValue storage = answer.value(QLatin1StringView("storage"));
    // A missing "storage", or one that is not an object, leaves both flags at their false
    // defaults.
    if (storage.isObject()) {
        health.storageFull = flag(storage.toObject(), QLatin1StringView("full"));
        health.storageLow = flag(storage.toObject(), QLatin1StringView("low"));
    }
    return health;
}
