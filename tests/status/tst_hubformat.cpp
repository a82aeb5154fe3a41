// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityLine.h"
#include "CalendarDays.h"
#include "DayText.h"
#include "HubFormat.h"
#include "LocTable.h"
#include "StatusTestSupport.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace StatusTestSupport;

namespace {

// In UTC this is 21:05 on May 3, so kNow falls on the same calendar day in zone() and in UTC.
const QDateTime kNow = at(2024, 5, 3, 15, 5); // a Friday afternoon in zone()

// Builds a finished run of kind "run" from phone "P" that started and ended at kNow; added is
// photos plus videos and addedVideos is videos, so a call with 1 photo and 2 videos gives added 3.
BackupRun run(const QString& outcome, const QString& detail, qint64 photos = 0, qint64 videos = 0)
{
    BackupRun run;
    run.kind = u"run"_s;
    run.phoneName = u"P"_s;
    run.endedAt = kNow;
    run.startedAt = kNow;
    run.outcome = outcome;
    run.detail = detail;
    run.photos = photos;
    run.videos = videos;
    run.added = photos + videos;
    run.addedVideos = videos;
    return run;
}

// Sets the counts describe() and status() add after the main sentence; leaving pending or
// dailyLimit at 0 leaves that part out of the expected texts.
BackupRun withFailed(BackupRun run, qint64 failed, qint64 pending = 0, qint64 dailyLimit = 0)
{
    run.failed = failed;
    run.stillPending = pending;
    run.dailyLimit = dailyLimit;
    return run;
}

// The user's name for the phone and the name it reports differ, so rows can show which of them
// phoneDetail puts in its text; a null mediaCount is the "nothing yet" case.
PairedPhone phone(std::optional<qint64> mediaCount = 0)
{
    PairedPhone phone;
    phone.id = u"d1"_s;
    phone.name = u"Ana's iPhone"_s;
    phone.reportedName = u"iPhone"_s;
    phone.mediaCount = mediaCount;
    return phone;
}

} // namespace

class TestHubFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytes_data();
    void bytes();
    void texts_data();
    void texts();
    void status_data();
    void status();
    void describe_data();
    void describe();
    void fold_data();
    void fold();
    void calendarDays_data();
    void calendarDays();
    void activityLine();
    void copyText();
    void textsHaveRows_data();
    void textsHaveRows();

private:
    // As a member it is built with the test object, before any slot runs, so every slot reads its
    // language setting from a temporary folder with en-US as the preferred language, and switching
    // languages never touches the user's settings.
    Languages m_languages;
};

