// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "DamagedWording.h"
#include "LocTable.h"
#include "ProfileStatus.h"
#include "StatusTestSupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace StatusTestSupport;

namespace {

// Drives ProfileStatus::compute, ProfileStatus::day and DamagedWording::text through QTest data
// tables. The tests check which problems a profile raises and in what order, the wording of the
// last one, and the one-line state beneath them. Helpers in the anonymous namespace build phones,
// interrupted runs and a profile input named Ana with a fixed clock and zone, so each row changes
// only the fields it is about. kWords supplies the name, size and phone wording that compute
// receives and switches on Loc::current(). Each row selects its language through Languages::use
// before comparing.
const QDateTime kNow = at(2024, 5, 3, 15, 5); // a Friday afternoon in zone()

// Stand-ins for the profile rules of the configuration.
const ProfileStatus::Words kWords{
    [](const QString& name) { return Loc::current() == u"es" ? u"de "_s + name : name + u"'s"_s; },
    [](qint64 bytes) { return QString::number(bytes) + u" bytes"_s; },
    [](const QString& name, const QString& phone) {
        // Formats an owner's phone: Ana's iPhone in English, iPhone de Ana in Spanish, as the
        // refused rows expect.
        return Loc::current() == u"es" ? phone + u" de "_s + name : name + u"'s "_s + phone;
    },
};

// Builds a phone whose id, name and reported name all equal the given name, with no media and an
// optional last-seen time that the refusal rows treat as last contact.
PairedPhone phone(const QString& name, std::optional<QDateTime> lastSeen = std::nullopt)
{
    PairedPhone phone;
    phone.id = name;
    phone.name = name;
    phone.reportedName = name;
    phone.lastSeenAt = lastSeen;
    phone.mediaCount = 0;
    return phone;
}

// Reports pending files at one moment: last seen, pending time and last backup all equal
// reportedAt, so the report's age is also the backup's age.
PairedPhone reporting(const QString& name, qint64 pending, const QDateTime& reportedAt)
{
    PairedPhone p = phone(name, reportedAt);
    p.stillPending = pending;
    p.pendingAt = reportedAt;
    p.lastBackupAt = reportedAt;
    return p;
}

// Builds an interrupted run whose start and end coincide; only detail, end time and kind vary, and
// the fixed phone name never appears in the expected wording.
BackupRun attempt(const QString& detail, const QDateTime& endedAt, const QString& kind = u"run"_s)
{
    BackupRun run;
    run.kind = kind;
    run.phoneName = u"someone's tablet"_s;
    run.startedAt = endedAt;
    run.endedAt = endedAt;
    run.outcome = u"interrupted"_s;
    run.detail = detail;
    return run;
}

// Builds Ana's profile, running and reachable, at kNow in zone(); rows copy it and change only the
// fields under test.
ProfileStatusInput input(QList<PairedPhone> phones = {}, QList<BackupRun> runs = {})
{
    ProfileStatusInput in;
    in.name = u"Ana"_s;
    in.folder = u"/media/ana/Disk/Photos"_s;
    in.online = true;
    in.available = true;
    in.phones = phones;
    in.runs = runs;
    in.now = kNow;
    in.zone = zone();
    return in;
}

std::optional<ProfileProblem> problem(ProblemKey key, const QString& title, const QString& description,
                                      std::optional<QDateTime> since = std::nullopt,
                                      std::optional<QString> actionText = std::nullopt,
                                      std::optional<ProblemAction> action = std::nullopt)
{
    return ProfileProblem{key, title, description, since, actionText, action};
}

// A row whose problems are not compared in full.
const std::optional<ProfileProblem> noProblem;

} // namespace

class TestProfileStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compute_data();
    void compute();
    void day_data();
    void day();
    void damaged_data();
    void damaged();
    void textsHaveRows_data();
    void textsHaveRows();

private:
    Languages m_languages;
};

