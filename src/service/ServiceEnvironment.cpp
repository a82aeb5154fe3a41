// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ServiceEnvironment.h"

#include "ConfigStore.h"
#include "LibrariesFile.h"


namespace ServiceEnvironment {

QProcessEnvironment environment(const ConfigStore& config, const QProcessEnvironment& inherited)
{
    // Read once, so the five storage-based variables below share the same base path.
    const QString storage = config.storagePath();
    // Starts from a copy of `inherited`; insert() replaces a variable of the same name, so each
    // value set here overrides the parent environment.
    QProcessEnvironment env = inherited;
    env.insert(QStringLiteral("PORT"), QString::number(config.port()));
    env.insert(QStringLiteral("HOST"), QStringLiteral("0.0.0.0"));
    env.insert(QStringLiteral("UPLOAD_DIR"), storage);
    env.insert(QStringLiteral("DB_PATH"), storage + QStringLiteral("/.pelorin/app.db"));
    env.insert(QStringLiteral("LOG_DIR"), storage + QStringLiteral("/.pelorin/.logs"));
    env.insert(QStringLiteral("PARTS_DIR"), storage + QStringLiteral("/.pelorin/.parts"));
    env.insert(QStringLiteral("UPLOADS_TMP_DIR"), storage + QStringLiteral("/.pelorin/.staging"));
    env.insert(QStringLiteral("API_TOKEN"), config.apiToken());
    env.insert(QStringLiteral("SILENCE_TOKEN_BANNER"), QStringLiteral("1"));
    // The path is derived from the configuration file's URL, so the service looks for the
    // libraries file next to the Hub's configuration.
    env.insert(QStringLiteral("LIBRARIES_FILE"), LibrariesFile::pathBeside(config.fileURL()));
    return env;
}

} // namespace ServiceEnvironment
