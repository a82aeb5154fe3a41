// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QProcessEnvironment>

class ConfigStore;

// The backup service's environment.
namespace ServiceEnvironment {

// `inherited` with these ten variables set or overwritten, from the
// configuration: PORT, HOST ("0.0.0.0"), UPLOAD_DIR (the storage path),
// DB_PATH, LOG_DIR, PARTS_DIR, UPLOADS_TMP_DIR (the storage path followed by
// "/.pelorin/app.db", "/.pelorin/.logs", "/.pelorin/.parts",
// "/.pelorin/.staging", appended as text), API_TOKEN, SILENCE_TOKEN_BANNER
// ("1") and LIBRARIES_FILE (libraries.json beside the configuration file).
QProcessEnvironment environment(const ConfigStore& config, const QProcessEnvironment& inherited);

} // namespace ServiceEnvironment
