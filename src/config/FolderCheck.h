// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The verdict on a chosen folder.
enum class FolderKind {
    problem,      // the folder cannot be used; `message` says why
    isBackup,     // the folder itself is a backup library, used as it is
    backupInside, // a backup library named like the person is directly inside
    newInside,    // other profiles' folders or backups are inside: a new subfolder
    newFolder,    // anything else: the folder is used (made when missing)
};

// What FolderRules::check says about a chosen folder.
struct FolderCheck {
    FolderKind kind = FolderKind::problem;
    // The chosen folder, normalised (as passed in for an empty or partial path).
    QString chosen;
    // The folder a profile made now would use.
    QString useFolder;
    // The problem, or for newInside the explanation; nothing otherwise.
    std::optional<QString> message;
    // backupInside: the library found inside the chosen folder.
    std::optional<QString> insideBackup;
    // backupInside: the new folder to use instead of that library.
    std::optional<QString> newFolderIfNo;

    friend bool operator==(const FolderCheck&, const FolderCheck&) = default;
};

Q_DECLARE_METATYPE(FolderCheck)
