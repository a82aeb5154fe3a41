// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "HubDates.h"
#include "HubParse.h"
#include "JsonValues.h"
#include "Loc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The JSON value written in `json`; an empty text stands for an absent value.
QJsonValue jsonValue(const QByteArray& json)
{
    // Undefined rather than Null, so readers can tell a missing key from an explicit JSON null.
    if (json.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // Wrapping in brackets lets a bare scalar such as 42 or a string be parsed, since
    // QJsonDocument accepts only an array or object at top level.
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
    // A malformed row stops at this assert in debug builds instead of testing a wrong value.
    Q_ASSERT(document.isArray());
    return document.array().at(0);
}

QDateTime utc(const QString& iso)
{
    // Expected times are written in ISO with any offset and converted to UTC, the zone the
    // parser's results carry.
    QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    Q_ASSERT(date.isValid());
    return date.toUTC();
}

// What the reader makes of {"id": id} alone, in English.
PairedPhone bare(const QString& id)
{
    // A missing name falls back to the English word for both name and reportedName, and missing
    // counts read as zero media.
    PairedPhone phone;
    phone.id = id;
    phone.name = u"Phone"_s;
    phone.reportedName = u"Phone"_s;
    phone.mediaCount = 0;
    return phone;
}

// What the reader makes of {"ended_at": ended} alone.
BackupRun bareRun(const QString& ended)
{
    // Without device_name the phone name is the default text, and without started_at the start
    // equals the end.
    BackupRun run;
    run.phoneName = u"a phone"_s;
    run.endedAt = utc(ended);
    run.startedAt = run.endedAt;
    return run;
}

using Phones = std::optional<QList<PairedPhone>>;
using Runs = std::optional<QList<BackupRun>>;
using Devices = std::optional<QList<PairingDevice>>;

} // namespace

using Marks = std::optional<QHash<int, QString>>;