void TestProfileStatus::compute_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<ProfileStatusInput>("in");
    QTest::addColumn<QList<ProblemKey>>("keys");
    QTest::addColumn<std::optional<ProfileProblem>>("last"); // the last problem in full; none: not compared
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<StateKind>("stateKind");
    QTest::addColumn<bool>("mentionsLastBackup");

    const QString en = u"en"_s;
    const QString es = u"es"_s;
    const QDateTime yesterday = at(2024, 5, 2, 10);
    const QList<PairedPhone> seenBefore{phone(u"iPad"_s, at(2024, 4, 29)), phone(u"iPhone"_s, at(2024, 5, 1)),
                                        phone(u"Pixel"_s, at(2024, 5, 1))};

    ProfileStatusInput unreachable = input();
    unreachable.online = false;
    unreachable.available = false;
    // A stopped service and an unreachable folder give paused before unavailable, and with no
    // phones the state text is empty.
    QTest::newRow("stopped and unreachable")
        << en << unreachable << QList<ProblemKey>{ProblemKey::paused, ProblemKey::unavailable}
        << problem(ProblemKey::unavailable, u"Folder not available"_s,
                   u"/media/ana/Disk/Photos can't be reached. If it's on a drive that has been unplugged, plug it back in."_s)
        << QString() << StateKind::plain << false;

    ProfileStatusInput stopped = input({reporting(u"iPhone"_s, 5, kNow.addSecs(-3600))});
    stopped.online = false;
    // Being stopped does not hide the state: 5 files pending an hour ago still read 5 to go with
    // the go kind.
    QTest::newRow("stopped, state still worded")
        << en << stopped << QList<ProblemKey>{ProblemKey::paused}
        << problem(ProblemKey::paused, u"Backups paused"_s,
                   u"The backup service on this computer is stopped, so phones can't back up. Start it again from the tray icon."_s)
        << u"5 to go"_s << StateKind::go << false;

    // Three refusals since the last contact, given newest first; one before it.
    const QList<BackupRun> refused{attempt(u"unauthorized"_s, at(2024, 5, 3, 11)),
                                   attempt(u"unauthorized"_s, yesterday),
                                   attempt(u"unauthorized"_s, at(2024, 5, 3, 9)),
                                   attempt(u"unauthorized"_s, at(2024, 4, 30))};
    // seenBefore's latest contact is May 1, so the April 30 refusal is left out and three remain.
    // Since is the earliest of the three, yesterday at 10:00, although the list is not in time
    // order. The wording names the iPhone, not the run's phone name.
    QTest::newRow("refused since last contact")
        << en << input(seenBefore, refused) << QList<ProblemKey>{ProblemKey::pair}
        << problem(ProblemKey::pair, u"Needs pairing"_s,
                   u"This computer refused Ana's iPhone 3 times since yesterday. Show the code and scan it with the phone."_s,
                   yesterday, u"Show Pairing QR Code"_s, ProblemAction::showCode)
        << u"Nothing backed up yet"_s << StateKind::plain << false;

    ProfileStatusInput contactedSince = input({}, {attempt(u"unauthorized"_s, yesterday)});
    PairedPhone removed = phone(u"Old phone"_s);
    removed.lastBackupAt = at(2024, 5, 2, 12);
    contactedSince.everPaired = QList{removed};
    // A phone no longer paired but backed up at 12:00 yesterday, after the 10:00 refusal, counts
    // as contact, so there is no pairing problem; its backup also supplies the state text, which
    // therefore mentions the last backup.
    QTest::newRow("contact after the refusal")
        << en << contactedSince << QList<ProblemKey>{} << noProblem << u"Last backup yesterday"_s << StateKind::plain
        << true;

    QTest::newRow("no phone yet") << en << input() << QList<ProblemKey>{} << noProblem << u"No phone yet"_s
                                  << StateKind::plain << false;

    // Only runs of kind run count: an unauthorized import and a disk_full run with an empty kind
    // raise nothing.
    QTest::newRow("other kinds raise nothing")
        << en
        << input(seenBefore, {attempt(u"unauthorized"_s, yesterday, u"import"_s),
                              attempt(u"disk_full"_s, yesterday, QString())})
        << QList<ProblemKey>{} << noProblem << u"Nothing backed up yet"_s << StateKind::plain << false;

    // A single photo-access refusal raises the problem, with since set to that run and no action;
    // with no phones the description says the phone.
    QTest::newRow("once, no phone")
        << en << input({}, {attempt(u"no_photo_access"_s, yesterday)}) << QList<ProblemKey>{ProblemKey::photos}
        << problem(ProblemKey::photos, u"No photo access"_s,
                   u"Pelorin on the phone can't see the photo library. On the phone, open Settings > Pelorin > Photos and allow access."_s,
                   yesterday)
        << u"No phone yet"_s << StateKind::plain << false;

    QList<BackupRun> sixtyOne;
    // For i from 0 to 59 this gives minutes 13:00 to 13:59 at second 0, then i = 60 gives
    // 13:00:01, so the earliest is 13:00 and the count is 61.
    for (int i = 0; i < 61; ++i)
        sixtyOne << attempt(u"disk_full"_s, at(2024, 5, 3, 13, i % 60, i / 60));
    // 61 interruptions are worded as at least 60 times, and 13:00 lies 2 hours 5 minutes before
    // kNow, which reads 2 hours ago.
    QTest::newRow("at least 60 times")
        << en << input(seenBefore, sixtyOne) << QList<ProblemKey>{ProblemKey::disk}
        << problem(ProblemKey::disk, u"Computer disk full"_s,
                   u"The drive with Ana's folder filled up, so backups stopped at least 60 times since 2 hours ago. Make room on it, or move the folder to a bigger drive."_s,
                   at(2024, 5, 3, 13), u"Open folder"_s, ProblemAction::openFolder)
        << u"Nothing backed up yet"_s << StateKind::plain << false;

    ProfileStatusInput everything = input(seenBefore, {attempt(u"disk_full"_s, yesterday),
                                                       attempt(u"no_photo_access"_s, yesterday),
                                                       attempt(u"unauthorized"_s, yesterday)});
    everything.driveFreeBytes = 2147483647;
    everything.driveTotalBytes = 100'000'000'000;
    everything.damaged = DamagedCopies{1, 0};
    // With every kind present the keys come out as pair, photos, disk, drive, damaged regardless
    // of run order; only the damaged problem is compared in full.
    QTest::newRow("problems in order")
        << en << everything
        << QList<ProblemKey>{ProblemKey::pair, ProblemKey::photos, ProblemKey::disk, ProblemKey::drive,
                             ProblemKey::damaged}
        << problem(ProblemKey::damaged, u"1 damaged"_s,
                   u"1 backed-up file is damaged on the drive. The phone will send it again at its next backup."_s)
        << u"Nothing backed up yet"_s << StateKind::plain << false;

    ProfileStatusInput full = input();
    full.driveFreeBytes = 2147483647;
    full.driveTotalBytes = 100'000'000'000;
    // The free byte count reaches the description through kWords' size lambda, hence the raw
    // number followed by bytes.
    QTest::newRow("drive full")
        << en << full << QList<ProblemKey>{ProblemKey::drive}
        << problem(ProblemKey::drive, u"Drive full"_s,
                   u"The drive with Ana's folder has 2147483647 bytes free, so it can't take more photos."_s,
                   std::nullopt, u"Open folder"_s, ProblemAction::openFolder)
        << u"No phone yet"_s << StateKind::plain << false;
    ProfileStatusInput almost = full;
    almost.driveFreeBytes = 2147483648;
    // One byte more free than in the drive full row turns the problem into drive almost full, with
    // a shorter description and the same action.
    QTest::newRow("drive almost full")
        << en << almost << QList<ProblemKey>{ProblemKey::drive}
        << problem(ProblemKey::drive, u"Drive almost full"_s,
                   u"The drive with Ana's folder has 2147483648 bytes free."_s,
                   std::nullopt, u"Open folder"_s, ProblemAction::openFolder)
        << u"No phone yet"_s << StateKind::plain << false;
    ProfileStatusInput roomy = full;
    roomy.driveFreeBytes = 20'000'000'000;
    // The same total with more free bytes raises no drive problem at all.
    QTest::newRow("drive with room") << en << roomy << QList<ProblemKey>{} << noProblem << u"No phone yet"_s
                                     << StateKind::plain << false;
    ProfileStatusInput noTotal = full;
    noTotal.driveTotalBytes = 0;
    // A total of 0 raises no drive problem, even though the free space matches the drive full row.
    QTest::newRow("drive of size 0") << en << noTotal << QList<ProblemKey>{} << noProblem << u"No phone yet"_s
                                     << StateKind::plain << false;
    ProfileStatusInput noDamage = input();
    noDamage.damaged = DamagedCopies{0, 0};
    // Damaged counts of zero raise no problem.
    QTest::newRow("no damage") << en << noDamage << QList<ProblemKey>{} << noProblem << u"No phone yet"_s
                               << StateKind::plain << false;

    QTest::newRow("pending reported")
        << en << input({reporting(u"A"_s, 5, kNow.addSecs(-3600)), reporting(u"B"_s, 0, kNow.addSecs(-60))})
        << QList<ProblemKey>{} << noProblem << u"5 to go"_s << StateKind::go << false;
    QTest::newRow("all reported done")
        << en << input({reporting(u"A"_s, 0, kNow.addDays(-6)), reporting(u"B"_s, 0, kNow.addSecs(-60))})
        << QList<ProblemKey>{} << noProblem << u"Backed up"_s << StateKind::ok << false;
    QTest::newRow("old reports")
        << en << input({reporting(u"A"_s, 5, kNow.addDays(-8)), reporting(u"B"_s, 7, kNow.addDays(-9))})
        << QList<ProblemKey>{} << noProblem << u"12 to go"_s << StateKind::plain << false;
    QTest::newRow("old reports, nothing left")
        << en << input({reporting(u"A"_s, 0, kNow.addDays(-8))}) << QList<ProblemKey>{} << noProblem << QString()
        << StateKind::plain << false;

    QTest::newRow("es refused")
        << es << input(seenBefore, refused) << QList<ProblemKey>{ProblemKey::pair}
        << problem(ProblemKey::pair, u"Hay que vincular"_s,
                   u"Esta computadora rechazó iPhone de Ana 3 veces desde ayer. Muestra el código y escanéalo con el teléfono."_s,
                   yesterday, u"Mostrar código QR de vinculación"_s, ProblemAction::showCode)
        << u"Todavía no se respaldó nada"_s << StateKind::plain << false;
    ProfileStatusInput damagedEs = input({reporting(u"A"_s, 1500, kNow)});
    damagedEs.damaged = DamagedCopies{1234, 0};
    damagedEs.online = false;
    QTest::newRow("es damaged")
        << es << damagedEs << QList<ProblemKey>{ProblemKey::paused, ProblemKey::damaged}
        << problem(ProblemKey::damaged, u"Dañados: 1,234"_s,
                   u"1,234 archivos respaldados están dañados en la unidad. El teléfono los volverá a enviar en su próximo respaldo."_s)
        << u"Faltan 1,500"_s << StateKind::go << false;
}

