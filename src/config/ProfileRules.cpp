// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileRules.h"

#include "FolderPaths.h"
#include "HubPaths.h"
#include "Loc.h"
#include "ProfileText.h"

#include <QTextBoundaryFinder>
#include "SourceDir.h"

namespace {

// With no `exceptId`, no profile is excepted.
bool excepted(const Profile& profile, const std::optional<QString>& exceptId)
{
    return exceptId && profile.id == *exceptId;
}

} // namespace

namespace ProfileRules {

int perceivedLength(const QString& text)
{
    // Counting grapheme clusters measures a name the way it looks. For example, "e" followed by a
    // combining accent counts as one letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each positive boundary ends one cluster, and the loop ends when no boundary is left.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringList programFolders()
{
    // The program folder is always listed. The resources folder is added only when it is not the
    // source tree.
    QStringList folders{HubPaths::programFolder()};
    const QString resources = HubPaths::resourcesFolder();
    // From a build tree the resources are the source tree, which is no part
    // of an installed program.
    if (resources != QStringLiteral(PELORIN_SOURCE_DIR))
        folders.append(resources);
    return folders;
}

bool isInProgram(const QString& path, const QStringList& programFolders)
{
    for (const QString& program : programFolders) {
        // Empty entries are skipped. A path matches when it is the program folder itself or lies
        // inside it.
        if (!program.isEmpty() && (FolderPaths::same(path, program) || FolderPaths::isInside(path, program)))
            return true;
    }
    return false;
}

std::optional<QString> nameProblem(const QString& name, const QList<Profile>& profiles,
                                   const std::optional<QString>& exceptId)
{
    // Names are compared trimmed and ignoring case, so "ann " clashes with an existing "Ann".
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Loc::t(QStringLiteral("Type a name."));
    // The limit counts grapheme clusters, not UTF-16 units.
    if (perceivedLength(trimmed) > maxNameLength)
        return Loc::tf(QStringLiteral("That name is too long. Use {0} letters or fewer."), maxNameLength);
    for (const Profile& profile : profiles) {
        if (excepted(profile, exceptId))
            continue;
        if (profile.name.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0) {
            return Loc::tf(
                QStringLiteral("{0} already has a profile. Use another name, or add a phone from {1} page instead."),
                profile.name, ProfileText::possessive(profile.name));
        }
    }
    return std::nullopt;
}

// Unlike FolderRules::check, this test asks nothing of the disk, and it refuses a folder that
// holds another profile's folder instead of offering a subfolder.
std::optional<QString> folderProblem(const QString& folder, const QList<Profile>& profiles,
                                     const std::optional<QString>& exceptId,
                                     const QStringList& programFolders)
{
    // A folder of only white space counts as no folder.
    if (folder.trimmed().isEmpty())
        return Loc::t(QStringLiteral("Choose a folder."));
    // A "~someone" of no known user stays relative after normalising.
    if (!(folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('~')))
        || !FolderPaths::normalize(folder).startsWith(QLatin1Char('/')))
        return Loc::t(QStringLiteral("Choose a whole folder path."));
    for (const Profile& profile : profiles) {
        if (excepted(profile, exceptId))
            continue;
        const QString whose = ProfileText::possessive(profile.name);
        // Both comparisons normalise `folder` themselves, so "~/Photos" and "/home/ann/photos/"
        // can match a stored path.
        if (FolderPaths::same(folder, profile.folder))
            return Loc::tf(QStringLiteral("That's {0} folder. Each profile has its own, so pick another folder."), whose);
        if (FolderPaths::isInside(folder, profile.folder))
            return Loc::tf(QStringLiteral("That folder is inside {0} folder. Pick a folder outside it."), whose);
        if (FolderPaths::isInside(profile.folder, folder)) {
            return Loc::tf(
                QStringLiteral("{0} folder is inside that one. Pick a folder that doesn't hold another profile's folder."),
                whose);
        }
    }
    // The program folders are checked last, so a clash with a profile gives its more specific
    // message first.
    if (isInProgram(folder, programFolders))
        return Loc::t(QStringLiteral("That's inside Pelorin Hub itself. Pick another folder."));
    return std::nullopt;
}

} // namespace ProfileRules
