// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubParse.h"

#include "HubDates.h"
#include "JsonValues.h"
#include "Loc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtNumeric>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Clamping bounds for the sums and differences below, so that adding many large counts from the
// service cannot wrap around.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Overflow in an addition can only go toward the sign of `b`. A positive `b` therefore clamps to
// the maximum and a negative one to the minimum: int64Max + 1 gives int64Max, int64Min + (-1)
// gives int64Min.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return b > 0 ? int64Max : int64Min;
    return sum;
}

// Subtracting a negative `b` can only overflow upward and a positive `b` only downward. For
// example, int64Max - (-1) gives int64Max and int64Min - 1 gives int64Min.
qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (qSubOverflow(a, b, &difference))
        return b < 0 ? int64Max : int64Min;
    return difference;
}

// The array of `body` when it parses and every element is an object.
std::optional<QJsonArray> arrayOfObjects(const QByteArray& body)
{
    // A parse error or a top level that is not an array gives nothing. A single non-object element
    // rejects the whole array, which lets callers use toObject on every element without checking.
    // An empty array is accepted.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QJsonArray array = document.array();
    for (const auto& element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

std::optional<QJsonObject> object(const QByteArray& body)
{
    // Nothing for a parse error or for any top level other than an object; an empty object `{}` is
    // accepted.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

qint64 integerOr(const QJsonObject& object, QLatin1StringView key, qint64 fallback)
{
    // The fallback covers both a missing key and a value that JsonValues::integer does not accept
    // as an integer.
    return JsonValues::integer(object.value(key)).value_or(fallback);
}

// "photo_count", else "media_count".
std::optional<qint64> fileCount(const QJsonObject& object)
{
    // A usable "photo_count" wins even when it is 0; "media_count" is read only when "photo_count"
    // is missing or not an integer.
    if (auto photos = JsonValues::integer(object.value("photo_count"_L1)))
        return photos;
    return JsonValues::integer(object.value("media_count"_L1));
}

std::optional<PairedPhone> readPhone(const QJsonObject& object)
{
    // A phone without an "id" text gives nothing, and readList then skips it, so every returned
    // phone has an id.
    std::optional<QString> id = JsonValues::string(object.value("id"_L1));
    if (!id)
        return std::nullopt;
    PairedPhone phone;
    phone.id = *std::move(id);
    if (auto name = JsonValues::string(object.value("name"_L1)))
        phone.name = *std::move(name);
    else
        phone.name = Loc::t(u"Phone"_s);
    // Falls back to the shown name, which may itself already be the translated "Phone" fallback.
    phone.reportedName = JsonValues::string(object.value("reported_name"_L1)).value_or(phone.name);
    // Only whether "custom_name" is a text is kept; the shown name always comes from "name".
    phone.hasCustomName = JsonValues::string(object.value("custom_name"_L1)).has_value();
    phone.createdAt = HubDates::parse(object.value("created_at"_L1));
    phone.lastSeenAt = HubDates::parse(object.value("last_seen_at"_L1));
    phone.lastBackupAt = HubDates::parse(object.value("last_backup_at"_L1));
    // With only "media_count" present, mediaCount takes that number while photoCount stays empty,
    // because photoCount is read from "photo_count" alone.
    phone.mediaCount = fileCount(object).value_or(0);
    phone.photoCount = JsonValues::integer(object.value("photo_count"_L1));
    phone.stillPending = JsonValues::integer(object.value("still_pending"_L1));
    phone.pendingAt = HubDates::parse(object.value("pending_at"_L1));
    const QJsonValue overdue = object.value("backup_overdue"_L1);
    // Only a JSON true counts: the text "true" or the number 1 reads as false.
    phone.backupOverdue = overdue.isBool() && overdue.toBool();
    phone.phoneTag = JsonValues::string(object.value("phone_tag"_L1));
    phone.movedAt = HubDates::parse(object.value("moved_at"_L1));
    return phone;
}

std::optional<BackupRun> readRun(const QJsonObject& object)
{
    // A run without a readable "ended_at" is skipped by readList. A missing or unreadable
    // "started_at" falls back to the end, giving the run zero length.
    std::optional<QDateTime> endedAt = HubDates::parse(object.value("ended_at"_L1));
    if (!endedAt)
        return std::nullopt;
    BackupRun run;
    run.kind = object.value("kind"_L1).toString();
    if (auto name = JsonValues::string(object.value("device_name"_L1)))
        run.phoneName = *std::move(name);
    else
        run.phoneName = u"a phone"_s;
    run.startedAt = HubDates::parse(object.value("started_at"_L1)).value_or(*endedAt);
    run.endedAt = *std::move(endedAt);
    run.trigger = object.value("trigger"_L1).toString();
    run.added = integerOr(object, "added"_L1, 0);
    run.addedVideos = integerOr(object, "added_videos"_L1, 0);
    run.failed = integerOr(object, "failed"_L1, 0);
    run.dailyLimit = integerOr(object, "daily_limit"_L1, 0);
    // When "added_today" is missing, it falls back to this run's own added count.
    run.addedToday = integerOr(object, "added_today"_L1, run.added);
    run.stillPending = integerOr(object, "still_pending"_L1, 0);
    run.outcome = object.value("outcome"_L1).toString();
    run.detail = object.value("detail"_L1).toString();
    // For a "run", photos are derived: added 10 and addedVideos 3 give 7 photos and 3 videos,
    // while added 2 and addedVideos 5 give 0 photos rather than -3. Other kinds carry their own
    // "photos" and "videos" counts.
    if (run.kind == u"run") {
        run.photos = std::max<qint64>(saturatingSubtract(run.added, run.addedVideos), 0);
        run.videos = run.addedVideos;
    } else {
        run.photos = integerOr(object, "photos"_L1, 0);
        run.videos = integerOr(object, "videos"_L1, 0);
    }
    return run;
}

// A body that is not an array of objects gives nothing. Elements that the reader rejects are
// dropped, so an answer can be an empty list, which still counts as an answer and is different
// from nothing.
template<typename Record, typename Reader>
std::optional<QList<Record>> readList(const QByteArray& body, Reader read)
{
    const std::optional<QJsonArray> array = arrayOfObjects(body);
    if (!array)
        return std::nullopt;
    QList<Record> records;
    records.reserve(array->size());
    for (const auto& element : *array) {
        if (std::optional<Record> record = read(element.toObject()))
            records.append(*std::move(record));
    }
    return records;
}

} // namespace

namespace HubParse {

std::optional<QList<PairedPhone>> phones(const QByteArray& body)
{
    return readList<PairedPhone>(body, readPhone);
}

std::optional<QList<BackupRun>> activity(const QByteArray& body)
{
    return readList<BackupRun>(body, readRun);
}

std::optional<DamagedCopies> damaged(const QByteArray& body)
{
    // Any object, even `{}`, is a valid answer with both counts at 0.
    const std::optional<QJsonObject> answer = object(body);
    if (!answer)
        return std::nullopt;
    return DamagedCopies{.waiting = integerOr(*answer, "waiting"_L1, 0),
                         .gone = integerOr(*answer, "gone"_L1, 0)};
}

std::optional<QHash<int, QString>> changeMarks(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    // A missing or non-object "libraries" gives nothing, while an empty "libraries" object gives
    // an empty map.
    if (!answer || !answer->value("libraries"_L1).isObject())
        return std::nullopt;
    const QJsonObject libraries = answer->value("libraries"_L1).toObject();
    QHash<int, QString> marks;
    for (auto entry = libraries.begin(); entry != libraries.end(); ++entry) {
        // Keys are read as decimal numbers: "8080" becomes port 8080, while "0", "70000", "abc"
        // and entries whose value is not a text are skipped.
        bool isNumber = false;
        const int port = entry.key().toInt(&isNumber);
        if (isNumber && port >= 1 && port <= 65535 && entry.value().isString())
            marks.insert(port, entry.value().toString());
    }
    return marks;
}

std::optional<PreviewPreparation> preview(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    // An "error" key rejects the answer whatever its value, even when the other fields are
    // present.
    if (!answer || answer->contains("error"_L1))
        return std::nullopt;
    const std::optional<qint64> remaining = JsonValues::integer(answer->value("remaining"_L1));
    const QJsonValue automatic = answer->value("automatic"_L1);
    const QJsonValue diskFull = answer->value("diskFull"_L1);
    // All three fields are required: a missing or negative "remaining", or a "true" given as text,
    // gives nothing.
    if (!remaining || *remaining < 0 || !automatic.isBool() || !diskFull.isBool())
        return std::nullopt;
    return PreviewPreparation{.remaining = *remaining,
                              .automatic = automatic.toBool(),
                              .diskFull = diskFull.toBool()};
}

std::optional<LibrarySummary> stats(const QByteArray& body)
{
    // Sums over every phone element, and deviceCount counts every element, including ones without
    // counts. An empty array still gives a known summary whose totals are all zero.
    const std::optional<QJsonArray> array = arrayOfObjects(body);
    if (!array)
        return std::nullopt;
    LibrarySummary summary;
    summary.isKnown = true;
    for (const auto& element : *array) {
        const QJsonObject phone = element.toObject();
        // Per phone, the same "photo_count" over "media_count" precedence as in readPhone applies.
        summary.mediaCount = saturatingAdd(summary.mediaCount, fileCount(phone).value_or(0));
        summary.totalBytes = saturatingAdd(summary.totalBytes, integerOr(phone, "total_bytes"_L1, 0));
    }
    summary.deviceCount = array->size();
    return summary;
}

std::optional<QList<PairingDevice>> pairing(const QByteArray& body)
{
    // Unlike phones, this list is all or nothing: one element missing "id", "name" or "key_tag"
    // discards the whole answer, while "created_at" may be absent.
    const std::optional<QJsonArray> array = arrayOfObjects(body);
    if (!array)
        return std::nullopt;
    QList<PairingDevice> devices;
    devices.reserve(array->size());
    for (const auto& element : *array) {
        const QJsonObject object = element.toObject();
        std::optional<QString> id = JsonValues::string(object.value("id"_L1));
        std::optional<QString> name = JsonValues::string(object.value("name"_L1));
        std::optional<QString> keyTag = JsonValues::string(object.value("key_tag"_L1));
        if (!id || !name || !keyTag)
            return std::nullopt;
        devices.append({.id = *std::move(id),
                        .name = *std::move(name),
                        .keyTag = *std::move(keyTag),
                        .createdAt = HubDates::parse(object.value("created_at"_L1))});
    }
    return devices;
}

} // namespace HubParse