void TestProfileStatus::compute()
{
    QFETCH(QString, language);
    QFETCH(ProfileStatusInput, in);
    QFETCH(QList<ProblemKey>, keys);
    QFETCH(std::optional<ProfileProblem>, last);
    QFETCH(QString, stateText);
    QFETCH(StateKind, stateKind);
    QFETCH(bool, mentionsLastBackup);
    Languages::use(language);

    const ProfileStatusResult result = ProfileStatus::compute(in, kWords);
    QList<ProblemKey> found;
    for (const ProfileProblem& p : result.problems)
        found << p.key;
    QCOMPARE(found, keys);
    // Rows built with noProblem skip the full comparison and check only the keys.
    if (last)
        QCOMPARE(result.problems.last(), *last);
    QCOMPARE(result.stateText, stateText);
    QCOMPARE(result.stateKind, stateKind);
    QCOMPARE(result.mentionsLastBackup, mentionsLastBackup);
}

void TestProfileStatus::day_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");

    const QString en = u"en"_s;
    QTest::newRow("59 s") << en << kNow.addSecs(-59) << kNow << u"just now"_s;
    QTest::newRow("future") << en << kNow.addDays(2) << kNow << u"just now"_s;
    QTest::newRow("61 s") << en << kNow.addSecs(-61) << kNow << u"1 minute ago"_s;
    QTest::newRow("2 h, same day") << en << kNow.addSecs(-2 * 3600) << kNow << u"2 hours ago"_s;
    QTest::newRow("1 h, same day") << en << kNow.addSecs(-3600) << kNow << u"1 hour ago"_s;
    // The two times are only an hour apart, but their dates in zone() differ, so the wording is
    // yesterday.
    QTest::newRow("yesterday by zone") << en << at(2024, 5, 2, 23, 30) << at(2024, 5, 3, 0, 30) << u"yesterday"_s;
    QTest::newRow("minutes before days") << en << at(2024, 5, 2, 23, 30) << at(2024, 5, 3, 0, 20)
                                         << u"50 minutes ago"_s;
    // Three days back drops the relative wording for a short month and day; a date in another year
    // adds the year.
    QTest::newRow("3 days ago") << en << kNow.addDays(-3) << kNow << u"Apr 30"_s;
    QTest::newRow("last year") << en << at(2023, 12, 30) << kNow << u"Dec 30, 2023"_s;
    QTest::newRow("es minutes") << u"es"_s << kNow.addSecs(-150) << kNow << u"hace 2 minutos"_s;
    // 3700 seconds is 1 hour and 1 minute, which is shown as whole hours.
    QTest::newRow("es hour") << u"es"_s << kNow.addSecs(-3700) << kNow << u"hace 1 hora"_s;
    QTest::newRow("es date") << u"es"_s << kNow.addDays(-3) << kNow << u"30 abr"_s;
}