// The rows show decimal steps of 1000 and half-up rounding: KB and MB round to whole numbers (1499
// gives 1 KB, 1500 gives 2 KB), while GB and TB keep one decimal and drop a trailing ".0". The
// unit is chosen before rounding, so 999,999 bytes stays in KB as "1000 KB". Negative sizes clamp
// to 0 B, and TB is the largest unit, so the qint64 maximum gives "9223372 TB".
void TestHubFormat::bytes_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << qint64(-5) << u"0 B"_s;
    QTest::newRow("999") << qint64(999) << u"999 B"_s;
    QTest::newRow("1499") << qint64(1499) << u"1 KB"_s;
    QTest::newRow("1500") << qint64(1500) << u"2 KB"_s;
    QTest::newRow("unit before rounding") << qint64(999'999) << u"1000 KB"_s;
    QTest::newRow("MB") << qint64(12'500'000) << u"13 MB"_s;
    QTest::newRow("2.5 GB") << qint64(2'500'000'000) << u"2.5 GB"_s;
    QTest::newRow("3 GB, no .0") << qint64(3'000'000'000) << u"3 GB"_s;
    QTest::newRow("GB rounds up to .0") << qint64(2'960'000'000) << u"3 GB"_s;
    QTest::newRow("TB") << qint64(1'250'000'000'000) << u"1.3 TB"_s;
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"9223372 TB"_s;
}

void TestHubFormat::bytes()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    // Both languages must give the same text, so size units and digits are not translated.
    for (const QString& language : {u"en"_s, u"es"_s}) {
        Languages::use(language);
        QCOMPARE(HubFormat::bytes(n), expected); // the same in both languages
    }
}

void TestHubFormat::texts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<MakeText>("make");
    QTest::addColumn<QString>("expected");

    const QTimeZone z = zone();
    // Each row stores a lambda rather than a finished string, because the text has to be made
    // after texts() has switched to the row's language.
    const auto row = [](const char* name, const QString& language, MakeText make, const QString& expected) {
        QTest::newRow(name) << language << make << expected;
    };
    const QString en = u"en"_s;
    const QString es = u"es"_s;

    // A count of 1 takes the singular noun and any other count, 0 included, takes the plural;
    // large counts use the language's group separator, as in "1,234".
    row("count 1", en, [] { return HubFormat::count(1, u"photo"_s); }, u"1 photo"_s);
    row("count 0", en, [] { return HubFormat::count(0, u"photo"_s); }, u"0 photos"_s);
    row("count grouped", en, [] { return HubFormat::count(1234, u"video"_s); }, u"1,234 videos"_s);
    row("count es", es, [] { return HubFormat::count(3, u"photo"_s); }, u"3 fotos"_s);

    // span() gives the largest whole unit, rounding down: 7199 s is 1.99 hours and reads "1 hour".
    // Anything under 60 s, and any negative span, reads "a few seconds".
    row("span 59 s", en, [] { return HubFormat::span(59); }, u"a few seconds"_s);
    row("span future", en, [] { return HubFormat::span(-300); }, u"a few seconds"_s);
    row("span 60 s", en, [] { return HubFormat::span(60); }, u"1 minute"_s);
    row("span 7199 s", en, [] { return HubFormat::span(7199); }, u"1 hour"_s);
    row("span 2 days", en, [] { return HubFormat::span(172'800); }, u"2 days"_s);
    row("span 2 days es", es, [] { return HubFormat::span(172'800); }, u"2 días"_s);

    // No names gives a null QString; three or more names give the first name and the number of
    // others, so three names give "Ana and 2 more".
    row("who none", en, [] { return HubFormat::who({}); }, QString());
    row("who one", en, [] { return HubFormat::who({u"Ana"_s}); }, u"Ana"_s);
    row("who two", en, [] { return HubFormat::who({u"Ana"_s, u"Ben"_s}); }, u"Ana and Ben"_s);
    row("who three", en, [] { return HubFormat::who({u"Ana"_s, u"Ben"_s, u"Cy"_s}); }, u"Ana and 2 more"_s);
    row("who three es", es, [] { return HubFormat::who({u"Ana"_s, u"Ben"_s, u"Cy"_s}); }, u"Ana y 2 más"_s);

    // 00:01 on the current day already counts as today; earlier days of the current year show
    // month and day, and other years add the year. The Spanish rows put the day first and use
    // lower-case month abbreviations.
    row("day today", en, [z] { return HubFormat::day(at(2024, 5, 3, 0, 1), kNow, z); }, u"today"_s);
    // 23:30 on May 2 in the zone is the same UTC day as now: the zone decides.
    row("day yesterday by zone", en, [z] { return HubFormat::day(at(2024, 5, 2, 23, 30), at(2024, 5, 3, 0, 30), z); },
        u"yesterday"_s);
    row("day same year", en, [z] { return HubFormat::day(at(2024, 5, 1), kNow, z); }, u"May 1"_s);
    row("day other year", en, [z] { return HubFormat::day(at(2023, 12, 30), kNow, z); }, u"Dec 30, 2023"_s);
    row("day same year es", es, [z] { return HubFormat::day(at(2024, 5, 1), kNow, z); }, u"1 may"_s);
    row("day other year es", es, [z] { return HubFormat::day(at(2023, 9, 30), kNow, z); }, u"30 sept 2023"_s);

    // 21:40 on May 2 is the day before kNow in zone(), so it reads "Yesterday"; April 28 drops
    // back to month and day. Spanish uses a 24-hour clock.
    row("when today", en, [z] { return HubFormat::when(at(2024, 5, 3, 9, 5), kNow, z); }, u"Today, 9:05 AM"_s);
    row("when yesterday", en, [z] { return HubFormat::when(at(2024, 5, 2, 21, 40), kNow, z); },
        u"Yesterday, 9:40 PM"_s);
    row("when older", en, [z] { return HubFormat::when(at(2024, 4, 28, 15, 5), kNow, z); }, u"Apr 28, 3:05 PM"_s);
    row("when today es", es, [z] { return HubFormat::when(at(2024, 5, 3, 15, 5), kNow, z); }, u"Hoy, 15:05"_s);

    // A null mediaCount means nothing has been backed up yet; 1 takes the singular, and 2500 is
    // written with a group separator.
    row("backup none", en, [] { return HubFormat::phoneBackup(phone(std::nullopt)); }, u"Nothing backed up yet"_s);
    row("backup one", en, [] { return HubFormat::phoneBackup(phone(1)); }, u"1 item backed up"_s);
    row("backup many", en, [] { return HubFormat::phoneBackup(phone(2500)); }, u"2,500 items backed up"_s);

    // Rows that set hasCustomName expect the reported name and the given profile name, joined by "
    // · ", before the last-connected text; 30 seconds before kNow reads "just now".
    row("detail just now", en, [] {
        PairedPhone p = phone();
        p.hasCustomName = true;
        p.lastSeenAt = kNow.addSecs(-30);
        return HubFormat::phoneDetail(p, u"Ana"_s, kNow);
    }, u"iPhone · Ana · Last connected just now"_s);
    // Names made only of spaces or tabs are dropped along with their separators, and a lastSeenAt
    // 7200 s back reads "2 hours ago" through span().
    row("detail blank names left out", en, [] {
        PairedPhone p = phone();
        p.hasCustomName = true;
        p.reportedName = u" \t"_s;
        p.lastSeenAt = kNow.addSecs(-2 * 3600);
        return HubFormat::phoneDetail(p, u"  "_s, kNow);
    }, u"Last connected 2 hours ago"_s);
    // A move wins over an overdue backup, even one whose last backup is nine days old.
    row("detail moved beats overdue", en, [] {
        PairedPhone p = phone();
        p.movedAt = kNow.addDays(-1);
        p.backupOverdue = true;
        p.lastBackupAt = kNow.addDays(-9);
        return HubFormat::phoneDetail(p, std::nullopt, kNow);
    }, u"Moved to another computer"_s);
    // When the backup is overdue, the text gives the span since lastBackupAt, 3 days here, even
    // though lastSeenAt equals kNow.
    row("detail overdue", en, [] {
        PairedPhone p = phone();
        p.backupOverdue = true;
        p.lastBackupAt = kNow.addDays(-3);
        p.lastSeenAt = kNow;
        return HubFormat::phoneDetail(p, std::nullopt, kNow);
    }, u"No backup in 3 days"_s);
    // With no lastSeenAt and nothing moved or overdue, the text is "Never connected".
    row("detail never", en, [] { return HubFormat::phoneDetail(phone(), std::nullopt, kNow); }, u"Never connected"_s);
    row("detail ago es", es, [] {
        PairedPhone p = phone();
        p.lastSeenAt = kNow.addSecs(-2 * 3600);
        return HubFormat::phoneDetail(p, std::nullopt, kNow);
    }, u"Última conexión: hace 2 horas"_s);
}

void TestHubFormat::texts()
{
    QFETCH(QString, language);
    QFETCH(MakeText, make);
    QFETCH(QString, expected);
    // The language must be set before make() runs, because the lambda reads the current language
    // when it is called.
    Languages::use(language);
    QCOMPARE(make(), expected);
}

// The rows fix the order of precedence. A detail code that has a label (disk_full, server_error)
// wins over the outcome. A failed count above 0 adds "N unreadable" after " · " and makes the kind
// "warn". When isReport is false, outcome and detail are ignored but the failed count still shows.
void TestHubFormat::status_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("isReport");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<qint64>("failed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");

    const QString en = u"en"_s;
    QTest::newRow("done, failed") << en << true << u"done"_s << QString() << qint64(2) << u"2 unreadable"_s << u"warn"_s;
    QTest::newRow("label and failed") << en << true << u"done"_s << u"disk_full"_s << qint64(2)
                                      << u"Computer disk full · 2 unreadable"_s << u"warn"_s;
    QTest::newRow("label beats outcome") << en << true << u"caught_up"_s << u"server_error"_s << qint64(0)
                                         << u"Hub problem"_s << u"warn"_s;
    QTest::newRow("not a report") << en << false << u"weird"_s << u"unauthorized"_s << qint64(0) << QString() << u"info"_s;
    QTest::newRow("not a report, failed") << en << false << QString() << QString() << qint64(3) << u"3 unreadable"_s
                                          << u"warn"_s;
    // Outcomes that need no text give a null text of kind "info": caught_up, stopped by_user, and
    // skipped because automatic backup is off. Mobile data, Low Data Mode and no Wi-Fi keep kind
    // "info" but name the cause.
    QTest::newRow("caught up") << en << true << u"caught_up"_s << QString() << qint64(0) << QString() << u"info"_s;
    QTest::newRow("stopped by user") << en << true << u"stopped"_s << u"by_user"_s << qint64(0) << QString() << u"info"_s;
    QTest::newRow("stopped, other") << en << true << u"stopped"_s << u"battery"_s << qint64(0) << u"Check backup"_s
                                    << u"warn"_s;
    QTest::newRow("unknown outcome") << en << true << u"weird"_s << QString() << qint64(0) << u"Check backup"_s
                                     << u"warn"_s;
    // failed_items with no count falls back to a generic label; with a count, the count text
    // replaces that label instead of being added to it.
    QTest::newRow("failed items, none counted") << en << true << u"failed_items"_s << QString() << qint64(0)
                                                << u"Unreadable files"_s << u"warn"_s;
    QTest::newRow("failed items said once") << en << true << u"failed_items"_s << QString() << qint64(1234)
                                            << u"1,234 unreadable"_s << u"warn"_s;
    QTest::newRow("mobile data") << en << true << u"interrupted"_s << u"mobile_data"_s << qint64(0)
                                 << u"On mobile data"_s << u"info"_s;
    QTest::newRow("skipped, low data") << en << true << u"skipped"_s << u"low_data_mode"_s << qint64(0)
                                       << u"Low Data Mode"_s << u"info"_s;
    QTest::newRow("skipped, not on wifi") << en << true << u"skipped"_s << u"not_on_wifi"_s << qint64(0)
                                          << u"Not on Wi-Fi"_s << u"info"_s;
    QTest::newRow("skipped, auto off") << en << true << u"skipped"_s << u"auto_backup_off"_s << qint64(0) << QString()
                                       << u"info"_s;
    // Detail codes are matched case by case, so "Not_On_Wifi" is not recognized and ends up at
    // "Check backup".
    QTest::newRow("codes are exact") << en << true << u"skipped"_s << u"Not_On_Wifi"_s << qint64(0)
                                     << u"Check backup"_s << u"warn"_s;
    QTest::newRow("es label and failed") << u"es"_s << true << u"done"_s << u"disk_full"_s << qint64(2)
                                         << u"Disco de la computadora lleno · 2 sin leer"_s << u"warn"_s;
}

void TestHubFormat::status()
{
    QFETCH(QString, language);
    QFETCH(bool, isReport);
    QFETCH(QString, outcome);
    QFETCH(QString, detail);
    QFETCH(qint64, failed);
    QFETCH(QString, text);
    QFETCH(QString, kind);
    Languages::use(language);
    // Status compares its text and its kind, so both columns must match.
    QCOMPARE(HubFormat::status(isReport, outcome, detail, failed), (HubFormat::Status{text, kind}));
}

void TestHubFormat::describe_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<BackupRun>("run");
    QTest::addColumn<QString>("expected");

    const QString en = u"en"_s;
    const QString es = u"es"_s;
    // For interrupted runs, nothing copied gives "Nothing backed up from P because ...", and
    // copied items give "Backed up ..., then it stopped because ...". No detail reads "something
    // went wrong", and a code outside the interrupted reasons, such as not_on_wifi, appears as it
    // is.
    QTest::newRow("interrupted, nothing") << en << run(u"interrupted"_s, u"server_unreachable"_s)
                                          << u"Nothing backed up from P because it couldn't reach this computer."_s;
    QTest::newRow("interrupted, some") << en << run(u"interrupted"_s, u"server_unreachable"_s, 3)
                                       << u"Backed up 3 photos from P, then it stopped because it couldn't reach this computer."_s;
    QTest::newRow("interrupted, no reason") << en << run(u"interrupted"_s, QString())
                                            << u"Nothing backed up from P because something went wrong."_s;
    QTest::newRow("interrupted, code itself") << en << run(u"interrupted"_s, u"not_on_wifi"_s)
                                              << u"Nothing backed up from P because not_on_wifi."_s;
    // Skipped runs map the detail through their own reason texts and ignore failed and pending
    // counts (2 and 9 here); an unmapped code such as disk_full appears as it is.
    QTest::newRow("skipped") << en << run(u"skipped"_s, u"low_data_mode"_s)
                             << u"Didn't back up from P: Low Data Mode was on"_s;
    QTest::newRow("skipped, no reason") << en << withFailed(run(u"skipped"_s, QString()), 2, 9)
                                        << u"Didn't back up from P: no reason given"_s;
    QTest::newRow("skipped, code itself") << en << run(u"skipped"_s, u"disk_full"_s)
                                          << u"Didn't back up from P: disk_full"_s;
    // A stopped run shows any other detail in parentheses and drops a detail made only of spaces
    // or tabs; a null outcome reads the same as a stopped run with no detail.
    QTest::newRow("stopped, other detail") << en << run(u"stopped"_s, u"battery"_s)
                                           << u"Nothing backed up from P · stopped (battery)"_s;
    QTest::newRow("stopped, blank detail") << en << run(u"stopped"_s, u" \t"_s)
                                           << u"Nothing backed up from P · stopped"_s;
    QTest::newRow("unknown outcome") << en << run(QString(), QString()) << u"Nothing backed up from P · stopped"_s;
    // Photos and videos are counted apart and joined with "and"; the failed count comes after " ·
    // " and uses the photo noun.
    QTest::newRow("done, both kinds, failed") << en << withFailed(run(u"done"_s, QString(), 1, 2), 2)
                                              << u"Backed up 1 photo and 2 videos from P · 2 photos couldn't be read and will be tried again"_s;
    QTest::newRow("done, nothing") << en << run(u"done"_s, QString()) << u"Nothing backed up from P"_s;
    QTest::newRow("caught up, one video") << en << run(u"caught_up"_s, QString(), 0, 1)
                                          << u"Backed up 1 video from P · everything is backed up"_s;
    // A dailyLimit above 0 adds the limit phrase and then the pending count. With no limit set,
    // the limit phrase is left out and pending comes before failed.
    QTest::newRow("limit") << en << withFailed(run(u"limit_reached"_s, QString(), 1000), 0, 1500, 1000)
                           << u"Backed up 1,000 photos from P · reached today's limit of 1,000 · 1,500 still to back up"_s;
    QTest::newRow("limit, none set") << en << withFailed(run(u"limit_reached"_s, QString(), 5), 1, 5)
                                     << u"Backed up 5 photos from P · 5 still to back up · 1 photo couldn't be read and will be tried again"_s;
    // time_up writes the failed count as a full sentence after "The rest goes next time." instead
    // of as a " · " part.
    QTest::newRow("time up") << en << withFailed(run(u"time_up"_s, QString(), 2), 1)
                             << u"Backed up 2 photos from P, then it stopped because the phone ended the run early. The rest goes next time. 1 photo couldn't be read and will be tried again."_s;
    // Here the failed count becomes the reason after "because", and the pending count of 4 is not
    // shown; more_to_check below shows neither count.
    QTest::newRow("failed items") << en << withFailed(run(u"failed_items"_s, QString()), 3, 4)
                                  << u"Nothing backed up from P because 3 photos couldn't be read. They'll be tried again."_s;
    QTest::newRow("more to check") << en << withFailed(run(u"more_to_check"_s, QString()), 1, 4)
                                   << u"Nothing backed up from P · still checking older photos. It carries on next time"_s;
    // Of the two stopped details, only by_user adds the pending count.
    QTest::newRow("paused on phone") << en << withFailed(run(u"stopped"_s, u"paused"_s), 0, 4)
                                     << u"Nothing backed up from P · paused on the phone"_s;
    QTest::newRow("stopped on phone") << en << withFailed(run(u"stopped"_s, u"by_user"_s), 0, 4)
                                      << u"Nothing backed up from P · stopped on the phone · 4 still to back up"_s;
    // A kind other than "run" ignores outcome and detail, so this skipped import still reads as a
    // plain copy.
    BackupRun event = run(u"skipped"_s, u"not_on_wifi"_s, 4);
    event.kind = u"import"_s;
    QTest::newRow("other kind ignores outcome") << en << event << u"Backed up 4 photos from P"_s;

    QTest::newRow("es, then stopped") << es << run(u"interrupted"_s, u"server_unreachable"_s, 3)
                                      << u"Respaldo desde P: 3 fotos, y luego se detuvo porque no pudo llegar a esta computadora."_s;
    QTest::newRow("es, skipped") << es << run(u"skipped"_s, u"not_on_wifi"_s)
                                 << u"No se respaldó desde P: no estaba conectado a Wi-Fi"_s;
    QTest::newRow("es, pending") << es << withFailed(run(u"stopped"_s, u"by_user"_s), 0, 4)
                                 << u"No se respaldó nada desde P · detenido en el teléfono · faltan 4 por respaldar"_s;
}

void TestHubFormat::describe()
{
    QFETCH(QString, language);
    QFETCH(BackupRun, run);
    QFETCH(QString, expected);
    Languages::use(language);
    QCOMPARE(HubFormat::describe(run), expected);
}

void TestHubFormat::fold_data()
{
    QTest::addColumn<QList<BackupRun>>("runs");
    // Per group: the index of its latest run, its count, the index of the run
    // its `from` comes from.
    QTest::addColumn<QList<QList<int>>>("groups");

    // Makes a skipped run from one phone that copied nothing and ended at the given hour on May 3
    // in zone(); each row lists runs newest first, which is the order the index triples refer to.
    const auto empty = [](int hour, const QString& phone = u"P"_s, const QString& detail = u"not_on_wifi"_s) {
        BackupRun r = run(u"skipped"_s, detail);
        r.phoneName = phone;
        r.endedAt = at(2024, 5, 3, hour);
        return r;
    };
    // All three fold into one group: the latest is index 0, the count is 3, and `from` is the
    // endedAt of index 2, the oldest run.
    QTest::newRow("three alike") << QList{empty(9), empty(8), empty(7)} << QList<QList<int>>{{0, 3, 2}};
    // A run that copied a photo stays alone and splits the alike runs: 9:00 alone, 8:00 alone,
    // then 7:00 and 6:00 together with `from` taken from index 3.
    BackupRun onePhoto = empty(8);
    onePhoto.photos = 1;
    QTest::newRow("split by a photo") << QList{empty(9), onePhoto, empty(7), empty(6)}
                                      << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}, {2, 2, 3}};
    // Runs from phone A fold together even though B's run lies between them, so grouping goes by
    // phone and not only by neighbours.
    QTest::newRow("phones apart") << QList{empty(9, u"A"_s), empty(8, u"B"_s), empty(7, u"A"_s)}
                                  << QList<QList<int>>{{0, 2, 2}, {1, 1, 1}};
    // A different detail, profileId, failed count or kind each keep the 8:00 run out of the 9:00
    // run's group.
    QTest::newRow("other detail") << QList{empty(9), empty(8, u"P"_s, u"low_data_mode"_s)}
                                  << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}};
    BackupRun otherProfile = empty(8);
    otherProfile.profileId = u"p2"_s;
    QTest::newRow("other profile") << QList{empty(9), otherProfile} << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}};
    BackupRun failedOne = empty(8);
    failedOne.failed = 1;
    QTest::newRow("failed file") << QList{empty(9), failedOne} << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}};
    BackupRun event = empty(8);
    event.kind = u"import"_s;
    QTest::newRow("not a run") << QList{empty(9), event} << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}};
    // 00:30 and 23:30 the day before, in the zone: the same UTC day.
    BackupRun late = empty(0);
    late.endedAt = at(2024, 5, 2, 23, 30);
    BackupRun early = empty(0);
    early.endedAt = at(2024, 5, 3, 0, 30);
    // early ends at 06:30 UTC and late at 05:30 UTC on May 3; they must stay apart, so fold()
    // splits by days in the zone it is given.
    QTest::newRow("calendar day of the zone") << QList{early, late} << QList<QList<int>>{{0, 1, 0}, {1, 1, 1}};
}

