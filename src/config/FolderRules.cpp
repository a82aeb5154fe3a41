// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderRules.h"

#include "FolderKeys.h"
#include "FolderPaths.h"
#include "HubText.h"
#include "Loc.h"
#include "ProfileRules.h"
#include "ProfileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <dirent.h>

namespace {

// QDir without the Hidden filter already leaves out dot names on Unix. Names starting with "$" are
// skipped here.
QStringList listSubfolders(const QString& folder)
{
    QStringList found;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('$')))
            continue;
        found.append(FolderPaths::join(folder, name));
    }
    return found;
}

bool listsNothing(const QString& folder)
{
    // A raw directory listing sees every entry, hidden ones included. A folder that cannot be
    // opened counts as not empty, so it is never offered as free.
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return false;
    bool empty = true;
    while (const struct dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        // The loop stops at the first entry other than ".", ".." and ".DS_Store".
        if (name != "." && name != ".." && name != ".DS_Store") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

// A refusal keeps the path as typed in both path fields and offers no library and no alternative.
FolderCheck problem(const QString& chosen, const QString& message)
{
    return {FolderKind::problem, chosen, chosen, message, std::nullopt, std::nullopt};
}

bool isFree(const QString& candidate, const FolderRules::Probe& probe)
{
    // A candidate is free when nothing is there, or when it is an existing empty folder that is
    // not a backup library.
    return !probe.exists(candidate) || (!probe.isBackup(candidate) && probe.isEmpty(candidate));
}

} // namespace

namespace FolderRules {

// The member order must match Probe's fields: isBackup, subfolders, exists, isEmpty, then
// programFolders.
Probe Probe::system(QStringList programFolders)
{
    return {
        &FolderKeys::isBackup,
        &listSubfolders,
        [](const QString& path) { return QFileInfo::exists(path); },
        &listsNothing,
        std::move(programFolders),
    };
}

FolderCheck check(const QString& chosen, const QString& name, const QList<Profile>& profiles,
                  const std::optional<QString>& exceptId, const Probe& probe)
{
    // The raw text is checked before normalising, so a blank entry gets "Choose a folder." rather
    // than a path message.
    if (HubText::trimSpacesAndTabs(chosen).isEmpty())
        return problem(chosen, Loc::t(QStringLiteral("Choose a folder.")));
    const QString path = FolderPaths::normalize(chosen);
    // Two tests are needed here. The typed text must start with "/" or "~", and the normalised
    // path must be absolute, which an unknown "~someone" is not.
    if (!(chosen.startsWith(QLatin1Char('/')) || chosen.startsWith(QLatin1Char('~')))
        || !path.startsWith(QLatin1Char('/')))
        return problem(chosen, Loc::t(QStringLiteral("Choose a whole folder path.")));

    // Leaving out `exceptId` lets a profile being edited keep its own folder without a clash.
    QList<Profile> others;
    for (const Profile& profile : profiles) {
        if (!(exceptId && profile.id == *exceptId))
            others.append(profile);
    }
    // Profiles are checked in list order, and the first clash decides the message.
    for (const Profile& other : others) {
        const QString whose = ProfileText::possessive(other.name);
        if (FolderPaths::same(path, other.folder))
            return problem(path, Loc::tf(QStringLiteral("That's {0} folder. Each profile has its own, so pick another folder."), whose));
        if (FolderPaths::isInside(path, other.folder))
            return problem(path, Loc::tf(QStringLiteral("That folder is inside {0} folder. Pick a folder outside it."), whose));
    }
    if (ProfileRules::isInProgram(path, probe.programFolders))
        return problem(path, Loc::t(QStringLiteral("That's inside Pelorin Hub itself. Pick another folder.")));

    const bool exists = probe.exists(path);
    // A backup library at the chosen path is taken over as it is, before any of its subfolders are
    // looked at.
    if (exists && probe.isBackup(path))
        return {FolderKind::isBackup, path, path, std::nullopt, std::nullopt, std::nullopt};

    // Owned holds the other profiles whose folders lie inside the chosen one. Only the first of
    // them is named in the reason.
    QList<Profile> owned;
    for (const Profile& other : others) {
        if (FolderPaths::isInside(other.folder, path))
            owned.append(other);
    }
    QStringList backups;
    if (exists) {
        // Only an existing folder is listed. A backup subfolder that is exactly another profile's
        // folder is not counted as a stray backup.
        for (const QString& sub : probe.subfolders(path)) {
            if (!probe.isBackup(sub))
                continue;
            const bool someonesFolder = std::any_of(others.cbegin(), others.cend(), [&sub](const Profile& other) {
                return FolderPaths::same(sub, other.folder);
            });
            if (!someonesFolder)
                backups.append(sub);
        }
    }

    const QString folderName = FolderPaths::folderName(name);
    // A stray backup whose last component matches the person's folder name, ignoring case, is
    // offered as their library. For example, name "Ann/Bo" gives "Ann Bo", which matches ".../ann
    // bo". A fresh folder inside the chosen path is also offered.
    for (const QString& backup : backups) {
        const QString library = FolderPaths::normalize(backup);
        if (FolderPaths::lastComponent(library).compare(folderName, Qt::CaseInsensitive) == 0)
            return {FolderKind::backupInside, path, library, std::nullopt, library, uniqueInside(path, name, probe)};
    }

    // The reason is chosen in order: an owned profile folder first, then no backups (a plain new
    // folder at the path), then one backup named, then several backups.
    QString reason;
    if (!owned.isEmpty())
        reason = Loc::tf(QStringLiteral("{0} folder is in there"), ProfileText::possessive(owned.first().name));
    else if (backups.isEmpty())
        return {FolderKind::newFolder, path, path, std::nullopt, std::nullopt, std::nullopt};
    else if (backups.size() == 1)
        reason = Loc::tf(QStringLiteral("There's another backup in there ({0})"),
                         FolderPaths::lastComponent(FolderPaths::normalize(backups.first())));
    else
        reason = Loc::t(QStringLiteral("There are other backups in there"));

    // Because the chosen folder already holds someone else's data, the person gets a fresh
    // subfolder, and the message names it.
    const QString newFolder = uniqueInside(path, name, probe);
    return {FolderKind::newInside, path, newFolder,
            Loc::tf(QStringLiteral("{0}, so {1} photos go in a new folder inside it: {2}"), reason,
                    ProfileText::possessive(name), newFolder),
            std::nullopt, std::nullopt};
}

QString uniqueInside(const QString& parent, const QString& name, const Probe& probe)
{
    const QString base = FolderPaths::folderName(name);
    const QString first = FolderPaths::join(parent, base);
    if (isFree(first, probe))
        return first;
    // The numbered tries are "Ann 2" through "Ann 999", each checked with isFree.
    for (int n = 2; n <= 999; ++n) {
        const QString candidate = FolderPaths::join(parent, base + QLatin1Char(' ') + QString::number(n));
        if (isFree(candidate, probe))
            return candidate;
    }
    // After 999 taken names, six uppercase characters from a random UUID are used without asking
    // the probe.
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
    return FolderPaths::join(parent, base + QLatin1Char(' ') + random);
}

} // namespace FolderRules