class TestHubParse : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // English so the default phone name reads Phone; unnamedPhoneInSpanish switches away and
        // back.
        Loc::choose(u"en"_s);
    }

    void integer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("number") << "42"_ba << std::optional<qint64>(42);
        QTest::newRow("negative") << "-7"_ba << std::optional<qint64>(-7);
        // Fractions are cut toward zero, not rounded: 2.9 gives 2.
        QTest::newRow("fraction cut toward zero") << "2.9"_ba << std::optional<qint64>(2);
        // -2.9 gives -2, not -3, so the cut is truncation rather than floor.
        QTest::newRow("negative fraction cut toward zero") << "-2.9"_ba << std::optional<qint64>(-2);
        // An exponent form that names a whole number is read as that number.
        QTest::newRow("exponent") << "1.5e3"_ba << std::optional<qint64>(1500);
        // This is 2^53 + 1, which a double cannot hold; the row passes only if the value stays a
        // 64-bit integer throughout.
        QTest::newRow("above 2^53 kept exactly") << "9007199254740993"_ba << std::optional<qint64>(9007199254740993);
        QTest::newRow("largest number") << "9223372036854775807"_ba << std::optional<qint64>(max);
        QTest::newRow("smallest number") << "-9223372036854775808"_ba << std::optional<qint64>(min);
        // One past the qint64 maximum gives nothing instead of wrapping or clamping.
        QTest::newRow("number past 64 bits") << "9223372036854775808"_ba << none;
        // Numbers far out of range also give nothing rather than a saturated value.
        QTest::newRow("huge number") << "1e30"_ba << none;
        QTest::newRow("huge negative number") << "-1e300"_ba << none;
        // Strings of decimal digits are read too, with an optional leading + or -.
        QTest::newRow("text") << "\"12\""_ba << std::optional<qint64>(12);
        QTest::newRow("text with plus") << "\"+12\""_ba << std::optional<qint64>(12);
        QTest::newRow("text with minus") << "\"-3\""_ba << std::optional<qint64>(-3);
        // String limits match the number limits exactly, both ends included.
        QTest::newRow("largest text") << "\"9223372036854775807\""_ba << std::optional<qint64>(max);
        QTest::newRow("smallest text") << "\"-9223372036854775808\""_ba << std::optional<qint64>(min);
        QTest::newRow("text past 64 bits") << "\"9223372036854775808\""_ba << none;
        QTest::newRow("text below 64 bits") << "\"-9223372036854775809\""_ba << none;
        // Strings are not trimmed or loosely parsed: spaces, a decimal point, a lone or doubled
        // sign, an empty string and a hex prefix each give nothing.
        QTest::newRow("text with space") << "\" 12\""_ba << none;
        QTest::newRow("text with trailing space") << "\"12 \""_ba << none;
        QTest::newRow("text with fraction") << "\"1.5\""_ba << none;
        QTest::newRow("sign alone") << "\"-\""_ba << none;
        QTest::newRow("two signs") << "\"+-1\""_ba << none;
        QTest::newRow("empty text") << "\"\""_ba << none;
        QTest::newRow("hexadecimal text") << "\"0x10\""_ba << none;
        // Digits from another script are refused.
        QTest::newRow("non-ASCII digits") << "\"\u0661\u0662\""_ba << none;
        QTest::newRow("null") << "null"_ba << none;
        // true is not read as 1; null, arrays and objects give nothing either.
        QTest::newRow("bool") << "true"_ba << none;
        QTest::newRow("array") << "[1]"_ba << none;
        QTest::newRow("object") << "{}"_ba << none;
        QTest::newRow("absent") << QByteArray() << none;
    }

    void integer()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(JsonValues::integer(jsonValue(json)), expected);
    }

    void string_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        QTest::newRow("text") << "\"Ana\""_ba << std::optional(u"Ana"_s);
        // Text with any non-blank character comes back as written, spaces kept.
        QTest::newRow("kept untrimmed") << "\" a1 \""_ba << std::optional(u" a1 "_s);
        // Strings of spaces and tabs count as missing, like the empty string.
        QTest::newRow("spaces only") << "\"  \""_ba << none;
        QTest::newRow("tab and space") << "\"\\t \""_ba << none;
        QTest::newRow("empty") << "\"\""_ba << none;
        // A line break is not counted as blank, so a string made of one newline is kept.
        QTest::newRow("line break is not blank") << "\"\\n\""_ba << std::optional(u"\n"_s);
        // Numbers are not turned into text.
        QTest::newRow("number") << "17"_ba << none;
        QTest::newRow("null") << "null"_ba << none;
        QTest::newRow("absent") << QByteArray() << none;
    }

    void string()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(JsonValues::string(jsonValue(json)), expected);
    }

    void date_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected"); // ISO in UTC with milliseconds; empty: nothing
        QTest::newRow("ISO with fraction") << "\"2024-05-01T10:20:30.123Z\""_ba << u"2024-05-01T10:20:30.123Z"_s;
        QTest::newRow("ISO whole seconds") << "\"2024-05-01T10:20:30Z\""_ba << u"2024-05-01T10:20:30.000Z"_s;
        // Offsets are applied: 10:20:30 at +02:00 is 08:20:30 in UTC.
        QTest::newRow("ISO with offset") << "\"2024-05-01T10:20:30+02:00\""_ba << u"2024-05-01T08:20:30.000Z"_s;
        // A four-digit offset needs no colon: 10:20:30.5 at -01:30 is 11:50:30.500 in UTC.
        QTest::newRow("ISO, offset without colon") << "\"2024-05-01T10:20:30.5-0130\""_ba << u"2024-05-01T11:50:30.500Z"_s;
        // 01:00 at +02:00 is 23:00 UTC on the day before, so the date part moves too.
        QTest::newRow("offset across midnight") << "\"2024-05-01T01:00:00+02:00\""_ba << u"2024-04-30T23:00:00.000Z"_s;
        // Fractions past milliseconds are cut, not rounded: .123999 keeps .123.
        QTest::newRow("microseconds cut") << "\"2024-05-01T10:20:30.123999Z\""_ba << u"2024-05-01T10:20:30.123Z"_s;
        // Without a zone the time is taken as UTC, not the machine's local time, so results do not
        // depend on where the tests run.
        QTest::newRow("no zone read as UTC") << "\"2024-05-01T10:20:30\""_ba << u"2024-05-01T10:20:30.000Z"_s;
        QTest::newRow("no zone, fraction") << "\"2024-05-01T10:20:30.250\""_ba << u"2024-05-01T10:20:30.250Z"_s;
        // A space between date and time is accepted as well as T.
        QTest::newRow("database form") << "\"2024-05-01 10:20:30\""_ba << u"2024-05-01T10:20:30.000Z"_s;
        QTest::newRow("database form, milliseconds") << "\"2024-05-01 10:20:30.250\""_ba << u"2024-05-01T10:20:30.250Z"_s;
        QTest::newRow("database form with Z") << "\"2024-05-01 10:20:30Z\""_ba << u"2024-05-01T10:20:30.000Z"_s;
        // Spaces and tabs around the text are trimmed first.
        QTest::newRow("spaces and tabs around") << "\" \\t2024-05-01 10:20:30 \""_ba << u"2024-05-01T10:20:30.000Z"_s;
        // The space form takes Z but not an offset.
        QTest::newRow("database form with offset") << "\"2024-05-01 10:20:30+02:00\""_ba << QString();
        // An offset of hours alone is refused.
        QTest::newRow("ISO, short offset") << "\"2024-05-01T10:20:30+02\""_ba << QString();
        QTest::newRow("day only") << "\"2024-05-01\""_ba << QString();
        QTest::newRow("no seconds") << "\"2024-05-01T10:20Z\""_ba << QString();
        // Impossible calendar or clock values are refused instead of being rolled into the next
        // day.
        QTest::newRow("impossible day") << "\"2023-02-29 10:20:30\""_ba << QString();
        QTest::newRow("impossible hour") << "\"2024-05-01T24:00:00Z\""_ba << QString();
        // Trailing words after the time refuse the whole value.
        QTest::newRow("surplus text") << "\"2024-05-01 10:20:30 UTC\""_ba << QString();
        QTest::newRow("words") << "\"yesterday\""_ba << QString();
        QTest::newRow("blank") << "\"  \""_ba << QString();
        // A number is not taken as Unix time.
        QTest::newRow("Unix time") << "1714558830"_ba << QString();
        QTest::newRow("null") << "null"_ba << QString();
        QTest::newRow("absent") << QByteArray() << QString();
    }

    void date()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<QDateTime> date = HubDates::parse(jsonValue(json));
        if (expected.isEmpty()) {
            // When a date was produced where none should be, the message shows it.
            QVERIFY2(!date, qPrintable(date ? date->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(date);
        // The result must be marked UTC, not merely hold the right instant in another zone.
        QCOMPARE(date->timeSpec(), Qt::UTC);
        QCOMPARE(date->toString(Qt::ISODateWithMs), expected);
    }

    void phones_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Phones>("expected");

        QTest::newRow("not JSON") << "<html>"_ba << Phones();
        QTest::newRow("empty body") << QByteArray() << Phones();
        // Only a top-level array is read; an object around the list is refused.
        QTest::newRow("object") << R"({"devices": []})"_ba << Phones();
        // One element that is not an object makes the whole body unreadable.
        QTest::newRow("an element that is not an object") << R"([{"id": "a"}, 3])"_ba << Phones();
        // An empty array is a readable empty list, not the unreadable nullopt.
        QTest::newRow("empty") << "[]"_ba << Phones(QList<PairedPhone>());
        // Entries whose id is not a non-blank string are skipped singly and the rest kept; ids
        // keep their spaces, so " a1 " stays as is.
        QTest::newRow("unusable ids skipped")
            << R"([{"id": 17}, {"id": "  "}, {"name": "x"}, {"id": " a1 "}, {"id": "b"}])"_ba
            << Phones({bare(u" a1 "_s), bare(u"b"_s)});

        PairedPhone named = bare(u"a"_s);
        named.name = u"Ana phone"_s;
        named.reportedName = u"Pixel 8"_s;
        // hasCustomName follows custom_name being non-blank; the shown name comes from name and
        // reportedName from reported_name.
        named.hasCustomName = true;
        // A blank name leaves the default Phone as the shown name while reported_name is still
        // read.
        PairedPhone reported = bare(u"b"_s);
        reported.reportedName = u"Pixel 7"_s;
        // A blank custom_name does not count as custom, and with no reported_name the reported
        // name falls back to name.
        PairedPhone blankCustom = bare(u"c"_s);
        blankCustom.name = u"Ben"_s;
        blankCustom.reportedName = u"Ben"_s;
        QTest::newRow("names")
            << R"([{"id": "a", "name": "Ana phone", "reported_name": "Pixel 8", "custom_name": "Ana phone"},
                  {"id": "b", "reported_name": "Pixel 7", "name": " "},
                  {"id": "c", "name": "Ben", "custom_name": "  "}])"_ba
            << Phones({named, reported, blankCustom});

        // photo_count is read from text and, when readable, supplies mediaCount too, ahead of
        // media_count: 12 wins over 20.
        PairedPhone textCount = bare(u"a"_s);
        textCount.mediaCount = 12;
        textCount.photoCount = 12;
        // Without photo_count, mediaCount comes from media_count and photoCount stays unset.
        PairedPhone mediaOnly = bare(u"b"_s);
        mediaOnly.mediaCount = 20;
        // An unreadable photo_count falls through to media_count, whose 7.9 is cut to 7.
        PairedPhone unreadable = bare(u"c"_s);
        unreadable.mediaCount = 7;
        QTest::newRow("counts")
            << R"([{"id": "a", "photo_count": "12", "media_count": 20},
                  {"id": "b", "media_count": 20},
                  {"id": "c", "photo_count": "many", "media_count": 7.9},
                  {"id": "d"}])"_ba
            << Phones({textCount, mediaOnly, unreadable, bare(u"d"_s)});

        PairedPhone full = bare(u"p1"_s);
        // Dates in each accepted form end up in UTC; moved_at, 02:00 at +02:00, becomes midnight
        // UTC.
        full.createdAt = utc(u"2024-04-01T08:00:00Z"_s);
        full.lastSeenAt = utc(u"2024-05-01T10:20:30Z"_s);
        full.lastBackupAt = utc(u"2024-05-01T10:00:00.500Z"_s);
        // still_pending is read from text like other integers.
        full.stillPending = 4;
        full.pendingAt = utc(u"2024-05-01T10:20:00Z"_s);
        full.backupOverdue = true;
        full.phoneTag = u"A1B2"_s;
        full.movedAt = utc(u"2024-04-20T00:00:00Z"_s);
        // p2 keeps every default: the string "true" is not a boolean, a numeric created_at is not
        // a date, and an empty phone_tag is absent.
        PairedPhone textFlag = bare(u"p2"_s);
        QTest::newRow("dates and flags")
            << R"([{"id": "p1", "created_at": "2024-04-01 08:00:00", "last_seen_at": "2024-05-01T10:20:30Z",
                   "last_backup_at": "2024-05-01T10:00:00.500", "still_pending": "4",
                   "pending_at": "2024-05-01 10:20:00", "backup_overdue": true, "phone_tag": "A1B2",
                   "moved_at": "2024-04-20T02:00:00+02:00"},
                  {"id": "p2", "backup_overdue": "true", "created_at": 1714558830, "phone_tag": ""}])"_ba
            << Phones({full, textFlag});
    }

    void phones()
    {
        QFETCH(QByteArray, body);
        QFETCH(Phones, expected);
        const Phones phones = HubParse::phones(body);
        // Presence is compared first, since an empty list and an unreadable body must stay apart.
        QCOMPARE(phones.has_value(), expected.has_value());
        if (!expected)
            return;
        QCOMPARE(phones->size(), expected->size());
        for (qsizetype i = 0; i < expected->size(); ++i)
            QVERIFY2(phones->at(i) == expected->at(i), qPrintable(expected->at(i).id));
    }

    void unnamedPhoneInSpanish()
    {
        // Spanish is chosen only around the two reads and English restored before any check, so a
        // failing check cannot leave Spanish for later tests.
        Loc::choose(u"es"_s);
        const Phones phones = HubParse::phones(R"([{"id": "a"}])"_ba);
        const Runs runs = HubParse::activity(R"([{"ended_at": "2024-05-01 10:20:30"}])"_ba);
        Loc::choose(u"en"_s);
        QVERIFY(phones && runs);
        // The default phone name follows the chosen language.
        QCOMPARE(phones->at(0).name, u"Teléfono"_s);
        QCOMPARE(phones->at(0).reportedName, u"Teléfono"_s);
        // The run's default phone name is shown untranslated.
        QCOMPARE(runs->at(0).phoneName, u"a phone"_s);
    }

    void activity_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Runs>("expected");

        QTest::newRow("not JSON") << "{"_ba << Runs();
        QTest::newRow("object") << R"({"runs": []})"_ba << Runs();
        // As with phones, a single non-object element refuses the whole body.
        QTest::newRow("an element that is a string") << R"(["run"])"_ba << Runs();
        QTest::newRow("empty") << "[]"_ba << Runs(QList<BackupRun>());

        // Runs are dropped singly when ended_at is missing, not a date, or a number; only the one
        // with a readable end remains.
        QTest::newRow("runs without a readable end skipped")
            << R"([{"kind": "run"}, {"ended_at": "soon"}, {"ended_at": 1714558830},
                  {"ended_at": "2024-05-01 10:20:30"}])"_ba
            << Runs({bareRun(u"2024-05-01T10:20:30Z"_s)});

        // For a run, photos and videos are not read: the 99s are ignored, videos take
        // added_videos, 4, and photos take added minus added_videos, 10 - 4 = 6.
        BackupRun full = bareRun(u"2024-05-01T10:20:30Z"_s);
        full.kind = u"run"_s;
        full.phoneName = u"Ana phone"_s;
        full.startedAt = utc(u"2024-05-01T10:00:00Z"_s);
        full.trigger = u"wifi"_s;
        full.added = 10;
        full.addedVideos = 4;
        full.photos = 6;
        full.videos = 4;
        full.failed = 1;
        full.dailyLimit = 500;
        full.addedToday = 30;
        full.stillPending = 2;
        full.outcome = u"ok"_s;
        full.detail = u"done"_s;
        QTest::newRow("every field")
            << R"([{"kind": "run", "device_name": "Ana phone", "started_at": "2024-05-01 10:00:00",
                   "ended_at": "2024-05-01T10:20:30Z", "trigger": "wifi", "added": 10, "added_videos": "4",
                   "photos": 99, "videos": 99, "failed": 1, "daily_limit": 500, "added_today": 30,
                   "still_pending": 2, "outcome": "ok", "detail": "done"}])"_ba
            << Runs({full});

        // added_videos (5) above added (3): photos would be -2 and stay at 0, videos take 5, and
        // with no added_today addedToday takes added, 3.
        BackupRun moreVideos = bareRun(u"2024-05-01T10:20:30Z"_s);
        moreVideos.kind = u"run"_s;
        moreVideos.added = 3;
        moreVideos.addedVideos = 5;
        moreVideos.addedToday = 3;
        moreVideos.videos = 5;
        // For another kind, photos and videos are read from their own fields, text "2" included,
        // and added still gives addedToday.
        BackupRun event = bareRun(u"2024-05-02T10:20:30Z"_s);
        event.kind = u"moved"_s;
        event.added = 3;
        event.addedToday = 3;
        event.photos = 7;
        event.videos = 2;
        // A non-text trigger, a null outcome and a blank device_name leave their defaults; an
        // empty kind is not run, so photos is read from its field.
        BackupRun oddTexts = bareRun(u"2024-05-03T10:20:30Z"_s);
        oddTexts.kind = u""_s;
        oddTexts.photos = 1;
        QTest::newRow("counts by kind")
            << R"([{"kind": "run", "added": 3, "added_videos": 5, "ended_at": "2024-05-01 10:20:30"},
                  {"kind": "moved", "added": 3, "photos": 7, "videos": "2", "ended_at": "2024-05-02 10:20:30"},
                  {"kind": "", "trigger": 5, "outcome": null, "device_name": "  ", "photos": 1,
                   "ended_at": "2024-05-03 10:20:30"}])"_ba
            << Runs({moreVideos, event, oddTexts});

        // photos is added minus added_videos, max minus min, which overflows qint64, so it is held
        // at the maximum.
        BackupRun extreme = bareRun(u"2024-05-01T10:20:30Z"_s);
        extreme.kind = u"run"_s;
        extreme.added = std::numeric_limits<qint64>::max();
        extreme.addedVideos = std::numeric_limits<qint64>::min();
        extreme.addedToday = extreme.added;
        extreme.photos = std::numeric_limits<qint64>::max();
        extreme.videos = extreme.addedVideos;
        QTest::newRow("run counts saturate")
            << R"([{"kind": "run", "added": "9223372036854775807", "added_videos": "-9223372036854775808",
                   "ended_at": "2024-05-01 10:20:30"}])"_ba
            << Runs({extreme});
    }

    void activity()
    {
        QFETCH(QByteArray, body);
        QFETCH(Runs, expected);
        const Runs runs = HubParse::activity(body);
        QCOMPARE(runs.has_value(), expected.has_value());
        if (!expected)
            return;
        QCOMPARE(runs->size(), expected->size());
        for (qsizetype i = 0; i < expected->size(); ++i)
            QVERIFY2(runs->at(i) == expected->at(i), qPrintable(QString::number(i)));
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<DamagedCopies>>("expected");
        // Counts are read from numbers or text.
        QTest::newRow("both") << R"({"waiting": 3, "gone": "2"})"_ba << std::optional(DamagedCopies{3, 2});
        // Missing or null counts become 0 and the body still counts as read.
        QTest::newRow("missing counts") << R"({"gone": null})"_ba << std::optional(DamagedCopies{0, 0});
        // Only an object is read.
        QTest::newRow("array") << "[]"_ba << std::optional<DamagedCopies>();
        QTest::newRow("not JSON") << "waiting"_ba << std::optional<DamagedCopies>();
    }

    void damaged()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<DamagedCopies>, expected);
        QVERIFY(HubParse::damaged(body) == expected);
    }

    void preview_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<PreviewPreparation>>("expected");
        const std::optional<PreviewPreparation> none;
        QTest::newRow("ready") << R"({"remaining": 12, "automatic": true, "diskFull": false})"_ba
                               << std::optional(PreviewPreparation{12, true, false});
        // remaining may be text, but both flags must be JSON booleans.
        QTest::newRow("remaining as text") << R"({"remaining": "0", "automatic": false, "diskFull": true})"_ba
                                           << std::optional(PreviewPreparation{0, false, true});
        // A negative remaining refuses the whole reply.
        QTest::newRow("negative remaining") << R"({"remaining": -1, "automatic": true, "diskFull": false})"_ba << none;
        // 1 is not taken as true.
        QTest::newRow("automatic as 1") << R"({"remaining": 1, "automatic": 1, "diskFull": false})"_ba << none;
        // Each of the three fields is required; a missing one refuses the reply.
        QTest::newRow("diskFull missing") << R"({"remaining": 1, "automatic": true})"_ba << none;
        QTest::newRow("remaining missing") << R"({"automatic": true, "diskFull": false})"_ba << none;
        // An error key refuses the reply whatever its value.
        QTest::newRow("error key, even null")
            << R"({"error": null, "remaining": 1, "automatic": true, "diskFull": false})"_ba << none;
        QTest::newRow("array") << "[]"_ba << none;
    }

    void preview()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<PreviewPreparation>, expected);
        QVERIFY(HubParse::preview(body) == expected);
    }

    void changeMarks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Marks>("expected");
        // Keys are ports written as text, and values are kept as written.
        QTest::newRow("two ports") << R"({"libraries": {"50001": "1.4.9", "50002": "closed.0.9"}})"_ba
                                   << Marks(QHash<int, QString>{{50001, u"1.4.9"_s}, {50002, u"closed.0.9"_s}});
        // Bad entries are skipped singly: 0 and 70000 are outside the port range, x is no number,
        // and 50003 maps to a number instead of text.
        QTest::newRow("entries that are not a port and a text")
            << R"({"libraries": {"0": "a", "70000": "b", "x": "c", "50003": 7, "50004": "d"}})"_ba
            << Marks(QHash<int, QString>{{50004, u"d"_s}});
        // libraries must be an object; an array gives no marks at all rather than an empty set.
        QTest::newRow("no libraries") << R"({"libraries": []})"_ba << Marks();
        QTest::newRow("not an object") << "[]"_ba << Marks();
    }

    void changeMarks()
    {
        QFETCH(QByteArray, body);
        QFETCH(Marks, expected);
        QCOMPARE(HubParse::changeMarks(body), expected);
    }

    void stats_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<LibrarySummary>>("expected");
        constexpr qint64 max = std::numeric_limits<qint64>::max();
        // Sums: 10 + 5 = 15 media, 1000 + "24" = 1024 bytes, and two entries give deviceCount 2;
        // the fifth field stays -1.
        QTest::newRow("two phones")
            << R"([{"photo_count": 10, "total_bytes": 1000}, {"media_count": 5, "total_bytes": "24"}])"_ba
            << std::optional(LibrarySummary{true, 15, 1024, 2, -1});
        // A readable photo_count is used over media_count: 3, then 9 after the unreadable "x",
        // then nothing from the empty object, 12 in all; each object counts as a device.
        QTest::newRow("photo_count before media_count")
            << R"([{"photo_count": 3, "media_count": 9}, {"photo_count": "x", "media_count": 9}, {}])"_ba
            << std::optional(LibrarySummary{true, 12, 0, 3, -1});
        // Each total_bytes fits in qint64 but their sum does not, so the total is held at the
        // maximum instead of wrapping.
        QTest::newRow("sums saturate")
            << R"([{"total_bytes": 9223372036854775000}, {"total_bytes": 9223372036854775000}])"_ba
            << std::optional(LibrarySummary{true, 0, max, 2, -1});
        QTest::newRow("no phones") << "[]"_ba << std::optional(LibrarySummary{true, 0, 0, 0, -1});
        // A single non-object element refuses the whole body.
        QTest::newRow("element not an object") << "[{}, 1]"_ba << std::optional<LibrarySummary>();
        QTest::newRow("object") << R"({"photo_count": 1})"_ba << std::optional<LibrarySummary>();
    }

    void stats()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<LibrarySummary>, expected);
        QVERIFY(HubParse::stats(body) == expected);
    }

    void pairing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Devices>("expected");
        // The id keeps its spaces and created_at becomes UTC.
        const PairingDevice first{u" d1 "_s, u"Ana phone"_s, u"K1"_s, utc(u"2024-05-01T10:20:30Z"_s)};
        // An unreadable created_at leaves the date empty without dropping the device.
        const PairingDevice second{u"d2"_s, u"Pixel"_s, u"K2"_s, std::nullopt};
        QTest::newRow("two devices")
            << R"([{"id": " d1 ", "name": "Ana phone", "key_tag": "K1", "created_at": "2024-05-01 10:20:30"},
                  {"id": "d2", "name": "Pixel", "key_tag": "K2", "created_at": "later"}])"_ba
            << Devices({first, second});
        QTest::newRow("empty") << "[]"_ba << Devices(QList<PairingDevice>());
        // Unlike the phone list, one invalid device refuses the whole list.
        QTest::newRow("one without key_tag drops all")
            << R"([{"id": "a", "name": "A", "key_tag": "1"}, {"id": "b", "name": "B"},
                  {"id": "c", "name": "C", "key_tag": "3"}])"_ba
            << Devices();
        // A name made only of a tab is blank, so it is refused.
        QTest::newRow("one with a blank name drops all")
            << R"([{"id": "a", "name": "\t", "key_tag": "1"}])"_ba << Devices();
        // The id must be a string; a number refuses the list.
        QTest::newRow("one with a numeric id drops all")
            << R"([{"id": 1, "name": "A", "key_tag": "1"}])"_ba << Devices();
        // A single object is not read as a one-device list.
        QTest::newRow("object") << R"({"id": "a", "name": "A", "key_tag": "1"})"_ba << Devices();
    }

    void pairing()
    {
        QFETCH(QByteArray, body);
        QFETCH(Devices, expected);
        QVERIFY(HubParse::pairing(body) == expected);
    }
};

QTEST_GUILESS_MAIN(TestHubParse)
#include "tst_hubparse.moc"
