// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "Expected.h"
#include "KeyError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Each library folder's access key, kept in the folder itself so that a
// moved or re-added folder keeps its key and its paired phones. The key file
// "server-secrets.json" holds {"apiToken", "signedUrlSecret"}. No state; any
// thread; only the file system is touched.
namespace FolderKeys {

// Where a library keeps its key file and database, searched in this order:
// ".pelorin" (new key files go here), ".tessaly", and "" (the folder itself).
const QStringList& locations();

// The folder's access key: the first key file in locations() order that is
// a JSON object with a non-empty "apiToken" text. Nothing when none is.
std::optional<QString> readKey(const QString& folder);

// The key in a key file's bytes: the non-empty "apiToken" text of a JSON
// object, or nothing.
std::optional<QString> parseKey(const QByteArray& bytes);

// The folder already holds a backup library: a key file or "app.db" in
// ".pelorin" or ".tessaly", or a key file together with "app.db" or
// "db.sqlite" in the folder itself.
bool isBackup(const QString& folder);

// The folder's key, made when there is none yet: `keyIfNone` when given and
// not empty, else a new random one, written (mode 0600, never over an
// existing file) beside the library's database, or into ".pelorin". A key
// file that gives no key is never replaced (unreadable); a database without a
// key file needs `keyIfNone` (databaseWithoutKey).
Expected<QString, KeyError> ensureKey(const QString& folder, const std::optional<QString>& keyIfNone);

} // namespace FolderKeys
