// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include "BackupRun.h"
#include "HubFormat.h"

#include <QLocale>
#include <QString>

// HubFormat's number and run wording with the locale given, for callers that
// word many texts at once and fetch Loc::locale() only once.
namespace LocaleWording {

QString number(const QLocale& locale, qint64 n);
QString count(const QLocale& locale, qint64 n, const QString& noun);
HubFormat::Status status(const QLocale& locale, bool isReport, const QString& outcome,
                         const QString& detail, qint64 failed);
QString describe(const QLocale& locale, const BackupRun& run);

} // namespace LocaleWording