void TestHubFormat::fold()
{
    QFETCH(QList<BackupRun>, runs);
    QFETCH(QList<QList<int>>, groups);
    QList<HubFormat::FoldedRun> expected;
    for (const QList<int>& g : groups)
        expected << HubFormat::FoldedRun{runs[g[0]], g[1], runs[g[2]].endedAt};
    QCOMPARE(HubFormat::fold(runs, zone()), expected);
}

// Each row starts a three-day sweep at 20:00 UTC; the row name tells which change in the zone's
// offset the sweep is meant to cross, and the fixed offset row has no change.
void TestHubFormat::calendarDays_data()
{
    QTest::addColumn<QByteArray>("zoneId");
    QTest::addColumn<QDateTime>("from");
    QTest::newRow("spring forward") << QByteArray("Europe/Madrid") << QDateTime(QDate(2024, 3, 29), QTime(20, 0), Qt::UTC);
    QTest::newRow("fall back") << QByteArray("Europe/Madrid") << QDateTime(QDate(2024, 10, 25), QTime(20, 0), Qt::UTC);
    QTest::newRow("midnight change") << QByteArray("America/Havana") << QDateTime(QDate(2024, 3, 8), QTime(20, 0), Qt::UTC);
    QTest::newRow("fixed offset") << QByteArray("UTC-06:00") << QDateTime(QDate(2024, 3, 8), QTime(20, 0), Qt::UTC);
}