void TestProfileStatus::day()
{
    QFETCH(QString, language);
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    Languages::use(language);
    QCOMPARE(ProfileStatus::day(date, now, zone()), expected);
}

void TestProfileStatus::damaged_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<qint64>("gone");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << u"en"_s << qint64(0) << qint64(0) << QString();
    // Negative counts give empty text, just as zero does.
    QTest::newRow("below zero") << u"en"_s << qint64(-1) << qint64(-3) << QString();
    // With both counts present, the two sentences are joined by one space, with the waiting count
    // first.
    QTest::newRow("both")
        << u"en"_s << qint64(2) << qint64(1)
        << u"2 backed-up files are damaged on the drive. The phone will send them again at its next backup. "
           u"1 damaged file can't be repaired: it's no longer on the phone."_s;
    QTest::newRow("gone, grouped") << u"en"_s << qint64(0) << qint64(1234)
                                   << u"1,234 damaged files can't be repaired: they're no longer on the phone."_s;
    QTest::newRow("es gone") << u"es"_s << qint64(0) << qint64(3)
                             << u"3 archivos dañados no se pueden reparar: ya no están en el teléfono."_s;
    // Spanish counts of one take singular forms in both sentences.
    QTest::newRow("es single") << u"es"_s << qint64(1) << qint64(1)
                               << u"1 archivo respaldado está dañado en la unidad. El teléfono lo volverá a enviar en "
                                  u"su próximo respaldo. 1 archivo dañado no se puede reparar: ya no está en el teléfono."_s;
}

