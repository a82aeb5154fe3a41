// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "LibrariesFile.h"

#include "AtomicFile.h"
#include "FolderPaths.h"
#include "HubJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace LibrariesFile {

QByteArray encode(const QList<Profile>& profiles)
{
    QJsonArray people;
    for (const Profile& profile : profiles) {
        // Only the folder, id, name and port are written. A profile's activityClearedAt stays out
        // of the file.
        people.append(QJsonObject{
            {QStringLiteral("folder"), profile.folder},
            {QStringLiteral("id"), profile.id},
            {QStringLiteral("name"), profile.name},
            {QStringLiteral("port"), profile.port},
        });
    }
    // The "note" is there for anyone who opens the file. Its "version" is fixed at 1.
    return HubJson::encode(QJsonObject{
        {QStringLiteral("note"), QStringLiteral("Written by Pelorin Hub. Each profile's folder and the port it "
                                                "answers on; the access keys stay in the folders.")},
        {QStringLiteral("people"), people},
        {QStringLiteral("version"), 1},
    });
}

QString pathBeside(const QString& configURL)
{
    // For example, a configuration at "/home/a/.config/pelorin/config.json" gives
    // "/home/a/.config/pelorin/libraries.json".
    return FolderPaths::join(FolderPaths::parentOf(configURL), QStringLiteral("libraries.json"));
}

std::optional<QString> write(const QList<Profile>& profiles, const QString& path)
{
    // Only the user and the service, which runs as the user, read it.
    const AtomicFile::Result result = AtomicFile::write(path, encode(profiles), 0600);
    // On failure the AtomicFile reason is returned unchanged.
    if (result.ok())
        return std::nullopt;
    return result.error;
}

} // namespace LibrariesFile
