// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QLoggingCategory>

// The one logging category of the Hub. Every line starts with its bracketed
// component, e.g. qCInfo(hubLog) << "[Hub] launch shows: main".
Q_DECLARE_LOGGING_CATEGORY(hubLog)

namespace HubLog {

enum class Echo {
    stderrToo,   // the Hub: its own output is its log
    journalOnly, // the command line: standard error is for the user
};

// Sends every Qt log line to the system journal (syslog, identity
// "pelorin-hub") and, unless told otherwise, to stderr. Call once, early in
// main().
void install(Echo echo = Echo::stderrToo);

// Formats a line the way install() writes it: the message alone, with any
// 64-digit hexadecimal run (an access key) replaced by "[key]".
QString scrub(const QString& message);

} // namespace HubLog