void TestProfileStatus::damaged()
{
    QFETCH(QString, language);
    QFETCH(qint64, waiting);
    QFETCH(qint64, gone);
    QFETCH(QString, expected);
    Languages::use(language);
    QCOMPARE(DamagedWording::text(waiting, gone), expected);
}

void TestProfileStatus::textsHaveRows_data()
{
    QTest::addColumn<QString>("text");
    const char* texts[] = {
        "Backups paused",
        "The backup service on this computer is stopped, so phones can't back up. Start it again from the tray icon.",
        "Folder not available",
        "{0} can't be reached. If it's on a drive that has been unplugged, plug it back in.",
        "Needs pairing",
        "This computer refused {0} {1} since {2}. Show the code and scan it with the phone.",
        "Show Pairing QR Code", "No photo access",
        "Pelorin on {0} can't see the photo library. On the phone, open Settings > Pelorin > Photos and allow access.",
        "Computer disk full",
        "The drive with {0} folder filled up, so backups stopped {1} since {2}. Make room on it, or move the folder to a bigger drive.",
        "Open folder", "Drive full", "The drive with {0} folder has {1} free, so it can't take more photos.",
        "Drive almost full", "The drive with {0} folder has {1} free.", "{0} damaged",
        "{0} backed-up files are damaged on the drive. The phone will send them again at its next backup.",
        "{0} damaged files can't be repaired: they're no longer on the phone.",
        "once", "{0} times", "at least 60 times", "the phone", "No phone yet", "Last backup ", "{0} to go",
        "Backed up", "Nothing backed up yet", "just now", "{0} minute{1} ago", "{0} hour{1} ago", "yesterday",
        "MMM d", "MMM d, yyyy",
    };
    // Each key becomes its own row, named by the key, so a failure points to the missing one.
    for (const char* text : texts)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestProfileStatus::textsHaveRows()
{
    QFETCH(QString, text);
    QVERIFY2(LocTable::es().contains(text), qPrintable(u"no Spanish row for \""_s + text + u'"'));
}

QTEST_GUILESS_MAIN(TestProfileStatus)
#include "tst_profilestatus.moc"