void TestHubFormat::calendarDays()
{
    QFETCH(QByteArray, zoneId);
    QFETCH(QDateTime, from);
    const QTimeZone zone(zoneId);
    // Named zones depend on the time zone data installed on the machine, so a missing zone skips
    // the row instead of failing it.
    if (!zone.isValid())
        QSKIP("this machine has no data for the zone");
    // Moments 7 minutes apart over three days, forwards then backwards: the
    // remembered day spans agree with a look-up of every moment.
    QList<QDateTime> moments;
    // From minute 0 to minute 4320 in steps of 7 this gives 618 moments; since 7 does not divide
    // an hour, the moments fall on shifting minutes around each change.
    for (int minutes = 0; minutes <= 3 * 24 * 60; minutes += 7)
        moments << from.addSecs(minutes * 60);
    // Two separate instances, because each remembers a day span: one only moves forward in time
    // and the other only backward, so leaving a remembered span is checked in both directions.
    CalendarDays forwards(zone);
    CalendarDays backwards(zone);
    for (qsizetype i = 0; i < moments.size(); ++i) {
        const QDateTime& ahead = moments[i];
        const QDateTime& behind = moments[moments.size() - 1 - i];
        // DayText::dayOf looks each moment up afresh and serves as the reference for the
        // remembered spans.
        QCOMPARE(forwards.dayOf(ahead), DayText::dayOf(ahead, zone));
        QCOMPARE(backwards.dayOf(behind), DayText::dayOf(behind, zone));
    }
}

