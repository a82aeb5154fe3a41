// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "FolderCheck.h"
#include "Profile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the Hub says about a chosen folder: a backup library is taken over as
// it is, a folder holding other profiles' folders or other backups gets a new
// subfolder for the person, and other profiles' folders and the Hub's own are
// refused. Pure apart from the file-system questions of the Probe, which
// touch the disk: run check() in a background job.
namespace FolderRules {

// The file-system questions the rules ask; tests replace them.
struct Probe {
    // The folder already holds a backup library (FolderKeys::isBackup).
    std::function<bool(const QString&)> isBackup;
    // The folder's direct subfolders, names starting with "." or "$" left
    // out, in listing order; empty when it cannot be listed.
    std::function<QStringList(const QString&)> subfolders;
    // Something (a file or a folder) is at the path.
    std::function<bool(const QString&)> exists;
    // The folder lists nothing but ".DS_Store"; a folder that cannot be
    // listed is not empty.
    std::function<bool(const QString&)> isEmpty;
    // The Hub's own folders (ProfileRules::programFolders()).
    QStringList programFolders;

    // The real file system, with the given program folders.
    static Probe system(QStringList programFolders);
};

// The verdict on `chosen` (as typed or picked) for a person called `name`,
// among `profiles` without `exceptId`.
FolderCheck check(const QString& chosen, const QString& name, const QList<Profile>& profiles,
                  const std::optional<QString>& exceptId, const Probe& probe);

// A folder inside `parent` for `name` that is missing or an empty non-library:
// "<name>", then "<name> 2" up to "<name> 999", then "<name> <6 random hex>".
QString uniqueInside(const QString& parent, const QString& name, const Probe& probe);

} // namespace FolderRules
