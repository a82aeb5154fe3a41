#pragma once

#include <QLoggingCategory>

// The one logging category of the Hub. Every line starts with its bracketed
// component, e.g. qCInfo(hubLog) << "[Hub] launch shows: main".
Q_DECLARE_LOGGING_CATEGORY(hubLog)

namespace HubLog {

// Sends every Qt log line to stderr and to the system journal (syslog,
// identity "pelorin-hub"). Call once, early in main().
void install();

// Formats a line the way install() writes it: the message alone, with any
// 64-digit hexadecimal run (an access key) replaced by "[key]".
QString scrub(const QString& message);

} // namespace HubLog