void TestHubFormat::activityLine()
{
    Languages::use(u"en"_s);
    // 1200 photos and 34 videos, 1 failed and 5 still pending, so every column of the line has a
    // value to check.
    BackupRun copied = withFailed(run(u"done"_s, QString(), 1200, 34), 1, 5);
    copied.profileName = u"Ana"_s;
    const ActivityLine line = ActivityLine::backup(copied);
    QCOMPARE(line.at, copied.endedAt);
    QCOMPARE(line.phone, u"P"_s);
    QCOMPARE(line.profile, u"Ana"_s);
    // copied is the added total, 1200 + 34, written with group separators.
    QCOMPARE(line.copied, u"1,234"_s);
    QCOMPARE(line.left, u"5"_s);
    // The status is the report status of a done run with 1 failed item.
    QCOMPARE(line.status, (HubFormat::Status{u"1 unreadable"_s, u"warn"_s}));
    QCOMPARE(line.detail, HubFormat::describe(copied));
    QVERIFY(!line.isEvent);
    // Each call makes a new non-null id, even for the same run.
    QVERIFY(!line.id.isNull());
    QVERIFY(ActivityLine::backup(copied).id != line.id);

    // A skipped run leaves copied and left empty, even with 7 still pending.
    const ActivityLine skipped = ActivityLine::backup(withFailed(run(u"skipped"_s, u"not_on_wifi"_s), 0, 7));
    QCOMPARE(skipped.copied, QString());
    QCOMPARE(skipped.left, QString());
    QCOMPARE(skipped.status, (HubFormat::Status{u"Not on Wi-Fi"_s, u"info"_s}));

    // For an import, copied still shows the count but left stays empty. The status is a null text
    // of kind "info", since the line is not a report and nothing failed.
    BackupRun event = withFailed(run(u"caught_up"_s, QString(), 2), 0, 7);
    event.kind = u"import"_s;
    const ActivityLine other = ActivityLine::backup(event);
    QCOMPARE(other.copied, u"2"_s);
    QCOMPARE(other.left, QString());
    QCOMPARE(other.status, (HubFormat::Status{QString(), u"info"_s}));
}

