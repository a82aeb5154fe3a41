// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderPaths.h"
#include "FolderRules.h"
#include "Loc.h"
#include "ProfileRules.h"
#include "ProfileText.h"
#include "SpaceAdvice.h"
#include "TestFiles.h"
#include "../faults/ForkedChild.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

namespace {

// The only existing profile for the rule tests. Its folder under /data is what the same-folder,
// inside and holds refusals compare against.
const QList<Profile> people{
    {QStringLiteral("p00000001"), QStringLiteral("Ana"), QStringLiteral("/data/Ana"), 3101, std::nullopt},
};
// Program folders: choosing one of them, or anything inside one, is refused.
const QStringList program{QStringLiteral("/opt/pelorin")};

// A probe that answers from a fixed picture of the disk, for the refusals,
// which never get as far as asking.
FolderRules::Probe noDisk()
{
    // Nothing here looks at a real folder, so a test using this probe can only pass through rules
    // that decide from the paths and profiles alone.
    return {[](const QString&) { return false; }, [](const QString&) { return QStringList(); },
            [](const QString&) { return false; }, [](const QString&) { return true; }, program};
}

void makeFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path));
}

// A folder that the rules see as a backup library.
void makeBackup(const QString& path)
{
    // A hidden .pelorin folder with app.db is one of the layouts that counts as a backup library.
    makeFolder(path + QStringLiteral("/.pelorin"));
    QVERIFY(TestFiles::write(path + QStringLiteral("/.pelorin/app.db"), "db"));
}

} // namespace

class TestFolderRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // HOME is redirected so that "~" expands to the temporary folder, and the normalize rows
        // build their expectations from it.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Configuration goes under the temporary home too, keeping the real user's settings
        // untouched.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        Loc::choose(QStringLiteral("en"));
    }

    void cleanup() { Loc::choose(QStringLiteral("en")); }

    // normalize trims surrounding whitespace including newlines, expands ~ and ~user, and
    // collapses doubled slashes, "." and "..". It drops a trailing slash but keeps the root. A
    // ~user that names no known user is left as it is.
    void normalize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Read at data time. initTestCase has already run, so this is the redirected HOME.
        const QString home = m_home.path();
        QTest::newRow("tilde and trailing slash") << QStringLiteral("~/") << home;
        QTest::newRow("tilde path") << QStringLiteral("  ~/Pictures/Ana/ \n") << home + QStringLiteral("/Pictures/Ana");
        QTest::newRow("dots and doubled slashes") << QStringLiteral("/a//b/./c/../d///") << QStringLiteral("/a/b/d");
        QTest::newRow("root stays") << QStringLiteral("/") << QStringLiteral("/");
        // Expects the root user's home to be /root on the test machine.
        QTest::newRow("root user's home") << QStringLiteral("~root/x") << QStringLiteral("/root/x");
        QTest::newRow("unknown user stays") << QStringLiteral("~nosuchuser4711/x") << QStringLiteral("~nosuchuser4711/x");
    }

    void normalize()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FolderPaths::normalize(path), expected);
    }

    void folderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Ana") << QStringLiteral("Ana");
        // Neighbouring refused characters are not merged: the ? and " between d and e give two
        // spaces.
        QTest::newRow("refused characters") << QStringLiteral("A/b:c*d?\"e<f>g|h\\i") << QStringLiteral("A b c d  e f g h i");
        QTest::newRow("control characters and spaces") << QStringLiteral(" \tAna\u0001 ") << QStringLiteral("Ana");
        QTest::newRow("trailing dots") << QStringLiteral("Ana...") << QStringLiteral("Ana");
        QTest::newRow("only question marks") << QStringLiteral("???") << QStringLiteral("Pelorin");
        QTest::newRow("only dots") << QStringLiteral("..") << QStringLiteral("Pelorin");
    }

    void folderName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(FolderPaths::folderName(name), expected);
    }

    // isInside ignores case and a trailing slash on the parent. It needs a whole path component as
    // the boundary, so /a/bc is not in /a/b. A folder is not inside itself, and nothing counts as
    // inside the root.
    void isInside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("inside");
        QTest::newRow("child") << QStringLiteral("/a/b/c") << QStringLiteral("/a/b") << true;
        QTest::newRow("other case") << QStringLiteral("/A/B/c") << QStringLiteral("/a/b/") << true;
        QTest::newRow("itself") << QStringLiteral("/a/b") << QStringLiteral("/A/B") << false;
        QTest::newRow("name prefix only") << QStringLiteral("/a/bc") << QStringLiteral("/a/b") << false;
        QTest::newRow("nothing is inside root") << QStringLiteral("/a") << QStringLiteral("/") << false;
        QTest::newRow("parent of it") << QStringLiteral("/a") << QStringLiteral("/a/b") << false;
    }

    void isInside()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(bool, inside);
        QCOMPARE(FolderPaths::isInside(path, parent), inside);
    }

    // The 40 limit counts characters as a person sees them, after trimming, not UTF-16 units or
    // code points.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("40 letters") << QString(40, QLatin1Char('a')) << true;
        QTest::newRow("41 letters") << QString(41, QLatin1Char('a')) << false;
        QTest::newRow("40 with spaces around") << QStringLiteral("  ") + QString(40, QLatin1Char('a')) + QStringLiteral(" ") << true;
        // A family emoji is five code points joined into one character.
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        // Each family emoji takes 8 UTF-16 units (three surrogate pairs and two joiners), so this
        // is 320 units, yet it passes as 40 characters.
        QTest::newRow("40 emoji") << family.repeated(40) << true;
        QTest::newRow("41 emoji") << family.repeated(41) << false;
        QTest::newRow("other name") << QStringLiteral("Ben") << true;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, passes);
        // passes means nameProblem returned no message. The one existing profile has a different
        // name, so an unrelated name is free.
        QCOMPARE(!ProfileRules::nameProblem(name, people, std::nullopt).has_value(), passes);
    }

    // Every refusal, word for word in both languages.
    void refusals_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        // Whitespace alone counts as empty, so the name is trimmed before it is checked.
        QTest::newRow("name empty") << "name" << QStringLiteral(" \n") << QStringLiteral("Type a name.")
                                    << QStringLiteral("Escribe un nombre.");
        QTest::newRow("name too long") << "name" << QString(41, QLatin1Char('x'))
                                       << QStringLiteral("That name is too long. Use 40 letters or fewer.")
                                       << QStringLiteral("Ese nombre es demasiado largo. Usa 40 letras o menos.");
        // The taken-name check trims and ignores case. The message uses the stored profile's
        // spelling, not the typed one.
        QTest::newRow("name in use") << "name" << QStringLiteral("  aNA ")
                                     << QStringLiteral("Ana already has a profile. Use another name, or add a phone from Ana's page instead.")
                                     << QStringLiteral("Ana ya tiene un perfil. Usa otro nombre o, mejor, agrega un teléfono desde la página de Ana.");

        const QString empty[] = {QStringLiteral("Choose a folder."), QStringLiteral("Elige una carpeta.")};
        const QString partial[] = {QStringLiteral("Choose a whole folder path."),
                                   QStringLiteral("Elige la ruta completa de una carpeta.")};
        const QString same[] = {QStringLiteral("That's Ana's folder. Each profile has its own, so pick another folder."),
                                QStringLiteral("Esa es la carpeta de Ana. Cada perfil tiene la suya, así que elige otra carpeta.")};
        const QString inside[] = {QStringLiteral("That folder is inside Ana's folder. Pick a folder outside it."),
                                  QStringLiteral("Esa carpeta está dentro de la carpeta de Ana. Elige una carpeta fuera de ella.")};
        const QString holds[] = {QStringLiteral("Ana's folder is inside that one. Pick a folder that doesn't hold another profile's folder."),
                                 QStringLiteral("La carpeta de Ana está dentro de esa. Elige una carpeta que no contenga la carpeta de otro perfil.")};
        const QString hub[] = {QStringLiteral("That's inside Pelorin Hub itself. Pick another folder."),
                               QStringLiteral("Esa carpeta está dentro del propio Pelorin Hub. Elige otra carpeta.")};

        // The folder refusals are checked through both entry points, ProfileRules::folderProblem
        // and FolderRules::check, and must give identical text. Each row is named "rule: what".
        for (const char* rule : {"folder", "check"}) {
            // Returning the QTestData reference lets each call site stream its column values onto
            // the new row.
            const auto row = [rule](const char* what) -> QTestData& { return QTest::addRow("%s: %s", rule, what); };
            row("empty") << rule << QStringLiteral("  ") << empty[0] << empty[1];
            row("relative") << rule << QStringLiteral("Photos/Ana") << partial[0] << partial[1];
            // The folder rules treat a leading space as a partial path, even though normalize
            // would trim it.
            row("leading space") << rule << QStringLiteral(" /data/Ben") << partial[0] << partial[1];
            // An unknown ~user stays unexpanded, so the path is not absolute and counts as
            // partial.
            row("unknown user's home") << rule << QStringLiteral("~nosuchuser4711/Ana") << partial[0] << partial[1];
            // The same-folder match ignores case and the trailing slash.
            row("same folder in other case") << rule << QStringLiteral("/DATA/ana/") << same[0] << same[1];
            row("inside a profile's folder") << rule << QStringLiteral("/data/Ana/2024") << inside[0] << inside[1];
            row("the program folder") << rule << QStringLiteral("/opt/pelorin") << hub[0] << hub[1];
            // The program folder is matched without regard to case as well.
            row("inside the program folder") << rule << QStringLiteral("/opt/Pelorin/share") << hub[0] << hub[1];
        }
        // Only for folderProblem. check() turns a folder that holds a profile's folder into a
        // newInside verdict instead, as verdicts() shows.
        QTest::newRow("folder: holds a profile's folder") << "folder" << QStringLiteral("/data") << holds[0] << holds[1];
    }

    void refusals()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, english);
        QFETCH(QString, spanish);

        // A lambda so each call runs the rule again under the language chosen at that moment.
        // check() yields text only when its kind is problem.
        const auto answer = [&]() -> std::optional<QString> {
            if (rule == QLatin1String("name"))
                return ProfileRules::nameProblem(input, people, std::nullopt);
            if (rule == QLatin1String("folder"))
                return ProfileRules::folderProblem(input, people, std::nullopt, program);
            // The name given differs from the existing profile's, so only the folder rules can
            // refuse.
            const FolderCheck check = FolderRules::check(input, QStringLiteral("Ben"), people, std::nullopt, noDisk());
            if (check.kind != FolderKind::problem)
                return std::nullopt;
            return check.message;
        };
        QCOMPARE(answer(), std::optional<QString>(english));
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(answer(), std::optional<QString>(spanish));
    }

    // Passing a profile's own id leaves that profile out of every comparison. Its name and folder
    // then pass, as when the profile itself is being edited.
    void exceptedProfileIsLeftOut()
    {
        const std::optional<QString> ana = people.first().id;
        QCOMPARE(ProfileRules::nameProblem(QStringLiteral("ana"), people, ana), std::nullopt);
        QCOMPARE(ProfileRules::folderProblem(QStringLiteral("/data/Ana"), people, ana, program), std::nullopt);
        QCOMPARE(FolderRules::check(QStringLiteral("/data/Ana"), QStringLiteral("Ana"), people, ana, noDisk()).kind,
                 FolderKind::newFolder);
    }

    // A refused path is handed back as typed in both chosen and useFolder, not normalized.
    void problemsKeepTheTextAsPassed()
    {
        const FolderCheck check = FolderRules::check(QStringLiteral("Photos"), QStringLiteral("Ben"), people,
                                                     std::nullopt, noDisk());
        QCOMPARE(check.chosen, QStringLiteral("Photos"));
        QCOMPARE(check.useFolder, QStringLiteral("Photos"));
    }

    // The verdicts on real folders.
    void verdicts()
    {
        // library is a backup. holder holds a plain Ann and a backup Ana. two holds two backups.
        // one holds one visible backup and one behind a hidden folder. plain holds only a text
        // file. mine/Ben is a backup that is also a registered profile's folder.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        makeBackup(root + QStringLiteral("/library"));
        makeFolder(root + QStringLiteral("/holder/Ann"));
        makeBackup(root + QStringLiteral("/holder/Ana"));
        makeBackup(root + QStringLiteral("/two/Ben"));
        makeBackup(root + QStringLiteral("/two/Cy"));
        makeBackup(root + QStringLiteral("/one/Ben"));
        makeFolder(root + QStringLiteral("/one/.hidden"));
        makeBackup(root + QStringLiteral("/one/.hidden/Zed"));
        makeFolder(root + QStringLiteral("/plain"));
        QVERIFY(TestFiles::write(root + QStringLiteral("/plain/notes.txt"), "x"));
        makeBackup(root + QStringLiteral("/mine/Ben"));

        // The first profile's folder is never created on disk. The second profile's folder is the
        // backup at mine/Ben.
        const QList<Profile> profiles{
            {QStringLiteral("p00000001"), QStringLiteral("Ana"), root + QStringLiteral("/people/Ana"), 3101, std::nullopt},
            {QStringLiteral("p00000002"), QStringLiteral("Ben"), root + QStringLiteral("/mine/Ben"), 3102, std::nullopt},
        };
        // Asks the real file system, with the given program folders as the refused ones.
        const FolderRules::Probe probe = FolderRules::Probe::system(program);
        const auto check = [&](const QString& chosen, const QString& name) {
            return FolderRules::check(chosen, name, profiles, std::nullopt, probe);
        };

        // The trailing slash is dropped from both paths. A chosen folder that is itself a backup
        // gives isBackup with no message.
        FolderCheck verdict = check(root + QStringLiteral("/library/"), QStringLiteral("Cy"));
        QCOMPARE(verdict, (FolderCheck{FolderKind::isBackup, root + QStringLiteral("/library"),
                                       root + QStringLiteral("/library"), std::nullopt, std::nullopt, std::nullopt}));

        // The backup that matches the profile's name is offered for use. "Ana 2" is the new folder
        // to make if the user declines it, and no message is given for this verdict.
        verdict = check(root + QStringLiteral("/holder"), QStringLiteral("Ana"));
        QCOMPARE(verdict.kind, FolderKind::backupInside);
        QCOMPARE(verdict.insideBackup, root + QStringLiteral("/holder/Ana"));
        QCOMPARE(verdict.useFolder, root + QStringLiteral("/holder/Ana"));
        QCOMPARE(verdict.newFolderIfNo, root + QStringLiteral("/holder/Ana 2"));
        QCOMPARE(verdict.message, std::nullopt);
        // The name match ignores case, but the path keeps the folder's spelling on disk.
        QCOMPARE(check(root + QStringLiteral("/holder"), QStringLiteral("ANA")).insideBackup,
                 root + QStringLiteral("/holder/Ana"));

        // Several backups match no name, so a new folder named after the profile is made inside,
        // with the plural message.
        verdict = check(root + QStringLiteral("/two"), QStringLiteral("Dee"));
        QCOMPARE(verdict.kind, FolderKind::newInside);
        QCOMPARE(verdict.useFolder, root + QStringLiteral("/two/Dee"));
        QCOMPARE(verdict.message, QStringLiteral("There are other backups in there, so Dee's photos go in a new folder inside it: ")
                                      + root + QStringLiteral("/two/Dee"));

        // Hidden subfolders are not looked into.
        verdict = check(root + QStringLiteral("/one"), QStringLiteral("Dee"));
        // The backup under .hidden is not counted, so the one visible backup is named in the
        // singular message.
        QCOMPARE(verdict.message, QStringLiteral("There's another backup in there (Ben), so Dee's photos go in a new folder inside it: ")
                                      + root + QStringLiteral("/one/Dee"));

        // Registered profile folders are found by path, even one that was never created on disk.
        // That profile's folder is what the message names first.
        verdict = check(root, QStringLiteral("Dee"));
        QCOMPARE(verdict.kind, FolderKind::newInside);
        QVERIFY(verdict.message->startsWith(QStringLiteral("Ana's folder is in there, so Dee's photos go in a new folder inside it: ")));

        // A backup that is another profile's folder is that profile's, not a found one.
        verdict = check(root + QStringLiteral("/mine"), QStringLiteral("Ben"));
        QCOMPARE(verdict.kind, FolderKind::newInside);
        QVERIFY(verdict.message->startsWith(QStringLiteral("Ben's folder is in there")));
        // mine/Ben belongs to the Ben profile, so the new folder steps on to the next free name.
        QCOMPARE(verdict.useFolder, root + QStringLiteral("/mine/Ben 2"));

        // A folder with only ordinary files, and a path that does not exist yet, both give
        // newFolder with no message.
        for (const QString& fresh : {root + QStringLiteral("/plain"), root + QStringLiteral("/not/yet")}) {
            verdict = check(fresh, QStringLiteral("Dee"));
            QCOMPARE(verdict, (FolderCheck{FolderKind::newFolder, fresh, fresh, std::nullopt, std::nullopt, std::nullopt}));
        }
    }

    // Candidates are tried as the name itself, then "name 2", "name 3", and so on. A candidate is
    // free when it is missing or empty.
    void uniqueInsideSkipsUsedFolders()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        const FolderRules::Probe probe = FolderRules::Probe::system({});
        makeFolder(root + QStringLiteral("/Ana"));
        // An empty folder, or one with only a Mac's .DS_Store, is free.
        QVERIFY(TestFiles::write(root + QStringLiteral("/Ana/.DS_Store"), "x"));
        // The folder holds only .DS_Store, so it still counts as empty and is reused.
        QCOMPARE(FolderRules::uniqueInside(root, QStringLiteral("Ana"), probe), root + QStringLiteral("/Ana"));
        QVERIFY(TestFiles::write(root + QStringLiteral("/Ana/photo.jpg"), "x"));
        makeBackup(root + QStringLiteral("/Ana 2"));
        // The name folder now holds a photo and "Ana 2" is a backup, so the first free candidate
        // is "Ana 3".
        QCOMPARE(FolderRules::uniqueInside(root, QStringLiteral("Ana"), probe), root + QStringLiteral("/Ana 3"));

        // Every candidate exists and none is empty, so the numbered tries run out and the name
        // falls back to a six-character uppercase hex suffix.
        FolderRules::Probe full = probe;
        full.exists = [](const QString&) { return true; };
        full.isEmpty = [](const QString&) { return false; };
        const QString last = FolderRules::uniqueInside(root, QStringLiteral("Ana"), full);
        QVERIFY2(QRegularExpression(QStringLiteral("^.*/Ana [0-9A-F]{6}$")).match(last).hasMatch(), qPrintable(last));
    }

    void possessive()
    {
        // The name is trimmed. English appends 's, Spanish puts "de" before the name, and a blank
        // name gives a generic phrase.
        QCOMPARE(ProfileText::possessive(QStringLiteral(" Ana\t")), QStringLiteral("Ana's"));
        QCOMPARE(ProfileText::possessive(QString()), QStringLiteral("this profile's"));
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(ProfileText::possessive(QStringLiteral(" Ana\t")), QStringLiteral("de Ana"));
        QCOMPARE(ProfileText::possessive(QStringLiteral("  ")), QStringLiteral("de este perfil"));
    }

    // The phone name is kept as it is when it already names the profile as a whole word, in any
    // case and with either apostrophe. Otherwise the possessive is added. "Anabel" does not match
    // "Ana", and the dots in "J.R." match only literal dots, not any character.
    void phoneOf_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* language, const char* profile, const char* phone,
                            const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(language) << QString::fromUtf8(profile)
                                << QString::fromUtf8(phone) << QString::fromUtf8(expected);
        };
        row("en: a plain phone name", "en", "Ana", "Pixel 8", "Ana's Pixel 8");
        row("en: already possessive", "en", "Ana", "Ana's Pixel", "Ana's Pixel");
        row("en: the typographic apostrophe", "en", "Ana", "Ana’s iPhone", "Ana’s iPhone");
        row("en: another case, spaces around the profile", "en", " ana\t", "ANA'S PIXEL", "ANA'S PIXEL");
        row("en: the name inside", "en", "Ana", "Pixel of Ana", "Pixel of Ana");
        row("en: a longer name is another person", "en", "Ana", "Anabel's Pixel", "Ana's Anabel's Pixel");
        row("en: a name with marks", "en", "José", "iPhone de José", "iPhone de José");
        row("en: a name with a dot", "en", "J.R.", "JxRx phone", "J.R.'s JxRx phone");
        row("en: no profile name", "en", "", "Pixel", "this profile's Pixel");
        row("es: a plain phone name", "es", "Ana", "Pixel 8", "Pixel 8 de Ana");
        row("es: already says whose", "es", "Ana", "Pixel de Ana", "Pixel de Ana");
        // In Spanish, an English possessive already counts as naming the owner.
        row("es: an English possessive", "es", "Ana", "Ana's iPhone", "Ana's iPhone");
        row("es: a longer name is another person", "es", "Ana", "Pixel de Anabel", "Pixel de Anabel de Ana");
        row("es: no profile name", "es", "  ", "Pixel", "Pixel de este perfil");
    }

    // A phone named after its owner is not named after them twice.
    void phoneOf()
    {
        QFETCH(QString, language);
        QFETCH(QString, profile);
        QFETCH(QString, phone);
        QFETCH(QString, expected);
        Loc::choose(language);
        QCOMPARE(ProfileText::phoneOf(profile, phone), expected);
        // The result must come through Loc::tf's {0} substitution unchanged, inside the localized
        // sentence.
        QCOMPARE(Loc::tf(QStringLiteral("{0} is connected"), ProfileText::phoneOf(profile, phone)),
                 expected + (language == u"es" ? QStringLiteral(" está conectado") : QStringLiteral(" is connected")));
    }

    // Units step by 1000. At most one decimal is shown, and only when it is not zero: 12.34 GB
    // becomes "12.3 GB". The text is the same in Spanish, dot included.
    void formatSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5 TB") << qint64(1'500'000'000'000) << QStringLiteral("1.5 TB");
        QTest::newRow("2 TB") << qint64(2'000'000'000'000) << QStringLiteral("2 TB");
        QTest::newRow("250 GB") << qint64(250'000'000'000) << QStringLiteral("250 GB");
        QTest::newRow("12 GB") << qint64(12'000'000'000) << QStringLiteral("12 GB");
        QTest::newRow("12.3 GB") << qint64(12'340'000'000) << QStringLiteral("12.3 GB");
        QTest::newRow("500 MB") << qint64(500'000'000) << QStringLiteral("500 MB");
    }

    void formatSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SpaceAdvice::formatSize(bytes), text);
        Loc::choose(QStringLiteral("es"));
        QCOMPARE(SpaceAdvice::formatSize(bytes), text);
    }

    // A drive is /media/<user>/<drive>, /run/media/<user>/<drive> or /mnt/<drive>. The user folder
    // alone has no drive, and "media" elsewhere in a path means nothing.
    void removableDrive_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("drive");
        QTest::newRow("media") << QStringLiteral("/media/ana/Disk/Photos") << QStringLiteral("/media/ana/Disk");
        QTest::newRow("run media") << QStringLiteral("/run/media/ana/Disk") << QStringLiteral("/run/media/ana/Disk");
        QTest::newRow("mnt") << QStringLiteral("/mnt/backup/Ana") << QStringLiteral("/mnt/backup");
        QTest::newRow("media user folder only") << QStringLiteral("/media/ana") << QString();
        QTest::newRow("elsewhere") << QStringLiteral("/home/ana/media/x/y") << QString();
    }

    void removableDrive()
    {
        QFETCH(QString, path);
        QFETCH(QString, drive);
        QCOMPARE(SpaceAdvice::removableDrive(path).value_or(QString()), drive);
    }

    // /mnt counts as there when /mnt itself is mounted. Otherwise /mnt/<drive> must be mounted or
    // hold files. An empty folder left where a drive was counts as unplugged. Paths outside the
    // drive places are always there.
    void driveIsThere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<QStringList>("filled"); // folders that hold something
        QTest::addColumn<QStringList>("empty");  // folders that hold nothing
        QTest::addColumn<bool>("there");
        const QStringList none;
        const QStringList mnt{QStringLiteral("/mnt")};
        const QStringList disk{QStringLiteral("/media/ana/Disk")};
        QTest::newRow("disk at /mnt, new folder") << "/mnt/Photos" << mnt << none << mnt << true;
        QTest::newRow("disk at /mnt, empty folder") << "/mnt/Photos" << mnt << none << QStringList{"/mnt/Photos"} << true;
        QTest::newRow("plain folder under /mnt") << "/mnt/data/Ana" << none << QStringList{"/mnt", "/mnt/data"} << none
                                                 << true;
        QTest::newRow("drive mounted at /mnt/<drive>") << "/mnt/backup/Ana" << QStringList{"/mnt/backup"} << none
                                                       << QStringList{"/mnt/backup"} << true;
        QTest::newRow("/mnt/<drive> missing") << "/mnt/backup/Ana" << none << mnt << none << false;
        QTest::newRow("/mnt/<drive> left empty") << "/mnt/backup/Ana" << none << mnt << QStringList{"/mnt/backup"}
                                                 << false;
        QTest::newRow("/mnt itself") << "/mnt" << none << none << none << true;
        QTest::newRow("drive mounted") << "/media/ana/Disk/Photos" << disk << none << disk << true;
        QTest::newRow("drive unplugged, folder left") << "/media/ana/Disk/Photos" << none << QStringList{"/media/ana"}
                                                      << disk << false;
        QTest::newRow("drive unplugged, no folder") << "/media/ana/Disk/Photos" << none << QStringList{"/media/ana"}
                                                    << none << false;
        QTest::newRow("plain folder with files") << "/media/ana/Disk/Photos" << none << disk << none << true;
        QTest::newRow("drive mounted at /media/<drive>") << "/media/Disk/Photos" << QStringList{"/media/Disk"}
                                                         << QStringList{"/media/Disk"} << none << true;
        QTest::newRow("/run/media drive mounted") << "/run/media/ana/Disk" << QStringList{"/run", "/run/media/ana/Disk"}
                                                  << none << none << true;
        QTest::newRow("/run/media drive unplugged, /run mounted")
            << "/run/media/ana/Disk" << QStringList{"/run"} << QStringList{"/run/media/ana"} << none << false;
        QTest::newRow("user folder only") << "/media/ana" << none << none << none << true;
        QTest::newRow("elsewhere") << "/home/ana/Pictures" << none << none << none << true;
    }

    void driveIsThere()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, mounts);
        QFETCH(QStringList, filled);
        QFETCH(QStringList, empty);
        QFETCH(bool, there);
        // A folder exists if it is in either list, it is empty only if it is in the empty list,
        // and it is a mount point only if it is in the mounts list.
        const SpaceAdvice::DriveProbe probe{
            [&](const QString& folder) { return filled.contains(folder) || empty.contains(folder); },
            [&](const QString& folder) { return empty.contains(folder); },
            [&](const QString& folder) { return mounts.contains(folder); },
        };
        QCOMPARE(SpaceAdvice::driveIsThere(path, probe), there);
        if (!there)
            QCOMPARE(SpaceAdvice::check(path, probe), SpaceAdvice::unavailable());
    }

    void spaceAdvice()
    {
        const QString unplugged = QStringLiteral("That drive isn't available. Plug it in, or choose another folder.");
        // No such user folder exists under /media, so the drive counts as unplugged: both flags
        // are false and the unplugged text is given.
        QCOMPARE(SpaceAdvice::check(QStringLiteral("/media/nobody4711/Disk/Photos")),
                 (SpaceAdvice::Result{false, false, unplugged}));

        QVERIFY(SpaceAdvice::isMountPoint(QStringLiteral("/")));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A fresh temporary folder is expected to sit on its parent's file system, not to be a
        // mount point itself.
        QVERIFY(!SpaceAdvice::isMountPoint(dir.path()));

        // A folder that is not there yet is judged by its nearest parent.
        const SpaceAdvice::Result result = SpaceAdvice::check(dir.path() + QStringLiteral("/not/there/yet"));
        QVERIFY(result.usable);
        QVERIFY2(result.text.contains(QStringLiteral(" free on this drive.")), qPrintable(result.text));
        // Free space differs from machine to machine, so only the agreement between the flag and
        // the extra sentence is checked.
        QCOMPARE(result.recommend, result.text.endsWith(QStringLiteral(" We recommend a drive with more room.")));

        Loc::choose(QStringLiteral("es"));
        QCOMPARE(SpaceAdvice::check(QStringLiteral("/mnt/nothing4711/x")).text,
                 QStringLiteral("Esa unidad no está disponible. Conéctala o elige otra carpeta."));
    }

    // The drive rule on real mounts, in a child with a mount namespace of its
    // own: a tmpfs stands for the drive. Needs the right to make one (root).
    void drivesInAPrivateMountNamespace()
    {
        // The process id in the name keeps parallel runs from sharing the folder.
        const QString user = QStringLiteral("/media/pelorin-test-%1").arg(::getpid());
        const QString disk = user + QStringLiteral("/Disk");
        // 77 is the exit code that test harnesses take as skipped. The failure codes count up from
        // 10 so the parent can tell which step failed.
        enum Outcome { passed, cannotMount = 77, mntMounted = 10, plainUnderMounted, diskMounted, leftover, missing };
        // All mounting happens in the forked child, so the mounts disappear with its namespace
        // when it exits.
        const int status = ForkedChild::run([&]() -> int {
            // Making / recursively private stops the tmpfs mounts from spreading back to the
            // host's namespace.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("pelorin-drive", "/mnt", "tmpfs", 0, nullptr) != 0 || !QDir().mkpath(disk))
                return cannotMount;
            const auto usable = [](const QString& path) { return SpaceAdvice::check(path).usable; };
            // A data disk mounted at /mnt: an empty folder on it, and a plain
            // folder on it that does not exist yet.
            if (!QDir().mkpath(QStringLiteral("/mnt/Photos")) || !usable(QStringLiteral("/mnt/Photos")))
                return mntMounted;
            // With /mnt mounted, a plain folder under it that does not exist yet is judged usable.
            if (!QDir().mkpath(QStringLiteral("/mnt/data")) || !usable(QStringLiteral("/mnt/data/Ana")))
                return plainUnderMounted;
            if (::mount("pelorin-drive", QFile::encodeName(disk).constData(), "tmpfs", 0, nullptr) != 0)
                return cannotMount;
            // Judged while the tmpfs is still mounted. The unmount comes next so the following
            // checks see it unplugged.
            const bool mounted = usable(disk + QStringLiteral("/Photos"));
            ::umount(QFile::encodeName(disk).constData());
            if (!mounted)
                return diskMounted;
            // Unplugged: the empty folder it was mounted on stays behind.
            if (usable(disk + QStringLiteral("/Photos")))
                return leftover;
            // With the leftover folder removed as well, the drive is missing entirely and must
            // still be unusable.
            QDir().rmdir(disk);
            if (usable(disk + QStringLiteral("/Photos")))
                return missing;
            return passed;
        });
        // The folders under /media are on the real file system, not the tmpfs, so they outlive the
        // child and the parent removes them.
        QDir().rmdir(disk);
        QDir().rmdir(user);
        // The child could not set up the namespace or the tmpfs, which needs root, so the test is
        // skipped rather than failed.
        if (WIFEXITED(status) && WEXITSTATUS(status) == cannotMount)
            QSKIP("cannot make a mount namespace and a tmpfs here (needs root)");
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
        // Any other code names the check that failed.
        QCOMPARE(WEXITSTATUS(status), int(passed));
    }

private:
    // Temporary home holding both HOME and the configuration folder for the whole run.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestFolderRules)
#include "tst_folderrules.moc"
