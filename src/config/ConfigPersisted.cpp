// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ConfigPersisted.h"

#include "HubJson.h"

#include <QJsonArray>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// Readers of one JSON value: the value, or nothing when it has another type.

std::optional<int> asInt(const QJsonValue& value)
{
    // JSON keeps every number as a double, so a string such as "3000" or a bool is refused here
    // rather than converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Fractions and values outside int are refused before the cast. For example, 3000.0 gives
    // 3000, while 3000.5 or 1e12 give nothing instead of being cut down or overflowing.
    if (number != std::trunc(number) || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

std::optional<QString> asString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> asBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QDateTime> asDate(const QJsonValue& value)
{
    // Only strings reach HubJson::parseDate; a number or bool in a date field is refused before
    // it.
    if (!value.isString())
        return std::nullopt;
    return HubJson::parseDate(value.toString());
}

// Reads `key` into `out` when it is there. False when it is there with a
// value `read` refuses.
template <typename T, typename Reader>
bool readOptional(const QJsonObject& object, QLatin1StringView key, std::optional<T>& out, Reader read)
{
    // An absent key and a null value are treated the same: `out` is left as it was and the read
    // counts as accepted.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    // `out` is assigned even when `read` refuses, so it ends up empty then; decode throws the
    // whole record away in that case anyway.
    out = read(value);
    return out.has_value();
}

std::optional<Profile> asProfile(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = asString(object.value(QLatin1String("id")));
    const std::optional<QString> name = asString(object.value(QLatin1String("name")));
    const std::optional<QString> folder = asString(object.value(QLatin1String("folder")));
    const std::optional<int> port = asInt(object.value(QLatin1String("port")));
    std::optional<QDateTime> clearedAt;
    // The four required fields are checked first, and `||` short-circuits, so activityClearedAt is
    // only read for an otherwise complete profile. When it is present, it must be a date in the
    // accepted form.
    if (!id || !name || !folder || !port
        || !readOptional(object, QLatin1String("activityClearedAt"), clearedAt, asDate))
        return std::nullopt;
    return Profile{*id, *name, *folder, *port, clearedAt};
}

std::optional<QList<Profile>> asPeople(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Profile> people;
    // A single bad entry refuses the whole list, and with it the whole file. For example, [valid
    // profile, {"id":"x"}] gives nothing, not a list of one.
    for (const QJsonValue& item : value.toArray()) {
        const std::optional<Profile> profile = asProfile(item);
        if (!profile)
            return std::nullopt;
        people.append(*profile);
    }
    return people;
}

QJsonObject profileObject(const Profile& profile)
{
    // Writes the same keys asProfile requires, so an encoded profile decodes back.
    // activityClearedAt is left out when unset, and asProfile reads that as absent.
    QJsonObject object{
        {QLatin1String("id"), profile.id},
        {QLatin1String("name"), profile.name},
        {QLatin1String("folder"), profile.folder},
        {QLatin1String("port"), profile.port},
    };
    if (profile.activityClearedAt)
        object.insert(QLatin1String("activityClearedAt"), HubJson::formatDate(*profile.activityClearedAt));
    return object;
}

} // namespace

std::optional<ConfigStore::Persisted> ConfigStore::Persisted::decode(const QByteArray& bytes)
{
    // Bytes that are not a JSON object stop decoding here.
    const std::optional<QJsonObject> object = HubJson::decodeObject(bytes);
    if (!object)
        return std::nullopt;
    Persisted record;
    // `&&` stops at the first refused key, and any refusal rejects the record. Keys not named here
    // are never looked at.
    const bool whole = readOptional(*object, QLatin1String("port"), record.port, asInt)
        && readOptional(*object, QLatin1String("storagePath"), record.storagePath, asString)
        && readOptional(*object, QLatin1String("apiToken"), record.apiToken, asString)
        && readOptional(*object, QLatin1String("launchAtLogin"), record.launchAtLogin, asBool)
        && readOptional(*object, QLatin1String("setupCompleted"), record.setupCompleted, asBool)
        && readOptional(*object, QLatin1String("keepAwakeWhenPluggedIn"), record.keepAwakeWhenPluggedIn,
                        asBool)
        && readOptional(*object, QLatin1String("autoCheckUpdates"), record.autoCheckUpdates, asBool)
        && readOptional(*object, QLatin1String("autoInstallUpdates"), record.autoInstallUpdates, asBool)
        && readOptional(*object, QLatin1String("people"), record.people, asPeople)
        && readOptional(*object, QLatin1String("activityClearedAt"), record.activityClearedAt, asDate)
        && readOptional(*object, QLatin1String("lastProfileParent"), record.lastProfileParent, asString);
    if (!whole)
        return std::nullopt;
    return record;
}

QByteArray ConfigStore::Persisted::encode() const
{
    QJsonObject object;
    // Only settings that hold a value are written. An unset optional leaves its key out, and
    // decode reads a missing key back as none.
    const auto put = [&object](QLatin1StringView key, const auto& field, auto toJson) {
        if (field)
            object.insert(key, toJson(*field));
    };
    // int, QString and bool go into QJsonValue directly.
    const auto same = [](const auto& value) { return QJsonValue(value); };
    put(QLatin1String("port"), port, same);
    put(QLatin1String("storagePath"), storagePath, same);
    put(QLatin1String("apiToken"), apiToken, same);
    put(QLatin1String("launchAtLogin"), launchAtLogin, same);
    put(QLatin1String("setupCompleted"), setupCompleted, same);
    put(QLatin1String("keepAwakeWhenPluggedIn"), keepAwakeWhenPluggedIn, same);
    put(QLatin1String("autoCheckUpdates"), autoCheckUpdates, same);
    put(QLatin1String("autoInstallUpdates"), autoInstallUpdates, same);
    // Profiles are written as an array in list order, the order asPeople reads them back in.
    put(QLatin1String("people"), people, [](const QList<Profile>& list) {
        QJsonArray array;
        for (const Profile& profile : list)
            array.append(profileObject(profile));
        return QJsonValue(array);
    });
    // Dates are written with HubJson::formatDate, to be read back by asDate through
    // HubJson::parseDate.
    put(QLatin1String("activityClearedAt"), activityClearedAt,
        [](const QDateTime& date) { return QJsonValue(HubJson::formatDate(date)); });
    put(QLatin1String("lastProfileParent"), lastProfileParent, same);
    return HubJson::encode(object);
}