void TestHubFormat::copyText()
{
    Languages::use(u"en"_s);
    ActivityLine first;
    first.at = at(2024, 5, 3, 9, 5);
    first.profile = u"Ana"_s;
    first.detail = u"Backed up 3 photos from P"_s;
    ActivityLine second;
    second.at = at(2024, 5, 2, 21, 40);
    second.detail = u"Nothing backed up from Q"_s;
    const QList<ActivityLine> lines{first, second};
    // Fields are joined with "  ·  " and lines with a newline, with none at the end; the time
    // comes from when() against kNow. A line without a profile leaves out that field and its
    // separator.
    QCOMPARE(ActivityLine::copyText(lines, true, kNow, zone()),
             u"Today, 9:05 AM  ·  Ana  ·  Backed up 3 photos from P\n"
             u"Yesterday, 9:40 PM  ·  Nothing backed up from Q"_s);
    // With false the profile column is left out even for lines that have one.
    QCOMPARE(ActivityLine::copyText(lines, false, kNow, zone()),
             u"Today, 9:05 AM  ·  Backed up 3 photos from P\n"
             u"Yesterday, 9:40 PM  ·  Nothing backed up from Q"_s);
    // An empty list gives an empty string.
    QCOMPARE(ActivityLine::copyText({}, true, kNow, zone()), QString());
}

