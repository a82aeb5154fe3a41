// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ActivityLine.h"

#include "Loc.h"
#include "LocaleWording.h"

using namespace Qt::Literals::StringLiterals;

// A skipped run leaves both copied and left unset, and only a run report (kind "run") gets a left
// count.
ActivityLine ActivityLine::backup(const BackupRun& run)
{
    const bool skipped = run.outcome == u"skipped";
    const bool isReport = run.kind == u"run";
    const QLocale locale = Loc::locale();
    ActivityLine line;
    // Each call creates a fresh id, so two lines built from the same run still differ.
    line.id = QUuid::createUuid();
    line.at = run.endedAt;
    line.phone = run.phoneName;
    line.profile = run.profileName;
    if (!skipped)
        line.copied = LocaleWording::number(locale, run.photos + run.videos);
    if (!skipped && isReport)
        line.left = LocaleWording::number(locale, run.stillPending);
    line.status = LocaleWording::status(locale, isReport, run.outcome, run.detail, run.failed);
    line.detail = LocaleWording::describe(locale, run);
    return line;
}

// Gives one text line per entry, joined by newlines: time, then the profile when asked for and not
// empty, then the detail. An empty list gives an empty string.
QString ActivityLine::copyText(const QList<ActivityLine>& lines, bool withProfile,
                               const QDateTime& now, const QTimeZone& zone)
{
    static const QString separator = u"  ·  "_s;
    QStringList texts;
    texts.reserve(lines.size());
    for (const ActivityLine& line : lines) {
        QString text = HubFormat::when(line.at, now, zone) + separator;
        if (withProfile && !line.profile.isEmpty())
            text += line.profile + separator;
        texts << text + line.detail;
    }
    return texts.join(u'\n');
}
