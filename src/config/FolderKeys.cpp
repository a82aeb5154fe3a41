// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "FolderKeys.h"

#include "AtomicFile.h"
#include "ConfigStore.h"
#include "FolderPaths.h"
#include "HubJson.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString keyFileName = QStringLiteral("server-secrets.json");
const QString databaseName = QStringLiteral("app.db");
const QString otherDatabaseName = QStringLiteral("db.sqlite");

// folder / place / file, where the place "" is the folder itself.
QString inPlace(const QString& folder, const QString& place, const QString& file)
{
    // An empty place stands for the folder itself, so the file sits directly in `folder`.
    return place.isEmpty() ? FolderPaths::join(folder, file)
                           : FolderPaths::join(FolderPaths::join(folder, place), file);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

std::optional<QString> keyIn(const QString& file)
{
    QFile input(file);
    // A file that cannot be opened, whether missing or unreadable, gives nothing, just like one
    // whose contents do not parse.
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FolderKeys::parseKey(input.readAll());
}

} // namespace

namespace FolderKeys {

const QStringList& locations()
{
    // This order is the search order: ".pelorin", then ".tessaly", then the folder itself. The
    // first place with a usable key wins.
    static const QStringList places{QStringLiteral(".pelorin"), QStringLiteral(".tessaly"), QString()};
    return places;
}

std::optional<QString> readKey(const QString& folder)
{
    for (const QString& place : locations()) {
        if (std::optional<QString> key = keyIn(inPlace(folder, place, keyFileName)))
            return key;
    }
    return std::nullopt;
}

std::optional<QString> parseKey(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = HubJson::decodeObject(bytes);
    if (!object)
        return std::nullopt;
    const QJsonValue token = object->value(QLatin1String("apiToken"));
    // apiToken must be a non-empty string; every other key in the file is ignored.
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    return token.toString();
}

bool isBackup(const QString& folder)
{
    // In the hidden places, either the key file or app.db on its own marks a backup. In the folder
    // itself, the key file is needed together with app.db or db.sqlite.
    for (const QString& place : {QStringLiteral(".pelorin"), QStringLiteral(".tessaly")}) {
        if (exists(inPlace(folder, place, keyFileName)) || exists(inPlace(folder, place, databaseName)))
            return true;
    }
    return exists(inPlace(folder, QString(), keyFileName))
        && (exists(inPlace(folder, QString(), databaseName)) || exists(inPlace(folder, QString(), otherDatabaseName)));
}

Expected<QString, KeyError> ensureKey(const QString& folder, const std::optional<QString>& keyIfNone)
{
    // An existing readable key is returned, and `keyIfNone` is then ignored.
    if (std::optional<QString> key = readKey(folder))
        return *key;

    for (const QString& place : locations()) {
        const QString file = inPlace(folder, place, keyFileName);
        // A key file that exists but gave no key ends the call with its path, and no new key is
        // written anywhere.
        if (exists(file))
            return KeyError{KeyError::Kind::unreadable, file};
    }

    std::optional<QString> databasePlace;
    for (const QString& place : locations()) {
        // The first place holding a database decides where the new key goes, so the key ends up
        // beside it. Without a database, ".pelorin" is used.
        if (exists(inPlace(folder, place, databaseName)) || exists(inPlace(folder, place, otherDatabaseName))) {
            databasePlace = place;
            break;
        }
    }
    const bool keyGiven = keyIfNone && !keyIfNone->isEmpty();
    // A database found with no key to give is an error; no key is invented for it.
    if (databasePlace && !keyGiven)
        return KeyError{KeyError::Kind::databaseWithoutKey, QString()};

    const QString place = databasePlace.value_or(QStringLiteral(".pelorin"));
    const QString keyFolder = place.isEmpty() ? folder : FolderPaths::join(folder, place);
    // FolderPaths::make returns a reason only when it fails.
    if (const std::optional<QString> reason = FolderPaths::make(keyFolder))
        return KeyError{KeyError::Kind::file, *reason};

    // A non-empty `keyIfNone` becomes apiToken; otherwise a token is generated. signedUrlSecret is
    // always new.
    const QJsonObject contents{
        {QStringLiteral("apiToken"), keyGiven ? *keyIfNone : ConfigStore::generateToken()},
        {QStringLiteral("signedUrlSecret"), ConfigStore::generateToken()},
    };
    // Written once, private from its first byte; when another writer got
    // there first, its key is the one in effect.
    AtomicFile::writeNew(FolderPaths::join(keyFolder, keyFileName),
                         QJsonDocument(contents).toJson(QJsonDocument::Indented), 0600);

    // The result of writeNew is not checked; reading the key back decides. The key found is either
    // this one or the one another writer put there first. When nothing readable is found, the
    // result is notSaved.
    if (std::optional<QString> key = readKey(folder))
        return *key;
    return KeyError{KeyError::Kind::notSaved, folder};
}

} // namespace FolderKeys