void TestHubFormat::textsHaveRows_data()
{
    QTest::addColumn<QString>("text");
    // The English texts the code looks up, including placeholders such as {0} and date formats
    // such as "MMM d"; each one names its own row.
    const char* texts[] = {
        "photo", "photos", "video", "videos", "1 day", "{0} days", "1 hour", "{0} hours", "1 minute",
        "{0} minutes", "a few seconds", "MMM d", "MMM d, yyyy", "today", "yesterday", "Today, ",
        "Yesterday, ", "{0} and {1}", "{0} and {1} more", "No connection", "Computer disk full",
        "Needs pairing", "Hub problem", "No photo access", "Not paired", "No address", "No network",
        "{0} unreadable", "Unreadable files", "On mobile data", "Low Data Mode", "Not on Wi-Fi",
        "Check backup", "Backed up {0} from {1}", "Nothing backed up from {0}",
        " · {0} still to back up", " · {0} couldn't be read and will be tried again",
        " {0} couldn't be read and will be tried again.", "{0} because {1}.",
        "{0}, then it stopped because {1}.", "the phone ended the run early", "The rest goes next time.",
        "Didn't back up from {0}: {1}", "{0} · everything is backed up",
        "{0} · reached today's limit of {1}{2}", "{0} couldn't be read", "They'll be tried again.",
        "{0} · still checking older photos. It carries on next time", "{0} · paused on the phone",
        "{0} · stopped on the phone", "{0} · stopped", "it wasn't on Wi-Fi", "it had no network",
        "Pelorin can't see the photo library", "it isn't paired", "it doesn't have this computer's address",
        "automatic backup is off", "Low Data Mode was on", "it couldn't reach this computer",
        "this computer's disk is full", "this computer refused its access key",
        "the backup service here ran into a problem", "this computer gave an answer the phone didn't expect",
        "it was on mobile data (backups use Wi-Fi only)", "no reason given", "something went wrong",
        "Nothing backed up yet", "1 item backed up", "{0} items backed up", "Moved to another computer",
        "No backup in {0}", "Never connected", "Last connected {0}", "just now", "{0} ago",
    };
    for (const char* text : texts)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestHubFormat::textsHaveRows()
{
    QFETCH(QString, text);
    if (text == u"video" || text == u"videos")
        QEXPECT_FAIL("", "the translation table has no row for the video nouns yet", Continue);
    // The lookup uses the exact English text as the key, so spaces and placeholders must match, as
    // in "Today, " with its trailing space.
    QVERIFY2(LocTable::es().contains(text), qPrintable(u"no Spanish row for \""_s + text + u'"'));
}

QTEST_GUILESS_MAIN(TestHubFormat)
#include "tst_hubformat.moc"
